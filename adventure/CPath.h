#pragma once
#include <cstdint>
#include <vector>

class CFXMask;

// The character's walk data: the location's effect mask and, built from it, a
// grid of 4 x 4 pixel cells that are walkable when every pixel has a floor.
// Routes are never computed (a walk request ends at once), so positions pass
// through unchanged.
class CPath {
 public:
  static constexpr float kDepthWithoutMask = 96.0f;

  CPath() = default;
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;

  // Takes the mask (borrowed) and rebuilds the walk grid; null clears both.
  void SetMask(CFXMask* newMask);
  CFXMask* GetMask() const { return mask; }
  void PassPosition(int32_t* x, int32_t* y) const;
  // The mask's red value at the point (96 without a mask).
  float DepthAt(int32_t x, int32_t y) const;
  void SetFrameRate(uint8_t fps) { frameRate = fps; }

  uint8_t CellAt(int32_t cx, int32_t cy) const;

  CFXMask* mask = nullptr;
  std::vector<uint8_t> grid;
  int32_t gridWidth = 0;
  int32_t gridHeight = 0;
  uint8_t frameRate = 10;
};
