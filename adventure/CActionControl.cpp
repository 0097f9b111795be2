/*
 * Draws and hit-tests a menu of several parts with one sprite, by moving it and switching its
 * frame for each part and then putting its position back. Input sets hoveredPart and result; Draw
 * reads hoveredPart for the highlight, and TakeResult hands the result on. Without a target, input
 * leaves the result as it was and nothing is drawn.
 */
#include "adventure/CActionControl.h"

#include "adventure/GameEventCode.h"

CActionControl::CActionControl() : CSprite(CATEGORY_ELEMENT, KIND_ACTION_CONTROL) {
  hoveredPart = 0;
  result = 0;
  CActionControl::SetTarget(nullptr);
  world = 0;
}

CActionControl::~CActionControl() = default;

int32_t CActionControl::SetTarget(CObject* object) {
  target = object;
  if (!object) SetVisible(0, 0);
  return 1;
}

int32_t CActionControl::TakeResult(int32_t clear) {
  int32_t r = result;
  if (clear) result = 0;
  return r;
}

int32_t CActionControl::PartAt(int32_t px, int32_t py) {
  const int32_t x0 = x, y0 = y;
  const uint32_t frame0 = frame;
  hoveredPart = 0;
  for (int32_t p = 1; p <= 3; ++p) {
    // Where boxes overlap, the first hit wins. With the sprite at (100, 100), part 2 is tested at
    // (133, 154) with frame 4.
    SetPosition(x0 + kParts[p].dx, y0 + kParts[p].dy);
    SetFrame(static_cast<uint32_t>(kParts[p].normalFrame));
    if (HitTest(px, py, 0)) {
      hoveredPart = p;
      break;
    }
  }
  SetPosition(x0, y0);
  SetFrame(frame0);
  return hoveredPart;
}

int32_t CActionControl::OnInput(int32_t event, int32_t px, int32_t py) {
  hoveredPart = 0;
  if (!target) return 1;
  int32_t p = PartAt(px, py);
  if (p == 0)
    result = 0;
  else
    result = IsLeftClickEvent(event) ? p : p + 3;
  return 1;
}

int32_t CActionControl::Draw(CQelDraw* draw) {
  if (!target) return 1;
  const int32_t x0 = x, y0 = y;
  // Base first, then parts 3, 1 and 2 on top.
  for (int32_t p : {0, 3, 1, 2}) {
    const Part& part = kParts[p];
    SetPosition(x0 + part.dx, y0 + part.dy);
    SetFrame(static_cast<uint32_t>(p != 0 && p == hoveredPart ? part.highlightFrame : part.normalFrame));
    CSprite::Draw(draw);
  }
  SetPosition(x0, y0);
  return 1;
}
