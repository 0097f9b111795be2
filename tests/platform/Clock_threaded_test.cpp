/*
 * Checks sleeping, events and random numbers, with real threads where waiting is involved. A test
 * installs a virtual clock, starts a thread that waits on it, and advances the time from the main
 * thread. It first polls NextWaiterDeadline until the thread is registered, since time advanced
 * earlier would not count towards the wait.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Random.h"

namespace {

TEST(VirtualClockThreaded, SleeperOnOtherThreadWakesWhenDriverAdvances) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  std::atomic<bool> woke{false};
  std::thread t([&] {
    plat::Sleep(40);
    woke = true;
  });
  while (clock.NextWaiterDeadline() == plat::kNoDeadline) std::this_thread::yield();
  EXPECT_EQ(clock.NextWaiterDeadline(), 40 * plat::kNsPerMs);
  clock.AdvanceBy(39 * plat::kNsPerMs);
  // One millisecond short of the deadline, the sleeper must still be waiting.
  EXPECT_FALSE(woke.load());
  clock.AdvanceBy(1 * plat::kNsPerMs);
  t.join();
  EXPECT_TRUE(woke.load());
  plat::SetClock(nullptr);
}

TEST(VirtualClockThreaded, SleepOnDriverAdvancesTime) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  // No other thread moves the clock here, so Sleep itself has to advance it.
  plat::Sleep(500);
  EXPECT_EQ(plat::NowMs(), 500);
  plat::SetClock(nullptr);
}

TEST(EventThreaded, AutoResetLatchesOnceAndWaitAnyTakesLowest) {
  plat::AutoResetEvent a, b;
  b.Set();
  a.Set();
  // Setting an event that is already set adds nothing, so the third wait below times out.
  a.Set();
  EXPECT_EQ(plat::WaitAny({&a, &b}, 0), 0);
  EXPECT_EQ(plat::WaitAny({&a, &b}, 0), 1);
  EXPECT_EQ(plat::WaitAny({&a, &b}, 0), plat::kWaitTimeout);
}

TEST(EventThreaded, TimedWaitFollowsTheVirtualClock) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  plat::AutoResetEvent e;
  // Starts at a value that neither outcome stores.
  std::atomic<int> result{-2};
  std::thread t([&] { result = e.Wait(100) ? 1 : 0; });
  while (clock.NextWaiterDeadline() == plat::kNoDeadline) std::this_thread::yield();
  clock.AdvanceBy(100 * plat::kNsPerMs);
  t.join();
  EXPECT_EQ(result.load(), 0);

  std::thread t2([&] { result = e.Wait(plat::kInfinite) ? 1 : 0; });
  // The set may come before or after the wait begins; the event stays set until a wait takes it,
  // so both orders end the same.
  e.Set();
  t2.join();
  EXPECT_EQ(result.load(), 1);
  plat::SetClock(nullptr);
}

TEST(RandomThreaded, FifteenBitSequenceIsReproducible) {
  plat::Random15 a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    int v = a.Next();
    ASSERT_EQ(v, b.Next());
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  plat::Random15 c(1);
  EXPECT_EQ(c.Next(), 41);  // the classic first draw after seeding with 1
}

}  // namespace
