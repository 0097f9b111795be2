#pragma once
#include "scenes/CGameScene.h"

// The sliding-piece puzzle: ten puzzles per difficulty on a board in
// perspective; the main piece has to come to rest on the centre. Its prize
// is the machine's second part. Reached from the dart place in story mode.
class CLockout : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnRegister() override;

  // The puzzle state that survives visits, back to its start (tests).
  static void ResetState();

 private:
  void CheatWords();
  void SetUpPuzzle();
  int SlideStep();
  int Input(const SceneMessage& m);
  int Solved();
  void HidePieces() const;
  void ShowProgress() const;
  void StartSlide(int direction);
};
