#pragma once
#include <cstdint>

class CFXMask;

// The depth (red byte) of a location's effect mask as map-scaled sprites read
// it: positions come from scene arithmetic and may lie off the picture, so the
// point is clamped into it; a mask without a picture reads 0.
int32_t MaskDepthAt(const CFXMask* mask, int64_t x, int64_t y);
