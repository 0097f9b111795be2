#pragma once
#include <cstdint>

#include "engine/CObject.h"
#include "platform/Rect.h"

// One frame record of a sheet's frame table, exactly as stored (28 bytes).
struct FrameRecord {
  int32_t tag;
  int32_t left, top, right, bottom;
  int32_t xOffset, yOffset;
};
static_assert(sizeof(FrameRecord) == 28);

// The frame table of a sheet: the data block is an array of FrameRecord.
// Frames count from 1; numbers outside 1..count are clamped into it.
class CFrameDesc : public CObject {
 public:
  CFrameDesc();

  uint32_t Count() const { return size / sizeof(FrameRecord); }
  // Frame n (clamped to 1..count), or null for an empty table.
  const FrameRecord* Frame(uint32_t n) const;

  RECT* GetFrameRect(RECT* out, uint32_t n) const;
  POINT* GetFrameOffset(POINT* out, uint32_t n) const;
  uint32_t GetMaxFrameWidth() const;
};
