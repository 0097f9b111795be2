#pragma once
#include <cstdint>

// One game frame's input as a scene sees it.
struct SceneMessage {
  int32_t code = 0;       // GameEventCode; 0 when no input reached the scene
  int32_t objectId = 0;   // the object concerned, 0 when none
  int32_t objectId2 = 0;  // the second object (item drags and drops), else 0
  int32_t screenX = 0;
  int32_t screenY = 0;
  int32_t worldX = 0;  // screen position plus the camera scroll
  int32_t worldY = 0;
};

inline bool operator==(const SceneMessage& a, const SceneMessage& b) {
  return a.code == b.code && a.objectId == b.objectId && a.objectId2 == b.objectId2 && a.screenX == b.screenX &&
         a.screenY == b.screenY && a.worldX == b.worldX && a.worldY == b.worldY;
}

// The three double-click codes, which keep their place in a scene's queue.
inline bool IsDoubleClickCode(int32_t code) { return code == 7 || code == 11 || code == 15; }
