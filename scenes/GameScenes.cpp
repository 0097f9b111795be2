#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"

// No scene is built yet: each scene adds its factory here under its id.
void RegisterGameScenes() {}
