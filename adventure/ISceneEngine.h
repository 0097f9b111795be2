#pragma once
#include <cstdint>

#include "adventure/StateVarId.h"

// What the scene manager and the scene base need of the game engine object.
// The engine implements it; tests fill it with fakes.
class ISceneEngine {
 public:
  virtual ~ISceneEngine() = default;
  // The tick's cutscene request: the game client pauses the scene and plays
  // the chosen film.
  virtual void RequestCutscene() = 0;
  // Empties the typed cheat word (every scene switch).
  virtual void ClearTypedText() = 0;
  // Marks the three render lists stale after a new scene started.
  virtual void MarkRenderListsStale() = 0;
  virtual int GiveItem(ItemId item) = 0;
  virtual int TakeItem(ItemId item, int all) = 0;
  // Puts the hero back after a load: position, and the saved state as its
  // target facing (locking the facing when that changed it).
  virtual void PlaceHero(int32_t x, int32_t y, int32_t state) = 0;
  virtual void SetScroll(int32_t x, int32_t y) = 0;
  // What a scene's stop releases: the scene archive's resources, every scene
  // object, and every hot object except the inventory items.
  virtual int ReleaseSceneData(uint32_t dataId, int all) = 0;
  virtual int RemoveSceneObject(uint32_t objectId, int all) = 0;
  virtual int RemoveHotObject(uint32_t objectId, int all, int itemsToo) = 0;
};
