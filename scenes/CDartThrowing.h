#pragma once
#include "scenes/CGameScene.h"

// Darts against a computer opponent: two sweeping markers aim, five darts a
// side make a leg, five legs the match. In story mode a location with the
// match partner, whose won match gives the prize, and an onlooker who leads
// on to the lockout once given the balloon's prize.
class CDartThrowing : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  int OnRegister() override;

  // The match state, back to its start (tests).
  static void ResetState();

 private:
  struct ThrowerIds;
  int PlayerTurn(const SceneMessage& m);
  int Throw();
  int OpponentTurn();
  ObjectId Land(const ThrowerIds& who, int32_t score, int32_t segment, uint32_t h, uint32_t v);
  int LegEnd();
  int MatchEnd();
  int StoryRules(const SceneMessage& m);
  int CheatWords();
  void WinChanged(bool player);
  void ResetLeg();
  void ShowMatchDisplay() const;
  void ShowOptionsButton(int32_t on) const;
};
