/*
 * Checks how a sprite animation moves through its frames, on a virtual clock so that no test has
 * to wait. The fixture installs its clock in the platform layer, and Run moves that clock one
 * frame period at a time and lets Draw take the step. The tests attach a strip of small frames,
 * set the mode and its options and start play last, since play from a stop rewinds to the first
 * frame of the chosen sequence. The random and blink tests call StepFrame directly, which keeps
 * the wall second, and with it the seed, under their control.
 */
#include "engine/CAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

class AnimationTest : public ::testing::Test {
 protected:
  // The platform is handed a plain pointer to this fixture's clock, so TearDown takes it back
  // before the clock is destroyed.
  void SetUp() override { plat::SetClock(&clock); }
  void TearDown() override { plat::SetClock(nullptr); }

  // Frames lie side by side in one row: a count of 4 gives a sheet 32 pixels wide and 8 high.
  fixtures::Sheet MakeStrip(uint32_t count) {
    return fixtures::MakeFrameSheet(8 * count, 8, fixtures::StripRows(count, 8, 8), fixtures::StripFrames(count, 8, 8));
  }
  // The frame on screen at the start and after each of `steps` frame periods
  // (drawn without a display: the step happens inside Draw all the same).
  std::vector<int32_t> Run(CAnimation& a, int steps) {
    std::vector<int32_t> shown{static_cast<int32_t>(a.frame)};
    // Whole division plus 1 ms is never shorter than the rounded frame period: 334 ms against 333
    // at 3 fps, 143 against 143 at 7 fps. The frame rate is the divisor, so it must not be 0 here.
    const int64_t period = (1000 / a.frameRate + 1) * plat::kNsPerMs;
    for (int i = 0; i < steps; ++i) {
      clock.AdvanceBy(period);
      a.Draw(nullptr);
      shown.push_back(static_cast<int32_t>(a.frame));
    }
    return shown;
  }
  plat::VirtualClock clock;
};

// One row of the sequence table. mode is 0 for all frames, 1 for the range first..last and 2 for
// list; a playCount of 0 repeats without end. expected begins with the frame shown before any
// step, so n entries take n - 1 steps.
struct SequenceCase {
  const char* name;
  int32_t mode;
  uint32_t frames;
  int32_t pingPong, backward;
  int32_t first, last;
  std::vector<int32_t> list;
  uint32_t playCount;
  std::vector<int32_t> expected;
  int32_t finishedAtEnd;
};

