#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"
#include "scenes/CGameScene.h"
#include "scenes/CIntro.h"
#include "scenes/CMap.h"
#include "scenes/COptionsScreen.h"
#include "scenes/COutro.h"

void RegisterGameScenes() {
  RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new CIntro); });
  RegisterSceneFactory(SCENE_OUTRO, [] { return static_cast<CScene*>(new COutro); });
  RegisterSceneFactory(SCENE_MAIN_MENU, [] { return static_cast<CScene*>(new COptionsScreen); });
  RegisterSceneFactory(SCENE_MAP, [] { return static_cast<CScene*>(new CMap); });
  AddSceneStateReset(&CMap::ResetState);
  AddSceneStateReset(&COptionsScreen::ResetState);
}
