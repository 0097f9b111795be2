#pragma once
#include "scenes/CGameScene.h"

// Home: the house, its garden and the broken machine beside it. A new story
// starts here; the prizes of the mini-games decorate the house and garden or
// go into the machine, and once both are done the ending plays here.
class CBrokelsPlace : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  int OnRegister() override;

  // The home's state between visits, back to its start (tests).
  static void ResetState();

 private:
  int UsePrize(const SceneMessage& m);
  void CheckCompletion();
  void PlayEnding();
  int EndOfWalk();
};