// Rows that finish repeat their last frame in expected, to check that it holds after the end. A
// ping-pong pass runs there and back: three frames played once give 1, 2, 3, 2, 1 and stay on 1,
// while a plain pass stays on 3.
TEST_F(AnimationTest, ModesStepThroughTheirFramesAndStopAfterTheirPasses) {
  const SequenceCase cases[] = {
      {"all frames wrap", 0, 4, 0, 0, 1, 1, {}, 0, {1, 2, 3, 4, 1, 2, 3}, 0},
      {"all frames ping-pong", 0, 4, 1, 0, 1, 1, {}, 0, {1, 2, 3, 4, 3, 2, 1, 2}, 0},
      {"all frames backward", 0, 4, 0, 1, 1, 1, {}, 0, {4, 3, 2, 1, 4, 3}, 0},
      {"once forward stops on the last frame", 0, 3, 0, 0, 1, 1, {}, 1, {1, 2, 3, 3, 3}, 1},
      {"twice", 0, 2, 0, 0, 1, 1, {}, 2, {1, 2, 1, 2, 2}, 1},
      {"ping-pong once moves on to the start frame", 0, 3, 1, 0, 1, 1, {}, 1, {1, 2, 3, 2, 1, 1}, 1},
      {"range wraps", 1, 6, 0, 0, 2, 4, {}, 0, {2, 3, 4, 2, 3}, 0},
      {"range ping-pong", 1, 6, 1, 0, 2, 5, {}, 0, {2, 3, 4, 5, 4, 3, 2, 3}, 0},
      {"range backward once", 1, 6, 0, 1, 2, 4, {}, 1, {4, 3, 2, 2, 2}, 1},
      {"list wraps", 2, 6, 0, 0, 1, 1, {5, 1, 3}, 0, {5, 1, 3, 5, 1}, 0},
      {"list backward", 2, 6, 0, 1, 1, 1, {5, 1, 3}, 0, {3, 1, 5, 3}, 0},
      {"list ping-pong", 2, 6, 1, 0, 1, 1, {5, 1, 3}, 0, {5, 1, 3, 1, 5, 1}, 0},
      {"list ping-pong counts its passes", 2, 6, 1, 0, 1, 1, {5, 1, 3}, 1, {5, 1, 3, 1, 5, 5}, 1},
      {"list entries below 1 count as frame 1", 2, 6, 0, 0, 1, 1, {0, 2}, 0, {1, 2, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = MakeStrip(c.frames);
    CAnimation a;
    fixtures::AttachSheet(a, sheet);
    a.SetMode(c.mode);
    a.SetPingPong(c.pingPong);
    a.SetReverse(c.backward);
    a.SetRange(c.first, c.last);
    a.frameList = c.list;
    a.SetPlayCount(c.playCount);
    a.SetPlayState(ANIM_PLAYING);
    EXPECT_EQ(a.finished, 0);
    EXPECT_EQ(Run(a, static_cast<int>(c.expected.size()) - 1), c.expected);
    EXPECT_EQ(a.finished, c.finishedAtEnd);
    EXPECT_EQ(a.GetPlayState(), c.finishedAtEnd ? ANIM_STOPPED : ANIM_PLAYING);
  }
}

// What counts is the length of the sequence, not of the sheet: range 3..3 of six frames is over as
// soon as it starts, with no clock step needed.
TEST_F(AnimationTest, SequencesWithNothingToPlayReportFinishedAtOnce) {
  struct Case {
    const char* name;
    int32_t mode;
    uint32_t frames;
    int32_t first, last;
    std::vector<int32_t> list;
    bool starts;
  };
  const Case cases[] = {
      {"one frame", 0, 1, 1, 1, {}, false},       {"random of one", 3, 1, 1, 1, {}, false},
      {"range 3..3", 1, 6, 3, 3, {}, false},      {"list of one", 2, 6, 1, 1, {4}, false},
      {"blink on one frame plays", 4, 1, 1, 1, {}, true}, {"two frames play", 0, 2, 1, 1, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = MakeStrip(c.frames);
    CAnimation a;
    fixtures::AttachSheet(a, sheet);
    a.SetMode(c.mode);
    a.SetRange(c.first, c.last);
    a.frameList = c.list;
    a.SetPlayState(ANIM_PLAYING);
    EXPECT_EQ(a.finished, c.starts ? 0 : 1);
    EXPECT_EQ(a.GetPlayState(), c.starts ? ANIM_PLAYING : ANIM_STOPPED);
  }
  CAnimation bare;  // no sheet at all
  // Blink may run on a single frame, as the table shows, but not on none.
  bare.SetMode(ANIM_MODE_BLINK);
  bare.SetPlayState(ANIM_PLAYING);
  EXPECT_EQ(bare.finished, 1);
}

// The period is 1000 / fps rounded to whole milliseconds: 1000 / 7 = 142.86 gives 143. The timer
// holds seconds, hence the factor 0.001.
TEST_F(AnimationTest, FramePeriodIsRoundedAndARateOfZeroNeverSteps) {
  for (auto [fps, ms] : {std::pair{3, 333}, {7, 143}, {10, 100}, {8, 125}}) {
    CAnimation a;
    a.SetFrameRate(static_cast<uint8_t>(fps));
    a.RestartFrameTimer();
    EXPECT_FLOAT_EQ(a.frameTimer.duration, ms * 0.001f) << fps;
  }
  auto sheet = MakeStrip(3);
  CAnimation a;
  fixtures::AttachSheet(a, sheet);
  a.SetFrameRate(0);
  a.SetPlayState(ANIM_PLAYING);
  // Ten seconds is at least ten periods at any rate from 1 fps up. The clock is moved by hand
  // because Run divides by the frame rate.
  clock.AdvanceBy(10000 * plat::kNsPerMs);
  a.Draw(nullptr);
  EXPECT_EQ(a.frame, 1u);
}

TEST_F(AnimationTest, PauseHoldsTheFrameAndPlayContinuesWithoutRewinding) {
  auto sheet = MakeStrip(5);
  CAnimation a;
  fixtures::AttachSheet(a, sheet);
  a.SetPlayState(ANIM_PLAYING);
  Run(a, 2);
  ASSERT_EQ(a.frame, 3u);
  a.SetPlayState(ANIM_PAUSED);
  EXPECT_EQ(Run(a, 3), (std::vector<int32_t>{3, 3, 3, 3}));
  a.SetPlayState(ANIM_PLAYING);
  // The three periods spent paused are not made up: the first one after resuming shows 4, the next
  // 5.
  EXPECT_EQ(Run(a, 2), (std::vector<int32_t>{3, 4, 5}));
  // From stopped, play rewinds.
  a.SetPlayState(ANIM_STOPPED);
  a.SetPlayState(ANIM_PLAYING);
  EXPECT_EQ(a.frame, 1u);
}

TEST_F(AnimationTest, FrameWatchClearsWhenItsFrameIsOnScreen) {
  auto sheet = MakeStrip(6);
  struct Case {
    const char* name;
    int32_t kind, frame, backward, steps;
  };
  // Backward range 2..5 starts on 5; its last frame is 2, reached after 3 steps.
  const Case cases[] = {{"given frame", WATCH_FRAME, 4, 1, 1}, {"last of a backward range", WATCH_LAST, 0, 1, 3},
                        {"first frame after a wrap", WATCH_FIRST, 0, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAnimation a;
    fixtures::AttachSheet(a, sheet);
    a.SetMode(ANIM_MODE_RANGE);
    a.SetRange(2, 5);
    a.SetReverse(c.backward);
    a.SetPlayState(ANIM_PLAYING);
    Run(a, 0);
    if (c.kind == WATCH_FIRST) Run(a, 1);  // leave the first frame before arming
    // Armed only after play has begun, because SetPlayState can itself clear a watch. For the
    // first-frame case the animation now stands on 4, and three steps show 3, 2 and then 5 again.
    a.ArmFrameWatch(c.kind, c.frame);
    // Every step but the last must leave the watch armed, so clearing too early fails as well as
    // too late.
    for (int i = 0; i < c.steps - 1; ++i) {
      Run(a, 1);
      ASSERT_EQ(a.watchKind, c.kind) << "cleared early at step " << i;
    }
    Run(a, 1);
    EXPECT_EQ(a.watchKind, WATCH_NONE);
  }
  // A state change clears an armed watch.
  CAnimation a;
  a.ArmFrameWatch(WATCH_FRAME, 3);
  a.SetPlayState(ANIM_STOPPED);
  EXPECT_EQ(a.watchKind, WATCH_NONE);
}

TEST_F(AnimationTest, RandomModesRepeatWithinOneSecondAndLeaveTheSharedGeneratorAlone) {
  auto sheet = MakeStrip(8);
  CAnimation a, b;
  for (CAnimation* x : {&a, &b}) {
    fixtures::AttachSheet(*x, sheet);
    x->SetMode(ANIM_MODE_RANDOM);
    x->SetPlayState(ANIM_PLAYING);
  }
  // Seeded after play has started, so from here on only the two steps could disturb the shared
  // generator. Rand must still return the first number of seed 77 afterwards.
  plat::SeedRandom(77);
  const int expectedShared = plat::Random15(77).Next();
  a.StepFrame();
  b.StepFrame();
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_GE(a.frame, 1u);
  EXPECT_LE(a.frame, 8u);
  // The frame is round(r x 7) + 1 for the draw of a generator seeded with the second.
  plat::Random15 r(static_cast<uint32_t>(plat::WallSeconds()));
  // A draw runs from 0 to 32767, so r x 7 rounds to 0..7 and the frame is 1..8. A draw of 16384
  // gives 3.5001, rounded to 4, hence frame 5.
  EXPECT_EQ(a.frame, static_cast<uint32_t>(std::lround(r.Next() / 32767.0 * 7) + 1));
  EXPECT_EQ(plat::Rand(), expectedShared);
}

TEST_F(AnimationTest, BlinkDecidesEveryHalfRateAndReturnsToFrameOne) {
  auto sheet = MakeStrip(2);
  CAnimation a;
  fixtures::AttachSheet(a, sheet);
  a.SetMode(ANIM_MODE_BLINK);
  a.SetFrameRate(4);  // decide every 2nd step
  a.SetPlayState(ANIM_PLAYING);
  // Find a second in which the draw says blink (round(3r) == 0), then check
  // the counter: a decision every fps / 2 steps, and frame 2 always returns to 1.
  int tries = 0;
  for (; tries < 200; ++tries) {
    plat::Random15 r(static_cast<uint32_t>(plat::WallSeconds()));
    // True for draws up to 5461 (3 x 5461 / 32767 = 0.49998), about one in six, hence the search.
    if (std::lround(3.0 * r.Next() / 32767.0) == 0) break;
    // The first draw after seeding moves little from one second to the next.
    clock.AdvanceBy(997 * 1000 * plat::kNsPerMs);
  }
  ASSERT_LT(tries, 200);
  a.blinkCounter = 0;
  a.StepFrame();
  EXPECT_EQ(a.frame, 1u);  // counter 1 of 2
  a.StepFrame();
  EXPECT_EQ(a.frame, 2u);  // decision: blink
  a.StepFrame();
  EXPECT_EQ(a.frame, 2u);
  // The clock has not moved since the search, so the draw would still say blink. The return to 1
  // comes from standing on frame 2.
  a.StepFrame();
  EXPECT_EQ(a.frame, 1u);  // any other frame returns to 1
}

}  // namespace
