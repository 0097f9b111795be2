#pragma once
#include "adventure/SceneMessage.h"

// The scene-wide cheat words, tested after every scene message a handler
// accepted.
class ICheatCheck {
 public:
  virtual ~ICheatCheck() = default;
  virtual int CheckCheatWords(const SceneMessage& message) = 0;
};
