/*
 * Tests a polled timer against a virtual clock, plus the block ownership and sort order of a plain
 * data object. The timer tests move the clock by hand between Start and IsExpired, so nothing
 * waits in real time. IsExpired is more than a query: the poll that reports expiry also stops the
 * timer and resets its elapsed time.
 */
#include "engine/CTimer.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock); }
  // Uninstalls the clock while the member still exists; otherwise the platform layer would be left
  // pointing into a destroyed fixture.
  void TearDown() override { plat::SetClock(nullptr); }
  plat::VirtualClock clock;
};

TEST_F(TimerTest, ExpiresOnceAtItsDuration) {
  CTimer t;
  ASSERT_EQ(t.Start(100), 1);
  clock.AdvanceBy(99 * plat::kNsPerMs);
  EXPECT_EQ(t.GetElapsedMs(), 99);
  EXPECT_EQ(t.IsExpired(), 0);
  // The duration is a 32-bit float: 0.1f lies a nanosecond or two above 0.1 s.
  clock.AdvanceBy(1 * plat::kNsPerMs + 2);
  EXPECT_EQ(t.IsExpired(), 1);
  EXPECT_EQ(t.IsExpired(), 0);
  EXPECT_EQ(t.GetElapsedMs(), 0);
  EXPECT_EQ(t.running, 0);
}

TEST_F(TimerTest, RunningTimerIsNotRestarted) {
  CTimer t;
  ASSERT_EQ(t.Start(50), 1);
  int64_t start = t.startCount;
  clock.AdvanceBy(10 * plat::kNsPerMs);
  EXPECT_EQ(t.Start(500), 0);
  EXPECT_EQ(t.startCount, start);
  // 10 + 41 = 51 ms is past the first duration of 50 but far from 500, so expiry here proves that
  // the refused Start changed nothing.
  clock.AdvanceBy(41 * plat::kNsPerMs);
  EXPECT_EQ(t.IsExpired(), 1);
}

TEST_F(TimerTest, ZeroDurationExpiresAtNextPoll) {
  CTimer t;
  t.Start(0);
  EXPECT_EQ(t.IsExpired(), 1);
}

TEST_F(TimerTest, StartRandomWithRangeOneIsExact) {
  CTimer t;
  t.StartRandom(250, 1);
  EXPECT_FLOAT_EQ(t.duration, 0.25f);
}

TEST_F(TimerTest, StartRandomWithRangeBelowOneIsTheBase) {
  for (int32_t range : {0, -1, -400}) {
    CTimer t;
    t.StartRandom(400, range);
    EXPECT_FLOAT_EQ(t.duration, 0.4f) << range;
  }
}

TEST_F(TimerTest, StartRandomDrawsTheSameWithinOneSecond) {
  CTimer a, b;
  a.StartRandom(100, 1000);
  b.StartRandom(100, 1000);
  EXPECT_EQ(a.duration, b.duration);
  EXPECT_GE(a.duration, 0.1f);
  EXPECT_LE(a.duration, 1.1f);
}

TEST(ObjectTest, SetDataFreesOnlyOwnedBlocks) {
  static uint8_t borrowed[4] = {1, 2, 3, 4};
  CObject o;
  o.SetData(borrowed, 4, 0);
  uint8_t* owned = CObject::AllocBlock(16);
  o.SetData(owned, 16, 1);  // the borrowed block is left alone
  EXPECT_EQ(borrowed[0], 1);
  EXPECT_EQ(o.changed, 1);
  o.SetData(nullptr, 0, 0);  // frees the owned block (ASan checks)
  EXPECT_EQ(o.data, nullptr);
  EXPECT_EQ(o.size, 0u);
}

TEST(ObjectTest, OrderIsUnsigned16Bit) {
  CObject box, hero, low;
  // Read as signed 16-bit values, 0xFFFE would be -2 and 0x8000 would be -32768, and both would
  // sort below 100.
  box.SetOrder(0xFFFE);
  hero.SetOrder(0x8000);
  low.SetOrder(100);
  EXPECT_GT(box.order, hero.order);
  EXPECT_GT(hero.order, low.order);
}

}  // namespace
