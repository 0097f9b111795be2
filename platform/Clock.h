#pragma once
// The one source of time for the whole program: game timers, window timers,
// wait time-outs, the cursor thread, scene sleeps, film pacing and the audio
// device all read it. Headless runs install a VirtualClock, so time moves only
// when the driver moves it and every run is the same.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNoDeadline = INT64_MAX;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic nanoseconds since an arbitrary start.
  virtual int64_t NowNs() const = 0;
  // Whole seconds of wall-clock time (seeding only).
  virtual int64_t WallSeconds() const = 0;
  // Blocks until ready() holds or the clock reaches deadlineNs. The caller
  // holds `lock` (the mutex that guards what ready() reads) and whoever
  // changes that state notifies `cv` after changing it under the mutex.
  // Returns ready() as last seen.
  virtual bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         int64_t deadlineNs, const std::function<bool()>& ready) = 0;
  virtual void Sleep(uint32_t ms) = 0;
};

class RealClock final : public Clock {
 public:
  int64_t NowNs() const override;
  int64_t WallSeconds() const override;
  bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                 const std::function<bool()>& ready) override;
  void Sleep(uint32_t ms) override;
};

// Time advances only through AdvanceTo/AdvanceBy. A Sleep on the driver thread
// (the game's main thread) advances the clock itself; a Sleep or a timed wait
// on any other thread blocks until the driver has moved the clock far enough.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t startNs = 0, int64_t wallStartSeconds = 1000000000);
  int64_t NowNs() const override { return now_.load(std::memory_order_acquire); }
  int64_t WallSeconds() const override;
  bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                 const std::function<bool()>& ready) override;
  void Sleep(uint32_t ms) override;

  void AdvanceTo(int64_t ns);
  void AdvanceBy(int64_t ns) { AdvanceTo(NowNs() + ns); }
  void SetDriverThread(std::thread::id id);
  bool OnDriverThread() const;
  // Earliest deadline some thread is blocked on, or kNoDeadline.
  int64_t NextWaiterDeadline() const;

 private:
  struct Waiter {
    std::mutex* mutex;
    std::condition_variable* cv;
    int64_t deadline;
  };
  std::atomic<int64_t> now_;
  int64_t wallStart_;
  int64_t start_;
  mutable std::mutex mutex_;
  std::vector<Waiter*> waiters_;
  std::thread::id driver_;
  std::mutex sleepMutex_;
  std::condition_variable sleepCv_;
};

// The clock in use; a RealClock unless one was installed. SetClock is called
// once at start (or by a test) before other threads run; it does not take
// ownership.
Clock& GetClock();
void SetClock(Clock* clock);

inline int64_t NowNs() { return GetClock().NowNs(); }
inline int64_t NowMs() { return GetClock().NowNs() / kNsPerMs; }
inline int64_t WallSeconds() { return GetClock().WallSeconds(); }
inline void Sleep(uint32_t ms) { GetClock().Sleep(ms); }
// Deadline for a time-out in milliseconds from now (kInfinite: none).
int64_t DeadlineAfterMs(uint32_t ms);

}  // namespace plat
