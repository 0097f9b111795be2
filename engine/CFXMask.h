#pragma once
#include <cstdint>

#include "engine/CObject.h"
#include "platform/Rect.h"

class CBitmap;

// A location's effect picture: a 24-bit picture of the background's size
// whose red channel is a depth, green bits 0-2 a floor type, and green bits
// 3-7 with blue bit 7 six occlusion planes. Holds row tables for fast reads,
// the 8-bit occlusion mask the masked blits read, and five depth zones that
// pick the planes a walking character is drawn behind.
class CFXMask : public CObject {
 public:
  static constexpr uint32_t kClassCode = 0x60000;
  // The row tables' size: taller pictures are refused.
  static constexpr uint32_t kMaxRows = 600;

  CFXMask();
  ~CFXMask() override;

  // Puts the builder of class 0x60000 into the resource manager's table: the
  // entry's main object must be a 24-bit bitmap of at most 600 rows.
  static void RegisterBuilder();
  // The mask made from a source picture as the builder makes it; null when the
  // picture cannot be one.
  static CFXMask* Build(CBitmap* source);

  int32_t IndexSourceRows();
  int32_t BuildMask();
  void FreeMask();
  // zone 1..5; rows in either order; needs a source picture.
  void SetZoneRows(int32_t zone, int32_t rowA, int32_t rowB);

  // Channel reads that answer a neutral value off the picture: depth 0,
  // floor 0 (not walkable), no occlusion plane.
  uint8_t RedAt(int32_t x, int32_t y) const;
  uint8_t GreenAt(int32_t x, int32_t y) const;
  uint8_t BlueAt(int32_t x, int32_t y) const;
  uint8_t FloorTypeAt(int32_t x, int32_t y) const { return GreenAt(x, y) & 7; }
  uint8_t PlanesAt(int32_t x, int32_t y) const;
  // Percent a map-scaled sprite is drawn at, for the depth at (x, y).
  float ScalePercentAt(int32_t x, int32_t y) const;
  bool ZoneContains(int32_t zone, int32_t x, int32_t y) const;
  // The draw flags (DRAW_MASK_BIT1..5) of every zone that holds (x, y).
  uint32_t ZoneMaskBits(int32_t x, int32_t y) const;

  CBitmap* source = nullptr;
  CBitmap* mask = nullptr;
  const uint8_t* redRows[kMaxRows] = {};
  const uint8_t* greenRows[kMaxRows] = {};
  const uint8_t* blueRows[kMaxRows] = {};
  RECT zones[5] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};

 private:
  const uint8_t* ChannelAt(const uint8_t* const* rows, int32_t x, int32_t y) const;
};
