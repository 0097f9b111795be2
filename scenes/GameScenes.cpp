#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"
#include "scenes/CBrickByBrick.h"
#include "scenes/CDartThrowing.h"
#include "scenes/CGameScene.h"
#include "scenes/CLockout.h"

namespace {

template <class Scene>
void Register(SceneId id) {
  RegisterSceneFactory(id, [] { return static_cast<CScene*>(new Scene); });
  AddSceneStateReset(&Scene::ResetState);
}

}  // namespace

// Each built scene's factory under its id, with the reset of its state.
void RegisterGameScenes() {
  Register<CDartThrowing>(SCENE_DART_THROWING);
  Register<CLockout>(SCENE_LOCKOUT);
  Register<CBrickByBrick>(SCENE_BRICK_BY_BRICK);
}
