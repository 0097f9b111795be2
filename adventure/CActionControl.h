#pragma once
#include <cstdint>

#include "engine/CSprite.h"

// The three-part action menu the game engine opens over an object. Each frame
// it finds the part under the pointer, highlights it when drawn and leaves a
// result: 1 to 3 a part chosen with a left click, 4 to 6 the pointer over part
// 1 to 3, 0 nothing.
class CActionControl : public CSprite {
 public:
  struct Part {
    int32_t normalFrame;
    int32_t highlightFrame;
    int32_t dx, dy;  // from the selector's position
  };
  // Base, then parts 1 to 3.
  static constexpr Part kParts[4] = {{1, 1, 0, 0}, {2, 3, 55, -1}, {4, 5, 33, 54}, {6, 7, 53, 47}};

  CActionControl();
  ~CActionControl() override;

  int32_t OnInput(int32_t event, int32_t x, int32_t y) override;
  int32_t Draw(CQelDraw* draw) override;
  // The object the selector is open for; null closes it (and hides it unless
  // its visibility is locked). Opening does not show it.
  virtual int32_t SetTarget(CObject* object);

  CObject* GetTarget() const { return target; }
  void SetResult(int32_t v) { result = v; }
  int32_t TakeResult(int32_t clear);
  // The part under the point, box-tested part 1 first; records it as hovered.
  int32_t PartAt(int32_t px, int32_t py);

  int32_t hoveredPart = 0;
  int32_t result = 0;
  CObject* target = nullptr;
};
