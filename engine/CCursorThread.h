#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Event.h"

// The cursor's drawing thread and its handshake with the main thread, on six
// auto-reset events. In ordinary frames the main thread asks for one draw and
// waits until it is done, so the cursor lands at a known point of the frame.
// In busy mode the thread redraws on its own every 40 ms while the main thread
// is blocked elsewhere, and leaving busy mode waits for the thread to
// acknowledge, so the two never draw at once.
class CCursorThread {
 public:
  // What the thread does at each step; the cursor implements it.
  class Hooks {
   public:
    virtual ~Hooks() = default;
    virtual void ThreadDraw() = 0;      // one ordinary draw
    virtual void BusyBegin() = 0;       // entering busy mode
    virtual void BusyFrame() = 0;       // one busy frame
    virtual void BusyEnd() = 0;         // leaving busy mode
  };

  static constexpr uint32_t kBusyPeriodMs = 40;

  explicit CCursorThread(Hooks* hooks) : hooks_(hooks) {}
  CCursorThread(const CCursorThread&) = delete;
  CCursorThread& operator=(const CCursorThread&) = delete;
  ~CCursorThread();

  // Starts the thread unless one runs. 1 when a thread runs afterwards.
  int32_t Start();
  // Asks the thread to end (also out of busy mode) and joins it.
  int32_t Stop();
  bool Running() const { return running_.load(std::memory_order_acquire); }

  // Main thread: one draw by the thread; returns when it is done. Without a
  // running thread the draw happens here on the caller.
  void RequestDraw();
  // Main thread: busy mode on or off; off returns after the thread left busy
  // mode. Without a running thread only the flag changes.
  void SetBusy(bool on);
  bool Busy() const { return busy_.load(std::memory_order_acquire); }

 private:
  void Main();

  Hooks* const hooks_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> busy_{false};
  plat::AutoResetEvent drawRequest_;
  plat::AutoResetEvent quit_;
  plat::AutoResetEvent busyStart_;
  plat::AutoResetEvent busyStop_;
  plat::AutoResetEvent busyStopped_;
  plat::AutoResetEvent drawDone_;
};
