#pragma once
#include "scenes/CGameScene.h"

namespace duckrace {
struct Race;
}

// The duck race: the player steers the owner's duck with the mouse along a
// course that scrolls without end, dodging what comes in from the right. In
// a story six timed stages lead to the finish and its prize; in free play
// the run lasts until a crash or ten minutes, with a clock and a pace that
// rises with the time survived.
class CDuckRace : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnRegister() override;

  // The race that survives visits, back to its start (tests).
  static void ResetState();
  // What the race holds now (tests read it in their observer).
  static const duckrace::Race& CurrentRace();

 private:
  int RunStep(const SceneMessage& m);
  void CheatWords();
  void StartStoryRun();
  int Crash();
  void Finish();
  int Clock();
};
