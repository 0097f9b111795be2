/*
 * Ties three class codes to sheet builders; cursor and font entries without a frame table yield
 * null, message boxes may lack one.
 */
#include "engine/PointerBuilders.h"

#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CMessageBox.h"
#include "engine/SheetBuilder.h"

void RegisterPointerBuilders() {
  CResourceManager::RegisterBuilder(CLASS_CURSOR, SheetBuilder<CCursor>(true));
  CResourceManager::RegisterBuilder(CLASS_FONT, SheetBuilder<CFont>(true));
  CResourceManager::RegisterBuilder(CLASS_MESSAGE_BOX, SheetBuilder<CMessageBox>(false));
}
