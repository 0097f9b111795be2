#pragma once
#include <cstdint>

#include "engine/CSprite.h"

// An invisible rectangular click zone placed by scenes. It never draws, and it
// is hit whether visible or not.
class CRegion : public CSprite {
 public:
  CRegion();

  // Places the rectangle at position + hotspot with the region size.
  void UpdateRect();

  int32_t HitTest(int32_t x, int32_t y, int32_t exact) override;
  int32_t Draw(CQelDraw* draw) override;

  RECT rect{};
  int32_t regionWidth = 10;
  int32_t regionHeight = 10;
};
