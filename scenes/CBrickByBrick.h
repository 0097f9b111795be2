#pragma once
#include "scenes/CGameScene.h"

// The wall puzzle: ten walls to fill with five six-cell bricks each, carried
// by the pointer and laid into the outline. Its story end builds the wall of
// Drumlet's place.
class CBrickByBrick : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnRegister() override;

  // The puzzle state that survives visits, back to its start (tests).
  static void ResetState();

 private:
  void SetUpLevel();
  void CheatWords();
  void InputStep(const SceneMessage& m);
  void PutDown(ObjectId brick);
  int LevelDone();
  int Leave();
  void HideBricks() const;
};
