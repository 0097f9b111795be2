/*
 * Ties six control class ids to sheet builders, each templated on the control type that belongs to
 * its id. Registration goes through static calls on the resource manager, so no manager object has
 * to be passed in.
 */
#include "adventure/ControlBuilders.h"

#include "adventure/CActionControl.h"
#include "adventure/CBackControl.h"
#include "adventure/CButton.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CMapControl.h"
#include "adventure/COptionsControl.h"
#include "engine/SheetBuilder.h"

void RegisterControlBuilders() {
  CResourceManager::RegisterBuilder(CLASS_BUTTON, SheetBuilder<CButton>(true));
  CResourceManager::RegisterBuilder(CLASS_OPTIONS_CONTROL, SheetBuilder<COptionsControl>(true));
  CResourceManager::RegisterBuilder(CLASS_ACTION_CONTROL, SheetBuilder<CActionControl>(true));
  // The inventory strip alone passes false; the other five controls pass true, so keep this
  // argument when copying or merging these lines.
  CResourceManager::RegisterBuilder(CLASS_INVENTORY_CONTROL, SheetBuilder<CInventoryControl>(false));
  CResourceManager::RegisterBuilder(CLASS_MAP_CONTROL, SheetBuilder<CMapControl>(true));
  CResourceManager::RegisterBuilder(CLASS_BACK_CONTROL, SheetBuilder<CBackControl>(true));
}
