/*
 * Passes the right to run between a main thread and its workers, with a state per worker guarded
 * by one mutex and one condition variable. Give or Wake sets a worker to Running and blocks in
 * WaitForReturn. The worker, let through in AwaitTurn or Park, hands back through EndTurn, by
 * parking, or when its body returns. Stop raises a cancel flag that ends the worker's wait, then
 * joins the thread. Since all waits share the condition variable, each rechecks its own worker
 * after a notify.
 */
#include "platform/Baton.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"

namespace plat {

namespace {
std::atomic<uint32_t> g_watchdogMs{0};
std::atomic<bool> g_jitter{false};

// Tells a thread which baton it works for. The pointer is compared as well as the index, so a
// worker of one baton counts as an outsider to another.
struct Identity {
  const Baton* baton = nullptr;
  int index = -1;
};
thread_local Identity t_identity;

void Jitter() {
  if (!g_jitter.load(std::memory_order_relaxed)) return;
  // Each thread has its own generator, so drawing a number needs no lock; a hand-over then yields
  // 0 to 7 times.
  thread_local std::minstd_rand rng(static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())));
  for (unsigned n = rng() % 8; n > 0; --n) std::this_thread::yield();
}
}  // namespace

void Baton::SetWatchdogMs(uint32_t ms) { g_watchdogMs.store(ms); }
void Baton::SetJitter(bool on) { g_jitter.store(on); }

Baton::~Baton() {
  for (int i = 0; i < kWorkers; ++i) Stop(i);
}

int Baton::CurrentIndex() const { return t_identity.baton == this ? t_identity.index : -1; }
bool Baton::OnWorker() const { return CurrentIndex() >= 0; }

bool Baton::Start(int index, std::function<void()> body) {
  if (index < 0 || index >= kWorkers || OnWorker()) return false;
  // Joins an earlier thread first, because assigning over a joinable std::thread would end the
  // process.
  Stop(index);
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  w = Worker{};
  w.state = State::Idle;
  try {
    // The mutex is still held here, so a body that reaches AwaitTurn at once blocks until the
    // thread handle has been stored.
    w.thread = std::thread([this, index, body = std::move(body)] { Run(index, body); });
  } catch (...) {
    w.state = State::Absent;
    LogMessage("baton: cannot start worker " + std::to_string(index));
    return false;
  }
  return true;
}

void Baton::Run(int index, const std::function<void()>& body) {
  t_identity = Identity{this, index};
  try {
    body();
  } catch (const Cancelled&) {
    // The stop unwound the worker from its wait.
  }
  {
    // A body that returned in the middle of a turn must not leave the main
    // thread waiting.
    std::lock_guard<std::mutex> g(mutex_);
    Worker& w = workers_[index];
    if (w.state == State::Running || w.state == State::Idle) w.state = State::Finished;
  }
  cv_.notify_all();
  t_identity = Identity{};
}

void Baton::Stop(int index) {
  if (index < 0 || index >= kWorkers) return;
  if (OnWorker()) {
    LogMessage("baton: a worker cannot stop a worker");
    return;
  }
  std::thread t;
  {
    std::lock_guard<std::mutex> g(mutex_);
    Worker& w = workers_[index];
    if (!w.thread.joinable()) {
      w.state = State::Absent;
      return;
    }
    w.cancel = true;
    // The handle is moved out so that the join happens without the mutex, which the worker must
    // take again to leave its wait.
    t = std::move(w.thread);
  }
  cv_.notify_all();
  t.join();
  std::lock_guard<std::mutex> g(mutex_);
  // Clears the cancel flag along with the rest and leaves the worker Absent.
  workers_[index] = Worker{};
}

Baton::State Baton::GetState(int index) const {
  if (index < 0 || index >= kWorkers) return State::Absent;
  std::lock_guard<std::mutex> g(mutex_);
  return workers_[index].state;
}

Baton::Outcome Baton::Give(int index) {
  if (index < 0 || index >= kWorkers || OnWorker()) return Outcome::NotGiven;
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  if (w.state != State::Idle) return Outcome::NotGiven;
  w.state = State::Running;
  return WaitForReturn(lock, w);
}

bool Baton::IsDue(int index) const {
  if (index < 0 || index >= kWorkers) return false;
  std::lock_guard<std::mutex> g(mutex_);
  const Worker& w = workers_[index];
  if (w.state != State::Parked) return false;
  // A next-turn park is due whenever it is asked about; a deadline is due from the exact
  // nanosecond on.
  return w.wake == WakeKind::NextTurn || NowNs() >= w.deadline;
}

Baton::Outcome Baton::Wake(int index) {
  if (index < 0 || index >= kWorkers || OnWorker()) return Outcome::NotGiven;
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  // The deadline is not looked at here: a parked worker is woken even if IsDue would still say
  // false.
  if (w.state != State::Parked) return Outcome::NotGiven;
  w.state = State::Running;
  return WaitForReturn(lock, w);
}

