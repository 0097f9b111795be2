#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"
#include "scenes/CGameScene.h"
#include "scenes/COptionsScreen.h"

void RegisterGameScenes() {
  RegisterSceneFactory(SCENE_MAIN_MENU, [] { return static_cast<CScene*>(new COptionsScreen); });
  AddSceneStateReset(&COptionsScreen::ResetState);
}
