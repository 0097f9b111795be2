#pragma once
#include "scenes/CGameScene.h"

// The balloon game: walkers cross high above, may stop and jump; the figure
// below lets balloons go that carry them back up. Six story levels with the
// prize at the last, or a free-play game to 500.
class CBalloonHelp : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnRegister() override;

  // The game state that survives visits, back to its start (tests).
  static void ResetState();

 private:
  int GameOver();
  // 0 when a word ended the game.
  int CheatWords();
  void StartStoryGame();
  // A story cheat word: the field cleared and a later level, between fades.
  void StoryJump(int32_t toLevel);
  int FreePlayWon();
};
