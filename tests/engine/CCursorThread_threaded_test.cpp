#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "engine/CCursorThread.h"
#include "platform/Clock.h"

namespace {

using namespace std::chrono_literals;

// Counts what the thread did and on which thread.
struct CountingHooks : CCursorThread::Hooks {
  std::atomic<int> draws{0}, begins{0}, frames{0}, ends{0};
  std::atomic<bool> drewOnCaller{false};
  std::thread::id caller = std::this_thread::get_id();
  void ThreadDraw() override {
    if (std::this_thread::get_id() == caller) drewOnCaller = true;
    ++draws;
  }
  void BusyBegin() override { ++begins; }
  void BusyFrame() override { ++frames; }
  void BusyEnd() override { ++ends; }
};

// Real-time guard so a broken handshake fails instead of hanging the run
// (a hung call cannot be joined, so the run ends there).
template <class F>
bool FinishesWithin(F&& f, std::chrono::milliseconds limit = 5s) {
  auto fut = std::async(std::launch::async, std::forward<F>(f));
  if (fut.wait_for(limit) == std::future_status::ready) return true;
  std::fprintf(stderr, "cursor thread handshake hung\n");
  std::abort();
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

class CursorThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock); }
  void TearDown() override {
    thread.Stop();
    plat::SetClock(nullptr);
  }
  plat::VirtualClock clock;
  CountingHooks hooks;
  CCursorThread thread{&hooks};
};

TEST_F(CursorThreadTest, DrawRequestRunsOnTheThreadAndReturnsWhenDone) {
  ASSERT_EQ(thread.Start(), 1);
  for (int i = 1; i <= 3; ++i) {
    thread.RequestDraw();
    EXPECT_EQ(hooks.draws.load(), i);  // done before the call returned
  }
  EXPECT_FALSE(hooks.drewOnCaller.load());
  EXPECT_EQ(plat::NowMs(), 0);  // ordinary draws cost no time
}

TEST_F(CursorThreadTest, BusyModeRedrawsEvery40MsOfVirtualTimeAndLeavesOnAcknowledgement) {
  ASSERT_EQ(thread.Start(), 1);
  thread.SetBusy(true);
  thread.SetBusy(true);  // unchanged: no second start
  for (int k = 1; k <= 5; ++k) {
    // The thread has drawn frame k and now waits for the next 40 ms.
    ASSERT_TRUE(WaitFor([&] { return clock.NextWaiterDeadline() == k * 40 * plat::kNsPerMs; }));
    EXPECT_EQ(hooks.frames.load(), k);
    clock.AdvanceBy(39 * plat::kNsPerMs);
    EXPECT_EQ(hooks.frames.load(), k);
    clock.AdvanceBy(1 * plat::kNsPerMs);
  }
  ASSERT_TRUE(WaitFor([&] { return hooks.frames.load() == 6; }));
  EXPECT_EQ(hooks.begins.load(), 1);
  EXPECT_EQ(hooks.ends.load(), 0);
  thread.SetBusy(false);
  // The acknowledgement came after the thread's busy epilogue.
  EXPECT_EQ(hooks.ends.load(), 1);
  EXPECT_FALSE(thread.Busy());
  // Ordinary drawing works again afterwards.
  thread.RequestDraw();
  EXPECT_EQ(hooks.draws.load(), 1);
}

TEST_F(CursorThreadTest, StopEndsTheThreadInEveryMode) {
  // Idle.
  ASSERT_EQ(thread.Start(), 1);
  EXPECT_TRUE(FinishesWithin([&] { thread.Stop(); }));
  EXPECT_FALSE(thread.Running());
  // Busy: the busy loop also listens for quit and runs its epilogue.
  ASSERT_EQ(thread.Start(), 1);
  thread.SetBusy(true);
  ASSERT_TRUE(WaitFor([&] { return hooks.frames.load() >= 1; }));
  EXPECT_TRUE(FinishesWithin([&] { thread.Stop(); }));
  EXPECT_FALSE(thread.Running());
  EXPECT_EQ(hooks.ends.load(), 1);
  // Leaving busy mode after the thread ended only clears the flag.
  EXPECT_TRUE(FinishesWithin([&] { thread.SetBusy(false); }));
  EXPECT_FALSE(thread.Busy());
}

TEST_F(CursorThreadTest, WithoutAThreadNothingWaits) {
  // Never started: draws happen on the caller, busy mode is a flag.
  EXPECT_TRUE(FinishesWithin([&] {
    thread.SetBusy(true);
    thread.SetBusy(false);
    thread.RequestDraw();
  }));
  EXPECT_EQ(hooks.draws.load(), 1);
  EXPECT_EQ(hooks.begins.load(), 0);
  // Stopped again: the same.
  ASSERT_EQ(thread.Start(), 1);
  thread.Stop();
  EXPECT_TRUE(FinishesWithin([&] { thread.RequestDraw(); }));
  EXPECT_EQ(hooks.draws.load(), 2);
}

TEST_F(CursorThreadTest, SecondStartKeepsTheRunningThread) {
  ASSERT_EQ(thread.Start(), 1);
  EXPECT_EQ(thread.Start(), 1);
  thread.RequestDraw();
  EXPECT_EQ(hooks.draws.load(), 1);
  EXPECT_FALSE(hooks.drewOnCaller.load());
  thread.Stop();
  EXPECT_FALSE(thread.Running());
}

}  // namespace
