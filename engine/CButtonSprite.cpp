/*
 * Picks the frame for the current state right before drawing; with input disabled the last frame
 * stays.
 */
#include "engine/CButtonSprite.h"

CButtonSprite::CButtonSprite() : CSprite(CATEGORY_ELEMENT, KIND_BUTTON) { world = 0; }

CButtonSprite::~CButtonSprite() = default;

int32_t CButtonSprite::Update() {
  if (inputEnabled) SetFrame(static_cast<uint32_t>(FrameOfState(state)));
  return 1;
}

int32_t CButtonSprite::Draw(CQelDraw* draw) {
  Update();
  return CSprite::Draw(draw);
}
