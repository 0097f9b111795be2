#include "scenes/CIntro.h"

#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"

int CIntro::Enter() {
  SetVar(kFilmsPending, 1);
  return CScene::Enter();
}

int CIntro::OnEvent(const SceneMessage&) {
  // The engine creates the heads-up buttons after it entered this scene, so
  // they are hidden on every message, not once.
  ShowStrip(0);
  ShowHero(0, 1);
  ShowHud(0, 0, 0);
  SetInput(1, 1);
  ShowCursor(1, 1);
  if (Var(kFilmsPending) == 1) {
    SetVar(kFilmsPending, 0);
    for (DataId film : kFilms) PlayFilm(film);
    SetVar(kFilmsPlayed, 1);
  }
  if (Var(kFilmsPlayed) == 1) SetVar(kFilmsPlayed, 0);
  if (Var(kFilmsPlayed) != 0) return 1;
  SetGameProgress(GAME_PROGRESS_RUNNING);
  // A click during the films set the latch: it is used up here, so it cannot
  // reach the menu, and the next message leaves. Left set, it would keep the
  // intro on its black screen for good.
  CGameEngine* engine = Engine();
  if (engine && engine->WasButtonPressed()) {
    engine->SetButtonPressed(0);
    return 1;
  }
  return LeaveTo(SCENE_MAIN_MENU);
}

int CIntro::OnRegister() {
  DeclareVar(kFilmsPending, 0);
  DeclareVar(kFilmsPlayed, 0);
  return 1;
}
