/*
 * Starts visible with world 0 and skips CAnimation's drawing while hidden.
 */
#include "engine/CVostyBody.h"

CVostyBody::CVostyBody() : CAnimation(CATEGORY_ELEMENT, KIND_BODY) {
  visible = 1;
  world = 0;
}

int32_t CVostyBody::Draw(CQelDraw* draw) {
  if (!visible) return 1;
  return CAnimation::Draw(draw);
}
