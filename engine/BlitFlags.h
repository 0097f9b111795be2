#pragma once
#include <cstdint>

// The flag word of every software blit.
enum BlitFlags : uint32_t {
  BLIT_NONE = 0,
  BLIT_FLIP_ROWS = 0x1,
  BLIT_MIRROR = 0x2,
  BLIT_FORMAT_555 = 0x4,
  BLIT_FORMAT_565 = 0x8,
  BLIT_DARKEN = 0x100,
  BLIT_BRIGHTEN = 0x200,
  // Output pixels of the key colour leave the target as it was. The display
  // layer sets it when it converts a keyed sheet straight onto the screen
  // instead of into a work surface first; the pixels are the same.
  BLIT_KEY_TRANSPARENT = 0x10000,
  BLIT_MASK_BIT0 = 0x1000000,
  BLIT_MASK_BIT1 = 0x2000000,
  BLIT_MASK_BIT2 = 0x4000000,
  BLIT_MASK_BIT3 = 0x8000000,
  BLIT_MASK_BIT4 = 0x10000000,
  BLIT_MASK_BIT5 = 0x20000000,
  BLIT_MASK_BITS = 0x3F000000,
};
