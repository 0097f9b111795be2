#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "scenes/CGameScene.h"
#include "scenes/rules/BookRules.h"

// The main menu, drawn as a book: the title page leads to the story's
// savegames or to the mini-games, both on to the difficulty, and the last
// page starts the chosen game. Its leaves turn between the pages; a quit
// button on every page closes the game. The book's state lives in its source
// file and survives its visits.
class COptionsScreen : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnRegister() override;

  // Puts the book's state back to that of a fresh program.
  static void ResetState();

 private:
  void DisplayPage();
  void TurnStep();
  bool ColumnDone(int32_t column) const;
  int PageLogic(const SceneMessage& message);
  // The start page's work; a value when the handler returns with it.
  std::optional<int> StartChosenGame();
  void RequestTurn(int32_t from, int32_t to);
  void ShowPageAgain();
  void Blink(ObjectId mark, const std::vector<book::BlinkStep>& steps);
  void ApplyRestingLooks();
  void SetLook(ObjectId id, uint32_t frame) const;
  bool Hit(ObjectId id, const SceneMessage& message) const;
  // Hit by a click: the engine's button latch is cleared first.
  bool Clicked(ObjectId id, const SceneMessage& message) const;
  book::PageFlags Flags();
  std::optional<int32_t> CurrentMark();
};