// The main thread's side of a turn. The mutex is never held across the
// attached sleep it performs for the worker.
Baton::Outcome Baton::WaitForReturn(std::unique_lock<std::mutex>& lock, Worker& w) {
  // The state became Running under the mutex, so a worker that checks it before the notify arrives
  // still sees its turn.
  lock.unlock();
  Jitter();
  cv_.notify_all();
  lock.lock();
  const uint32_t watchdog = g_watchdogMs.load();
  auto started = std::chrono::steady_clock::now();
  for (;;) {
    // The wait ends in two cases: the worker left Running, or it is still Running and wants a
    // sleep done for it.
    auto returned = [&] { return w.state != State::Running || w.sleepRequest != 0; };
    if (watchdog == 0) {
      cv_.wait(lock, returned);
    } else if (!cv_.wait_until(lock, started + std::chrono::milliseconds(watchdog), returned)) {
      std::fprintf(stderr, "baton: watchdog: a worker kept the baton for %u ms\n", watchdog);
      std::abort();
    }
    if (w.state == State::Running && w.sleepRequest != 0) {
      uint32_t ms = w.sleepRequest;
      lock.unlock();
      plat::Sleep(ms);
      lock.lock();
      // Zero is the signal that the sleep is over. The watchdog then starts afresh, so a 500 ms
      // sleep does not count against a 200 ms limit.
      w.sleepRequest = 0;
      cv_.notify_all();
      started = std::chrono::steady_clock::now();
      continue;
    }
    break;
  }
  switch (w.state) {
    case State::Idle:
      return Outcome::Done;
    case State::Parked:
      return Outcome::Detached;
    case State::Finished:
      return Outcome::Finished;
    default:
      return Outcome::NotGiven;
  }
}

bool Baton::AwaitTurn() {
  int index = CurrentIndex();
  if (index < 0) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  cv_.wait(lock, [&] { return w.state == State::Running || w.cancel; });
  // Cancel wins even when a turn was given at the same moment, so no new job starts during a stop.
  if (w.cancel) return false;
  lock.unlock();
  Jitter();
  return true;
}

void Baton::EndTurn(bool finished) {
  int index = CurrentIndex();
  if (index < 0) return;
  Jitter();
  {
    std::lock_guard<std::mutex> g(mutex_);
    Worker& w = workers_[index];
    // The mark does not outlive the turn: the next job starts attached.
    w.detached = false;
    w.state = finished ? State::Finished : State::Idle;
  }
  cv_.notify_all();
}

void Baton::Detach() {
  int index = CurrentIndex();
  if (index < 0) return;
  std::lock_guard<std::mutex> g(mutex_);
  Worker& w = workers_[index];
  // A second call must not clear parkedSinceDetach, or Rejoin would wait for a further turn.
  if (w.state != State::Running || w.detached) return;
  w.detached = true;
  w.parkedSinceDetach = false;
}

void Baton::Rejoin() {
  int index = CurrentIndex();
  if (index < 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  if (!w.detached) return;
  // A worker that has already parked is running in a turn given by Wake, so it need not wait for
  // another. If the park is cancelled, the exception skips the line that clears the mark.
  if (!w.parkedSinceDetach) Park(lock, w, WakeKind::NextTurn, 0);
  w.detached = false;
}

void Baton::Sleep(uint32_t ms) {
  int index = CurrentIndex();
  if (index < 0) {
    plat::Sleep(ms);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  Worker& w = workers_[index];
  if (w.detached) {
    // Zero waits for the next turn whatever the clock says. 20 ms asked for at 5 ms on the clock
    // gives a deadline of 25000000 ns.
    if (ms == 0)
      Park(lock, w, WakeKind::NextTurn, 0);
    else
      Park(lock, w, WakeKind::Deadline, NowNs() + static_cast<int64_t>(ms) * kNsPerMs);
    return;
  }
  if (ms == 0) return;
#ifndef NDEBUG
  // No scene script sleeps attached; one that does stalls the game's frame.
  LogMessage("baton: a worker sleeps " + std::to_string(ms) + " ms attached");
#endif
  // The state stays Running, so WaitForReturn serves the request without taking the turn as ended.
  w.sleepRequest = ms;
  lock.unlock();
  cv_.notify_all();
  lock.lock();
  cv_.wait(lock, [&] { return w.sleepRequest == 0 || w.cancel; });
  if (w.cancel) throw Cancelled{};
}

// Gives the baton back and waits for the next turn. A stop unwinds the
// worker from here (the only place besides AwaitTurn where it can be
// stopped), so the handler holds no lock of ours while it unwinds.
void Baton::Park(std::unique_lock<std::mutex>& lock, Worker& w, WakeKind wake, int64_t deadline) {
  // The wake condition is stored under the same mutex before the state turns Parked, so IsDue
  // cannot pair a parked worker with an older deadline.
  w.wake = wake;
  w.deadline = deadline;
  w.parkedSinceDetach = true;
  w.state = State::Parked;
  lock.unlock();
  Jitter();
  cv_.notify_all();
  lock.lock();
  cv_.wait(lock, [&] { return w.state == State::Running || w.cancel; });
  if (w.cancel) {
    lock.unlock();
    throw Cancelled{};
  }
}

}  // namespace plat
