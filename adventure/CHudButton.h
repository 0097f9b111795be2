#pragma once
#include <cstdint>

#include "engine/CSprite.h"

// What the three buttons of the game screen's corner share: they only tell
// whether the pointer is over them; the game client turns that into events
// and actions.
class CHudButton : public CSprite {
 public:
  explicit CHudButton(uint32_t kind);
  ~CHudButton() override;

  int32_t OnInput(int32_t event, int32_t x, int32_t y) override;
  int32_t Draw(CQelDraw* draw) override;

  // The over flag; cleared when asked.
  int32_t TakeOver(int32_t clear);

  int32_t over = 0;
};
