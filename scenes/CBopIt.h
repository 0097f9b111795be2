#pragma once
#include "scenes/CGameScene.h"

// The catching game: a machine throws pictures in arcs; the paddle bounces
// them into the basket with the same picture. Five levels with a reward
// after each in the story, a score to 96 in free play.
class CBopIt : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnRegister() override;

  static void ResetState();

 private:
  void StartPlay();
  void LevelSetUp();
  void FreeLevelWon();
  void RewardFlightEnd();
  void CheatWords();
  int BlinkEnd();
  void AfterFlight(int end);
};
