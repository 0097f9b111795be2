#include "platform/Event.h"

#include <condition_variable>
#include <mutex>

#include "platform/WaitInternal.h"

namespace plat {

// Events are few and quiet (the cursor thread's handshake, the mouse data
// signal), so one mutex and one condition variable serve them all and make
// waiting on several at once trivial.
// The message queue shares them, so the main loop can wait on events and
// messages at once.
namespace {
std::mutex g_mutex;
std::condition_variable g_cv;
}  // namespace

std::mutex& WaitMutex() { return g_mutex; }
std::condition_variable& WaitCv() { return g_cv; }
bool EventAccess::TakeLocked(AutoResetEvent* e) {
  if (!e->signalled_) return false;
  e->signalled_ = false;
  return true;
}
bool EventAccess::IsSetLocked(const AutoResetEvent* e) { return e->signalled_; }

void AutoResetEvent::Set() {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    signalled_ = true;
  }
  g_cv.notify_all();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> g(g_mutex);
  signalled_ = false;
}

bool AutoResetEvent::IsSet() const {
  std::lock_guard<std::mutex> g(g_mutex);
  return signalled_;
}

bool AutoResetEvent::Wait(uint32_t timeoutMs) {
  AutoResetEvent* self = this;
  return WaitAny(std::span<AutoResetEvent* const>(&self, 1), timeoutMs) == 0;
}

int WaitAny(std::span<AutoResetEvent* const> events, uint32_t timeoutMs) {
  int64_t deadline = DeadlineAfterMs(timeoutMs);
  std::unique_lock<std::mutex> lock(g_mutex);
  auto anySet = [&] {
    for (AutoResetEvent* e : events)
      if (e->signalled_) return true;
    return false;
  };
  if (!anySet() && timeoutMs != 0) GetClock().WaitUntil(g_cv, lock, deadline, anySet);
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]->signalled_) {
      events[i]->signalled_ = false;
      return static_cast<int>(i);
    }
  }
  return kWaitTimeout;
}

}  // namespace plat
