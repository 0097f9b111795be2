#include "scenes/COutro.h"

#include "adventure/CHarfellFrame.h"

int COutro::Enter() {
  SetInput(1, 1);
  ShowCursor(1, 1);
  ShowStrip(0);
  ShowHud(0, 0, 0);
  // Entered from the options page's bonus, the hero of the scene before
  // would show for a frame over the film's black.
  ShowHero(0, 1);
  SetGameProgress(GAME_PROGRESS_FINISHED);
  SetShowBonus(1);
  return CScene::Enter();
}

int COutro::OnEvent(const SceneMessage&) {
  StopAllMusic();
  PlayFilm(kFilm);
  return LeaveTo(SCENE_MAIN_MENU);
}
