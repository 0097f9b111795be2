/*
 * Each input event records in a flag whether the pointer is over the visible button; the flag
 * holds until the next such event or a clearing TakeOver.
 */
#include "adventure/CHudButton.h"

CHudButton::CHudButton(uint32_t kind) : CSprite(CATEGORY_ELEMENT, kind) {
  over = 0;
  SetVisible(1, 0);
  world = 0;
}

CHudButton::~CHudButton() = default;

int32_t CHudButton::OnInput(int32_t /*event*/, int32_t px, int32_t py) {
  if (visible) over = HitTest(px, py, 1) ? 1 : 0;
  return 1;
}

int32_t CHudButton::Draw(CQelDraw* draw) {
  if (!visible) return 1;
  return CSprite::Draw(draw);
}

int32_t CHudButton::TakeOver(int32_t clear) {
  int32_t o = over;
  if (clear) over = 0;
  return o;
}
