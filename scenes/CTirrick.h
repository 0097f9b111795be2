#pragma once
#include <array>
#include <cstdint>

#include "scenes/CGameScene.h"
#include "scenes/rules/TirrickRules.h"

// The board race: three pieces race along three lanes of 24 squares; the
// player spins for a task on each turn, the two opponents answer by chance.
// In story mode the host at the right end starts the race and gives the
// prize; in free play the race starts at once and ends in the main menu.
class CTirrick : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  int OnRegister() override;

 private:
  void CreateObjects();
  void SetUpAnimation(uint32_t id, uint8_t rate, uint32_t playCount, bool translucent, uint16_t order);

  int RaceStartOrEnd();
  void StartRace();
  int EndRace();
  void ResetPieces();
  void LayOutBoard();
  void RemoveSquareSprites();

  void SpinStep(const SceneMessage& m);
  void PrepareTaskOrPenalty();
  void TaskStep(const SceneMessage& m);
  void AnswerChosen(uint32_t k);
  void OfferCards(uint32_t firstCard, uint32_t line);
  void CardStep(const SceneMessage& m);
  void OpponentStep();

  void StartWalk(uint32_t p);
  void WalkStep();
  void Landing(uint32_t p, int32_t kind);
  void TurnOrder();
  void StartPenalty();
  void PenaltyStep();
  void EndPenalty();
  void CheckRaceWords();

  int32_t AnimFinished(uint32_t id) const;
  void HideAfterPlay(uint32_t id, int32_t factor) const;
  bool Hits(uint32_t id, const SceneMessage& m) const;
};

// The race's state: one for the process, surviving the scene's visits.
struct TirrickState {
  // The flow.
  int32_t state = boardrace::RACE_IDLE;
  uint32_t current = 0;
  uint32_t skipTurns = 0;
  uint32_t winners = 0;
  int32_t skipActive = 0;
  int32_t gameOver = 0;
  int32_t startRequest = 0;
  uint32_t walkPeriod = 15;
  // The spinner and the tasks.
  boardrace::Spinner spinner;
  int32_t spinnerSub = 0;
  boardrace::TaskTables tables = boardrace::MakeTaskTables(2);
  boardrace::TaskDeck deck;
  boardrace::Task task;
  int32_t outcome = boardrace::SPIN_YES_NO;
  int32_t taskSub = boardrace::TASK_ASK;
  std::array<uint32_t, 3> stepOrder{0, 1, 2};
  boardrace::Point markPos;
  // The board and the pieces.
  boardrace::Board board;
  uint32_t fadingSprite = 0;
  uint32_t fadeStep = 0;
  int32_t fading = 0;
  int32_t notedScroll = 0;
  std::array<boardrace::RacePiece, boardrace::kPieces> pieces{
      boardrace::MakePiece(0, 2), boardrace::MakePiece(1, 2), boardrace::MakePiece(2, 2)};
  // Every random number of the race; tests pin purposes here.
  boardrace::RaceDraws draws;
};

TirrickState& Tirrick();
void ResetTirrickState();
