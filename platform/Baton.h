#pragma once
// The hand-over of one scene's game code between the game's main thread and
// the scene's worker threads. Exactly one of them runs game code at any
// moment: the main thread gives a worker a turn and waits until the worker
// gives the baton back, by finishing its job, by finishing for good, or by
// parking in one of the waits below while it runs detached. A parked worker
// runs again only when the main thread wakes it at its next turn, so a
// detached handler's waits happen between the main thread's frames. Nothing
// is ever terminated or suspended: a stop cancels a worker at its wait (it
// unwinds from the park point) and joins it.
//
// Under a VirtualClock every decision is made on the main thread, so the
// sequence of turns is the same on every run.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

class Baton {
 public:
  static constexpr int kWorkers = 2;

  enum class State {
    Absent,    // no thread
    Idle,      // waiting for a job
    Running,   // holds the baton
    Parked,    // detached and waiting in Sleep
    Finished,  // ended its loop for good; never given a turn again
  };
  // How a worker gave the baton back.
  enum class Outcome { NotGiven, Done, Detached, Finished };

  Baton() = default;
  ~Baton();
  Baton(const Baton&) = delete;
  Baton& operator=(const Baton&) = delete;

  // Main thread. Start gives the worker fresh state and a thread that runs
  // body; false when the thread cannot be created (the worker stays absent).
  // The body calls AwaitTurn and EndTurn around each job and returns when
  // AwaitTurn reports a stop or after it ended finished.
  bool Start(int worker, std::function<void()> body);
  // Cancels the worker at its wait and joins it; nothing without a thread.
  // Refused on the worker's own thread.
  void Stop(int worker);
  State GetState(int worker) const;
  // Gives an idle worker a turn and waits until it gives the baton back.
  Outcome Give(int worker);
  // A parked worker whose wake condition holds (next turn, or its deadline
  // has passed on the clock).
  bool IsDue(int worker) const;
  // Gives a parked worker its turn back and waits as Give does.
  Outcome Wake(int worker);

  // Worker thread.
  bool AwaitTurn();
  void EndTurn(bool finished);
  // Whether the calling thread is one of this baton's workers.
  bool OnWorker() const;
  // Marks the caller detached: its next wait parks it. Nothing on another
  // thread or when already detached.
  void Detach();
  // Clears the detached mark. A worker that has not parked since it detached
  // first waits for its next turn, as a rejoin waits for the main thread's
  // next frame. Nothing when not detached or on another thread.
  void Rejoin();
  // Detached: parks until the next turn (0) or until the clock has passed
  // ms. Attached: 0 returns at once; otherwise the main thread sleeps on the
  // worker's behalf (the frame stalls; a virtual clock advances). Not on a
  // worker thread of this baton: plat::Sleep.
  void Sleep(uint32_t ms);

  // Test support. A watchdog (real milliseconds, 0 = none) aborts the
  // process when the main thread waits longer for a worker; jitter adds
  // random short yields at every hand-over to vary the thread schedule.
  static void SetWatchdogMs(uint32_t ms);
  static void SetJitter(bool on);

 private:
  enum class WakeKind { NextTurn, Deadline };
  struct Worker {
    State state = State::Absent;
    bool detached = false;
    bool parkedSinceDetach = false;
    bool cancel = false;
    WakeKind wake = WakeKind::NextTurn;
    int64_t deadline = 0;
    uint32_t sleepRequest = 0;  // attached sleep the main thread performs
    std::thread thread;
  };
  struct Cancelled {};

  int CurrentIndex() const;
  Outcome WaitForReturn(std::unique_lock<std::mutex>& lock, Worker& w);
  void Park(std::unique_lock<std::mutex>& lock, Worker& w, WakeKind wake, int64_t deadline);
  void Run(int index, const std::function<void()>& body);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  Worker workers_[kWorkers];
};

}  // namespace plat
