/*
 * Looks up rectangles and offsets in a raw array of frame records, numbered from 1. Numbers out of
 * range are moved to the nearest frame, and an empty table gives zeroed results instead of an
 * error.
 */
#include "engine/CFrameDesc.h"

#include <cstring>

CFrameDesc::CFrameDesc() : CObject(CATEGORY_DATA, KIND_FRAME_TABLE) {}

const FrameRecord* CFrameDesc::Frame(uint32_t n) const {
  uint32_t count = Count();
  if (!data || count == 0) return nullptr;
  // In a table of 8 frames, 0 reads frame 1 and 20 reads frame 8.
  if (n < 1) n = 1;
  if (n > count) n = count;
  return static_cast<const FrameRecord*>(data) + (n - 1);
}

RECT* CFrameDesc::GetFrameRect(RECT* out, uint32_t n) const {
  const FrameRecord* f = Frame(n);
  *out = f ? RECT{f->left, f->top, f->right, f->bottom} : RECT{};
  return out;
}

POINT* CFrameDesc::GetFrameOffset(POINT* out, uint32_t n) const {
  const FrameRecord* f = Frame(n);
  *out = f ? POINT{f->xOffset, f->yOffset} : POINT{};
  return out;
}

uint32_t CFrameDesc::GetMaxFrameWidth() const {
  uint32_t best = 0;
  const auto* records = static_cast<const FrameRecord*>(data);
  for (uint32_t i = 0, n = data ? Count() : 0; i < n; ++i) {
    // Subtracting in 64 bits avoids overflow with extreme edges; a negative width never exceeds
    // best and is ignored.
    int64_t w = static_cast<int64_t>(records[i].right) - records[i].left;
    if (w > static_cast<int64_t>(best)) best = static_cast<uint32_t>(w > 0xFFFFFFFFll ? 0xFFFFFFFFll : w);
  }
  return best;
}
