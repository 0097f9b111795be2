#pragma once
#include "engine/CSprite.h"

// The picture of an inventory item; a plain sprite of its own kind.
class CInventoryItem : public CSprite {
 public:
  CInventoryItem() : CSprite(CATEGORY_ELEMENT, KIND_INVENTORY_ITEM) {}
};
