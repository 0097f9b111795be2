#pragma once
// Auto-reset events: a signal latches until exactly one wait consumes it;
// signalling twice before a wait counts once. Waits run on plat's clock, so
// their time-outs follow the virtual clock in headless runs.
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/Clock.h"

namespace plat {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Set();
  void Reset();
  // True when the signal was consumed, false on time-out (kInfinite: none).
  bool Wait(uint32_t timeoutMs = kInfinite);
  // Signalled without consuming it.
  bool IsSet() const;

 private:
  friend int WaitAny(std::span<AutoResetEvent* const> events, uint32_t timeoutMs);
  friend struct EventAccess;
  bool signalled_ = false;
};

constexpr int kWaitTimeout = -1;
// Waits for any of the events; returns the lowest signalled index (consuming
// only that one) or kWaitTimeout.
int WaitAny(std::span<AutoResetEvent* const> events, uint32_t timeoutMs);
inline int WaitAny(std::initializer_list<AutoResetEvent*> events, uint32_t timeoutMs) {
  return WaitAny(std::span<AutoResetEvent* const>(events.begin(), events.size()), timeoutMs);
}

}  // namespace plat
