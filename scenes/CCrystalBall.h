#pragma once
#include "scenes/CGameScene.h"

// The crystal-ball game: the hero and two others pay into a pot in turn and
// react to what the ball shows; the first right reaction takes the pot, an
// empty pile drops out.
class CCrystalBall : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  int OnRegister() override;

  static void ResetState();

 private:
  void StartMatch();
  void TurnStart();
  void ComputerReactions();
  int Evaluation();
  void CheatWords();
  void PlayerReaction(const SceneMessage& m);
  void ReactionAnimations();
  void ShowIdle(int k);
};
