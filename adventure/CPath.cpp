/*
 * Reduces the mask to a grid of walkable cells once, in SetMask, while DepthAt reads the mask
 * itself on each call. A mask whose floors change must therefore be set again.
 */
#include "adventure/CPath.h"

#include <cstddef>

#include "engine/CBitmap.h"
#include "engine/CFXMask.h"
#include "engine/EffectMaskReads.h"

void CPath::SetMask(CFXMask* newMask) {
  mask = newMask;
  grid.clear();
  gridWidth = gridHeight = 0;
  if (!mask) return;
  const int32_t w = mask->source ? static_cast<int32_t>(mask->source->width) : 0;
  const int32_t h = mask->source ? static_cast<int32_t>(mask->source->height) : 0;
  // Division drops an incomplete edge: a width of 642 gives 160 cells, and the last two pixel
  // columns belong to none.
  gridWidth = w / 4;
  gridHeight = h / 4;
  grid.assign(static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight), 0);
  for (int32_t cy = 0; cy < gridHeight; ++cy) {
    for (int32_t cx = 0; cx < gridWidth; ++cx) {
      uint8_t walkable = 1;
      for (int32_t py = 0; py < 4 && walkable; ++py) {
        for (int32_t px = 0; px < 4; ++px) {
          if (mask->FloorTypeAt(cx * 4 + px, cy * 4 + py) == 0) {
            walkable = 0;
            break;
          }
        }
      }
      grid[static_cast<size_t>(cy) * static_cast<size_t>(gridWidth) + static_cast<size_t>(cx)] = walkable;
    }
  }
}

void CPath::PassPosition(int32_t*, int32_t*) const {}

float CPath::DepthAt(int32_t x, int32_t y) const {
  if (!mask) return kDepthWithoutMask;
  return static_cast<float>(MaskDepthAt(mask, x, y));
}

uint8_t CPath::CellAt(int32_t cx, int32_t cy) const {
  // Outside the grid counts as not walkable, which also covers the empty grid, whose sizes are 0.
  if (cx < 0 || cy < 0 || cx >= gridWidth || cy >= gridHeight) return 0;
  return grid[static_cast<size_t>(cy) * static_cast<size_t>(gridWidth) + static_cast<size_t>(cx)];
}
