/*
 * Fills the engine's table that maps scene numbers to factories, and beside it a list of reset
 * functions for scenes whose state outlives their objects. Nothing is built here: a scene object
 * comes into being when its lambda is called.
 */
#include "scenes/GameScenes.h"

#include "adventure/SceneFactories.h"
#include "scenes/CBalloonHelp.h"
#include "scenes/CBopIt.h"
#include "scenes/CBrickByBrick.h"
#include "scenes/CCrystalBall.h"
#include "scenes/CBrokelsMachine.h"
#include "scenes/CBrokelsPlace.h"
#include "scenes/CDartThrowing.h"
#include "scenes/CDrumletsPlace.h"
#include "scenes/CDuckRace.h"
#include "scenes/CGameScene.h"
#include "scenes/CIntro.h"
#include "scenes/CLockout.h"
#include "scenes/CMap.h"
#include "scenes/COptionsScreen.h"
#include "scenes/COutro.h"
#include "scenes/CTirrick.h"

// A scene number needs its factory registered here before the engine can build that scene from the
// table. The cast gives each lambda the return type CScene*, whichever class it creates, and the
// caller receives a raw pointer to a fresh object.
void RegisterGameScenes() {
  RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new CIntro); });
  RegisterSceneFactory(SCENE_OUTRO, [] { return static_cast<CScene*>(new COutro); });
  RegisterSceneFactory(SCENE_MAIN_MENU, [] { return static_cast<CScene*>(new COptionsScreen); });
  RegisterSceneFactory(SCENE_MAP, [] { return static_cast<CScene*>(new CMap); });
  // Resets are plain functions without a scene object, so they can run while no scene exists.
  AddSceneStateReset(&CMap::ResetState);
  AddSceneStateReset(&COptionsScreen::ResetState);
  RegisterSceneFactory(SCENE_TIRRICK, [] { return static_cast<CScene*>(new CTirrick); });
  // The race keeps its state outside its class, so its reset is a free function and not a static
  // member.
  AddSceneStateReset(&ResetTirrickState);
  RegisterSceneFactory(SCENE_DUCK_RACE, [] { return static_cast<CScene*>(new CDuckRace); });
  AddSceneStateReset(&CDuckRace::ResetState);
  RegisterSceneFactory(SCENE_DART_THROWING, [] { return static_cast<CScene*>(new CDartThrowing); });
  AddSceneStateReset(&CDartThrowing::ResetState);
  RegisterSceneFactory(SCENE_LOCKOUT, [] { return static_cast<CScene*>(new CLockout); });
  AddSceneStateReset(&CLockout::ResetState);
  RegisterSceneFactory(SCENE_BRICK_BY_BRICK, [] { return static_cast<CScene*>(new CBrickByBrick); });
  AddSceneStateReset(&CBrickByBrick::ResetState);
  RegisterSceneFactory(SCENE_BROKELS_PLACE, [] { return static_cast<CScene*>(new CBrokelsPlace); });
  AddSceneStateReset(&CBrokelsPlace::ResetState);
  RegisterSceneFactory(SCENE_BROKELS_MACHINE, [] { return static_cast<CScene*>(new CBrokelsMachine); });
  AddSceneStateReset(&CBrokelsMachine::ResetState);
  // This scene registers a factory alone, as the intro and outro do; a scene that gains lasting
  // state needs a reset entry as well.
  RegisterSceneFactory(SCENE_DRUMLETS_PLACE, [] { return static_cast<CScene*>(new CDrumletsPlace); });
  RegisterSceneFactory(SCENE_BALLOON_HELP, [] { return static_cast<CScene*>(new CBalloonHelp); });
  AddSceneStateReset(&CBalloonHelp::ResetState);
  RegisterSceneFactory(SCENE_BOP_IT, [] { return static_cast<CScene*>(new CBopIt); });
  AddSceneStateReset(&CBopIt::ResetState);
  RegisterSceneFactory(SCENE_CRYSTAL_BALL, [] { return static_cast<CScene*>(new CCrystalBall); });
  AddSceneStateReset(&CCrystalBall::ResetState);
}
