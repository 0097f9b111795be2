#pragma once
#include "scenes/CGameScene.h"

// The end of the story: the closing film, the game marked finished, the
// bonus unlocked, then the main menu.
class COutro : public CGameScene {
 public:
  static constexpr DataId kFilm = 0x400005;

  // No data of its own: nothing to release.
  int Stop() override { return CScene::Stop(); }
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
};
