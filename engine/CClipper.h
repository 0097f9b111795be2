#pragma once
#include <cstdint>

#include "platform/Rect.h"

// Maps drawing rectangles from world to screen coordinates, cuts them to the
// view and trims the source to match, so a clipped, mirrored, flipped or
// scaled draw shows exactly its visible part.
class CClipper {
 public:
  CClipper() = default;
  virtual ~CClipper() = default;

  void SetScrollX(int32_t x);
  void SetScrollY(int32_t y);
  // flags: a DrawFlags word; only the flip and mirror bits matter here.
  int32_t Clip(RECT* source, RECT* target, int32_t worldFlag, uint32_t flags) const;

  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  int32_t worldWidth = 0;
  int32_t worldHeight = 0;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
};
