#pragma once
#include <functional>
#include <vector>

#include "adventure/SceneId.h"

class CScene;

// The table from which the game engine object makes its scenes: one factory
// per scene id, registered by the scene's own code from an explicit
// registration function that start-up (and tests) call before the engine
// starts. An id without a factory has no scene: a switch to it is refused.
using SceneFactoryFn = std::function<CScene*()>;

void RegisterSceneFactory(SceneId id, SceneFactoryFn factory);
// A new scene object of that id, or null when none is registered.
CScene* MakeRegisteredScene(SceneId id);
// The ids that have a factory, in ascending order.
std::vector<SceneId> RegisteredSceneIds();
// Forgets every factory (tests).
void ClearSceneFactories();
