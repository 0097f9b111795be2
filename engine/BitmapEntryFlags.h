#pragma once
#include <cstdint>

// Flags of a bitmap's entry in the display registry.
enum BitmapEntryFlags : uint32_t {
  BITMAP_NONE = 0,
  BITMAP_COLOR_KEYED = 0x1,
  BITMAP_SCENE_SCOPED = 0x2,
  BITMAP_IN_SYSTEM_MEMORY = 0x800,
  BITMAP_IN_VIDEO_MEMORY = 0x4000,
};
