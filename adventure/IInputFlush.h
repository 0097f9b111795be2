#pragma once

// The input layer's flush of buffered mouse data, click timers and queued
// mouse messages.
class IInputFlush {
 public:
  virtual ~IInputFlush() = default;
  virtual void FlushInput() = 0;
};
