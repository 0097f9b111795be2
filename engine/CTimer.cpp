#include "engine/CTimer.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/Random.h"

CTimer::CTimer() : CObject(CATEGORY_ELEMENT, KIND_TIMER) {}

int32_t CTimer::Start(uint32_t msec) {
  if (running) return 0;
  duration = static_cast<float>(msec) * 0.001f;
  startCount = plat::NowNs();
  running = 1;
  return 1;
}

void CTimer::StartRandom(int32_t base, int32_t range) {
  // Reseeded from the wall clock on every call, so two calls within one second
  // draw the same value; a private generator keeps the scenes' sequence intact.
  // A range below 1 would make the span negative and the duration wrap.
  if (range < 1) range = 1;
  plat::Random15 gen(static_cast<uint32_t>(plat::WallSeconds()));
  double r = static_cast<double>(gen.Next()) / 32767.0;
  long extra = std::lround(r * static_cast<double>(range - 1));
  Start(static_cast<uint32_t>(base + extra));
}

int32_t CTimer::Stop() {
  running = 0;
  duration = 0.0f;
  return 1;
}

int32_t CTimer::IsExpired() {
  if (!running) return 0;
  long double elapsed = static_cast<long double>(plat::NowNs() - startCount) / 1e9L;
  if (elapsed >= static_cast<long double>(duration)) {
    Stop();
    return 1;
  }
  return 0;
}

int32_t CTimer::GetElapsedMs() const {
  if (!running) return 0;
  long double elapsed = static_cast<long double>(plat::NowNs() - startCount) / 1e9L;
  return static_cast<int32_t>(elapsed * 1000.0L);
}
