#pragma once
#include "scenes/CGameScene.h"

// The first scene after start-up: the three opening films back to back, then
// the main menu.
class CIntro : public CGameScene {
 public:
  static constexpr StateVarId kFilmsPending = 0xD0000003;
  static constexpr StateVarId kFilmsPlayed = 0xD0000004;
  static constexpr DataId kFilms[3] = {0x400001, 0x400002, 0x400003};

  // No data of its own: nothing to release.
  int Stop() override { return CScene::Stop(); }
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnRegister() override;
};
