#pragma once
#include <cstdint>

#include "engine/CObject.h"

// A polled countdown on the high-resolution clock; the one time source of the
// game logic.
class CTimer : public CObject {
 public:
  CTimer();

  int32_t Start(uint32_t msec);
  void StartRandom(int32_t base, int32_t range);
  int32_t Stop();
  int32_t IsExpired();
  int32_t GetElapsedMs() const;

  float duration = 0.0f;
  int32_t running = 0;
  int64_t startCount = 0;
};
