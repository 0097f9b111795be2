/*
 * Registers two kinds of builder: sheet builders, which take their bitmap and frames from the
 * entry, and plain ones, which only construct the object.
 */
#include "engine/SpriteBuilders.h"

#include <new>

#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CInventoryItem.h"
#include "engine/CRegion.h"
#include "engine/CResourceManager.h"
#include "engine/CVostyBody.h"
#include "engine/SheetBuilder.h"

namespace {

template <typename T>
CResourceManager::Builder PlainBuilder() {
  // The entry is not looked at, so only a failed allocation gives null here.
  return [](CResource&, ObjectId) -> CObject* { return new (std::nothrow) T(); };
}

}  // namespace

void RegisterSpriteBuilders() {
  // False makes the frame table optional: it is still attached when the entry has one.
  CResourceManager::RegisterBuilder(CLASS_SPRITE, SheetBuilder<CSprite>(false));
  CResourceManager::RegisterBuilder(CLASS_ANIMATION, SheetBuilder<CAnimation>(true));
  CResourceManager::RegisterBuilder(CLASS_INVENTORY_ITEM, SheetBuilder<CInventoryItem>(false));
  CResourceManager::RegisterBuilder(CLASS_REGION, PlainBuilder<CRegion>());
  CResourceManager::RegisterBuilder(CLASS_CONTAINER, PlainBuilder<CContainer>());
  CResourceManager::RegisterBuilder(CLASS_BODY, SheetBuilder<CVostyBody>(true));
}
