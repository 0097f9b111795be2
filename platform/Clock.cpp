/*
 * Provides time, timed waits and sleeps through a replaceable clock: one follows the steady system
 * clock, the other stands still until it is advanced. A timed wait on the virtual clock registers
 * the mutex and condition variable it blocks on, and AdvanceTo notifies the waiters whose deadline
 * has come. Registering releases the caller's lock for a moment, so the state it guards may change
 * before ready() is first called.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace plat {

namespace {
RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};
}  // namespace

Clock& GetClock() { return *g_clock.load(std::memory_order_acquire); }
// Null brings the real clock back, so GetClock has an object to return.
void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_realClock, std::memory_order_release); }

int64_t DeadlineAfterMs(uint32_t ms) {
  // Tested first, as the value would otherwise count as a time-out of about 49.7 days.
  if (ms == kInfinite) return kNoDeadline;
  return NowNs() + static_cast<int64_t>(ms) * kNsPerMs;
}

int64_t RealClock::NowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t RealClock::WallSeconds() const { return static_cast<int64_t>(std::time(nullptr)); }

bool RealClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                          const std::function<bool()>& ready) {
  if (deadlineNs == kNoDeadline) {
    cv.wait(lock, ready);
    return true;
  }
  auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs));
  return cv.wait_until(lock, deadline, ready);
}

void RealClock::Sleep(uint32_t ms) {
  if (ms == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

VirtualClock::VirtualClock(int64_t startNs, int64_t wallStartSeconds)
    : now_(startNs), wallStart_(wallStartSeconds), start_(startNs), driver_(std::this_thread::get_id()) {}

// Whole seconds, rounded down: 2.5 s after the start the result is wallStart_ + 2.
int64_t VirtualClock::WallSeconds() const { return wallStart_ + (NowNs() - start_) / 1000000000; }

void VirtualClock::SetDriverThread(std::thread::id id) {
  std::lock_guard<std::mutex> g(mutex_);
  driver_ = id;
}

bool VirtualClock::OnDriverThread() const {
  std::lock_guard<std::mutex> g(mutex_);
  return driver_ == std::this_thread::get_id();
}

int64_t VirtualClock::NextWaiterDeadline() const {
  std::lock_guard<std::mutex> g(mutex_);
  int64_t best = kNoDeadline;
  for (const Waiter* w : waiters_) best = std::min(best, w->deadline);
  return best;
}

// Lock order: the clock's mutex, then a waiter's mutex. A waiter never takes
// the clock's mutex while it holds its own, so registration happens with the
// caller's lock released.
void VirtualClock::AdvanceTo(int64_t ns) {
  std::lock_guard<std::mutex> g(mutex_);
  // Time does not run backwards; an earlier or equal target changes nothing and wakes nobody.
  if (ns <= now_.load(std::memory_order_relaxed)) return;
  now_.store(ns, std::memory_order_release);
  for (Waiter* w : waiters_) {
    if (w->deadline > ns) continue;
    { std::lock_guard<std::mutex> wg(*w->mutex); }
    // Taking and dropping the waiter's mutex first closes a gap: a waiter that had just read the
    // old time is inside cv.wait by now. Otherwise the notify could fall between its check and its
    // wait and be lost.
    w->cv->notify_all();
  }
}

bool VirtualClock::WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                             const std::function<bool()>& ready) {
  if (deadlineNs == kNoDeadline) {
    cv.wait(lock, ready);
    return true;
  }
  // The list holds a pointer to this local, so it must be taken out again before the function
  // returns.
  Waiter self{lock.mutex(), &cv, deadlineNs};
  lock.unlock();
  {
    std::lock_guard<std::mutex> g(mutex_);
    waiters_.push_back(&self);
  }
  lock.lock();
  bool ok = false;
  for (;;) {
    // Asked before the time is, so a condition that holds right at the deadline still counts as
    // success.
    ok = ready();
    if (ok || NowNs() >= deadlineNs) break;
    cv.wait(lock);
  }
  lock.unlock();
  {
    std::lock_guard<std::mutex> g(mutex_);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &self));
  }
  lock.lock();
  return ok;
}

void VirtualClock::Sleep(uint32_t ms) {
  if (OnDriverThread()) {
    if (ms == 0)
      std::this_thread::yield();
    else
      AdvanceBy(static_cast<int64_t>(ms) * kNsPerMs);
    return;
  }
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  int64_t deadline = NowNs() + static_cast<int64_t>(ms) * kNsPerMs;
  std::unique_lock<std::mutex> lock(sleepMutex_);
  // The condition is never true, so only the clock reaching the deadline ends the sleep.
  WaitUntil(sleepCv_, lock, deadline, [] { return false; });
}

}  // namespace plat
