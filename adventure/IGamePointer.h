#pragma once

// The game client's read of the pointer position and button word, done once
// after a scene switch flushed the input.
class IGamePointer {
 public:
  virtual ~IGamePointer() = default;
  virtual void ReadPointer() = 0;
};
