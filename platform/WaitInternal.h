#pragma once
// Shared between the events and the message queue (platform core only).
#include <condition_variable>
#include <mutex>

#include "platform/Event.h"

namespace plat {
// Guards every event's signal and the message queue; notified on any change.
std::mutex& WaitMutex();
std::condition_variable& WaitCv();

struct EventAccess {
  // With WaitMutex held.
  static bool TakeLocked(AutoResetEvent* e);
  static bool IsSetLocked(const AutoResetEvent* e);
};
}  // namespace plat
