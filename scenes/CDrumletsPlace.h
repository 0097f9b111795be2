#pragma once
#include "scenes/CGameScene.h"

// Drumlet's place: a broken wall that leads to the brick-by-brick game, and
// Drumlet, who once the wall is built swaps the start item for the stronger
// launcher. The hero turns to Drumlet while they talk.
class CDrumletsPlace : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
};
