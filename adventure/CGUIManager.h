#pragma once
#include <cstdint>
#include <vector>

#include "adventure/GameEventCode.h"

class CObject;
class CFXMask;
class CQelDraw;
class CQelSound;

// The live objects of one screen in two lists ordered by draw order (highest
// first): the screen list in screen coordinates, the world list in world
// coordinates. Hit-tests the pointer against them, turns pointer and button
// word into the frame's event code, gives that code to the screen objects and
// draws both lists by object kind. The lists borrow their objects.
class CGUIManager {
 public:
  CGUIManager();
  virtual ~CGUIManager();
  CGUIManager(const CGUIManager&) = delete;
  CGUIManager& operator=(const CGUIManager&) = delete;

  int32_t SetInput(int32_t screenX, int32_t screenY, int32_t worldX, int32_t worldY, uint32_t buttons);
  int32_t AddToScreenList(CObject* object);
  int32_t AddToWorldList(CObject* object);
  int32_t RemoveFromScreenList(CObject* object, int32_t all);
  int32_t RemoveFromWorldList(CObject* object, int32_t all);
  void RequestResort() { resort = 1; }
  GameEventCode ComputeEvent(CObject** hit);
  CObject* HitTest(int32_t sx, int32_t sy, int32_t wx, int32_t wy);
  int32_t UpdateInput();
  int32_t DrawScreenList(CQelDraw* draw, CQelSound* sound);
  int32_t DrawWorldList(CQelDraw* draw, CQelSound* sound);
  void ClearEvent() { event = EVENT_NONE; }
  void SetWalkMap(CFXMask* map) { walkMap = map; }
  CFXMask* GetWalkMap() const { return walkMap; }
  GameEventCode GetEvent() const { return event; }
  CObject* GetHitObject() const { return hitObject; }

  // Kinds that take no hit test and no input: effect masks, sound requests,
  // timers and containers.
  static bool IsPassiveKind(uint32_t kind);

  int32_t screenX = 0, screenY = 0, worldX = 0, worldY = 0;
  uint32_t buttons = 0;
  int32_t prevScreenX = 0, prevScreenY = 0, prevWorldX = 0, prevWorldY = 0;
  uint32_t prevButtons = 0;
  std::vector<CObject*> screenList;
  std::vector<CObject*> worldList;
  GameEventCode event = EVENT_NONE;
  CObject* hitObject = nullptr;
  CFXMask* walkMap = nullptr;
  int32_t resort = 0;

 private:
  static void Insert(std::vector<CObject*>& list, CObject* object);
  static int32_t Remove(std::vector<CObject*>& list, CObject* object, int32_t all);
  static void Resort(std::vector<CObject*>& list);
  // One object's draw shared by both walks; false for a kind the walk stops at.
  bool DrawCommon(CObject* object, CQelDraw* draw, CQelSound* sound);
};
