#pragma once
#include "adventure/SceneId.h"

class CStateMachine;

// What the savegame slots need of the running game, beyond the frame's
// shared objects: the game client's engine and the cutscene client.
class ISavegameGame {
 public:
  virtual ~ISavegameGame() = default;
  // Puts the hero's position and state, the scroll position and the
  // inventory strip's state word into the game state.
  virtual void RecordRunningGame(CStateMachine& state) = 0;
  // 1 when a loaded game may go to the scene: a registered scene that is
  // not the intro.
  virtual int IsLoadableScene(SceneId scene) = 0;
  // Prepares the scene change and requests the scene.
  virtual void GoToScene(SceneId scene) = 0;
  // Stops the cutscene client's film.
  virtual void StopFilm() = 0;
};
