/*
 * Keeps a rectangular hit zone whose bounds are recomputed from position, hotspot and size on each
 * hit test, so moving it needs no extra call.
 */
#include "engine/CRegion.h"

#include <algorithm>

CRegion::CRegion() : CSprite(CATEGORY_ELEMENT, KIND_REGION) { visible = 0; }

void CRegion::UpdateRect() {
  // Scene arithmetic could push the sums past 32 bits; saturate instead.
  auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  rect.left = clamp(int64_t{x} + hotspotX);
  rect.top = clamp(int64_t{y} + hotspotY);
  // Widened from the saturated left: left 2147483640 plus width 10 stops at 2147483647.
  rect.right = clamp(int64_t{rect.left} + regionWidth);
  rect.bottom = clamp(int64_t{rect.top} + regionHeight);
}

int32_t CRegion::HitTest(int32_t px, int32_t py, int32_t) {
  UpdateRect();
  return rect.Contains(px, py) ? 1 : 0;
}

int32_t CRegion::Draw(CQelDraw*) { return 1; }
