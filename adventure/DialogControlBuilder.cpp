/*
 * Installs a builder that makes a blank dialogue control, or yields null when memory runs out.
 */
#include "adventure/DialogControlBuilder.h"

#include <new>

#include "adventure/CDialogControl.h"
#include "engine/CResourceManager.h"

void RegisterDialogControlBuilder() {
  CResourceManager::RegisterBuilder(CLASS_DIALOG_CONTROL, [](CResource&, ObjectId) -> CObject* {
    return new (std::nothrow) CDialogControl();
  });
}
