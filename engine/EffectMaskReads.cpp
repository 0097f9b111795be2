/*
 * Reads a mask's depth at the nearest point inside its picture.
 */
#include "engine/EffectMaskReads.h"

#include <algorithm>

#include "engine/CBitmap.h"
#include "engine/CFXMask.h"

int32_t MaskDepthAt(const CFXMask* mask, int64_t x, int64_t y) {
  // A zero size would give the clamps an upper bound of -1, below their lower one.
  if (!mask || !mask->source || mask->source->width == 0 || mask->source->height == 0) return 0;
  const int64_t cx = std::clamp<int64_t>(x, 0, int64_t{mask->source->width} - 1);
  const int64_t cy = std::clamp<int64_t>(y, 0, int64_t{mask->source->height} - 1);
  return mask->RedAt(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
}
