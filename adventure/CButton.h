#pragma once
#include <cstdint>

#include "engine/CButtonSprite.h"

// The four-state push button of the game's screens: it follows the pointer
// and the left button through the frame's event codes, shows one frame per
// state and latches what happened.
class CButton : public CButtonSprite {
 public:
  CButton();
  ~CButton() override;

  int32_t OnInput(int32_t event, int32_t x, int32_t y) override;
};
