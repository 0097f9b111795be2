#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"
#include "scenes/CGameScene.h"
#include "scenes/CTirrick.h"

// Each scene adds its factory here under its id, and its state's reset.
void RegisterGameScenes() {
  RegisterSceneFactory(SCENE_TIRRICK, [] { return new CTirrick; });
  AddSceneStateReset(&ResetTirrickState);
}
