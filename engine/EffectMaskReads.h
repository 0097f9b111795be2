#pragma once
#include <cstdint>

class CFXMask;

// What the sprite family reads of a location's effect mask. Positions come
// from scene arithmetic and may lie off the picture: depth reads clamp the
// point into it, floor reads answer "no floor" outside, and a null mask reads
// as neutral (depth 0, no floor, no zone, size 0 x 0).
int32_t MaskWidth(const CFXMask* mask);
int32_t MaskHeight(const CFXMask* mask);
// The red byte (depth) at the point clamped into the picture.
int32_t MaskDepthAt(const CFXMask* mask, int64_t x, int64_t y);
// The floor type (low three bits of green); 0 outside the picture.
int32_t MaskFloorAt(const CFXMask* mask, int64_t x, int64_t y);
// Whether depth zone n (1 to 5) holds the point.
bool MaskZoneContains(const CFXMask* mask, int32_t zone, int32_t x, int32_t y);
