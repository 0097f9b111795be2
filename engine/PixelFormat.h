#pragma once
#include <cstdint>

// The screen's 16-bit layout; with NONE the software drawing paths draw nothing.
enum PixelFormat : int32_t {
  PIXEL_FORMAT_NONE = 0,
  PIXEL_FORMAT_555 = 1,
  PIXEL_FORMAT_565 = 2,
};
