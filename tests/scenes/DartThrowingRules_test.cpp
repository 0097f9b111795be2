/*
 * Checks the dart game's rules one function at a time: how an offset on the board becomes a score
 * and a segment, how the marker sweeps, how difficulty sets the opponent's aim, and what is shown
 * or said after a throw. Offsets h and v count pixels from the board's top left corner, with the
 * centre at 69, 69 and v growing downwards. Scripted draws stand in for chance, so the order in
 * which a rule draws is part of what is tested. Only the sweep carries state from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scenes/rules/DartThrowingRules.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace darts;
using fixtures::ScriptedDraws;

// Each ring is 14 whole pixels wide and includes its outer edge: distance 28 scores 4, 29 scores
// 3, and beyond 70 nothing. Both throwers get the same score, but the segment depends on the
// thrower, so 15 right is 2 for the player and 6 for the opponent. The pairs at 26.6 and 27.9 and
// at 72.47 and 72.65 degrees enclose the angles where the segment changes.
TEST(DartThrowingRules, ScoreAndSegmentForBothThrowers) {
  struct Case {
    const char* what;
    uint32_t h, v;
    int32_t score, playerSegment, opponentSegment;
  } const cases[] = {
      {"the centre itself, no angle", 69, 69, 5, 1, 1},
      {"14 right: still the centre", 83, 69, 5, 1, 1},
      {"15 right: the first ring", 84, 69, 4, 2, 6},
      {"15 left", 54, 69, 4, 8, 2},
      {"28 right", 97, 69, 4, 2, 6},
      {"29 right", 98, 69, 3, 2, 6},
      {"70 right", 139, 69, 1, 2, 6},
      {"71 right: off the board", 140, 69, 0, 2, 6},
      {"overshoot to 144", 144, 69, 0, 2, 6},
      {"both overshot: rings beyond the fifth count as the fifth", 144, 144, 0, 5, 9},
      {"straight down: dx 0 is 90 degrees", 69, 99, 3, 7, 7},
      {"straight up", 69, 39, 3, 4, 8},
      {"right and up, 26.6 degrees", 89, 59, 4, 2, 6},
      {"right and up, 27.9 degrees", 86, 60, 4, 3, 3},
      {"right and down, 26.6 degrees", 89, 79, 4, 2, 6},
      {"right and down, 72.47 degrees", 75, 88, 4, 5, 9},
      {"right and down, 72.65 degrees", 74, 85, 4, 7, 7},
      {"left and up, 27.9 degrees", 52, 60, 4, 6, 5},
      {"left and down, 72.47 degrees", 63, 88, 4, 9, 4},
      {"left and down, 72.65 degrees", 64, 85, 4, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Hit p = Score(c.h, c.v, Thrower::kPlayer);
    const Hit o = Score(c.h, c.v, Thrower::kOpponent);
    EXPECT_EQ(p.score, c.score);
    EXPECT_EQ(o.score, c.score);  // whole pixels first: the ring comes out the same
    EXPECT_EQ(p.segment, c.playerSegment);
    EXPECT_EQ(o.segment, c.opponentSegment);
  }
  EXPECT_DOUBLE_EQ(AngleDegrees(0, 5), 90.0);
  EXPECT_NEAR(AngleDegrees(1, 1), 45.0, 1e-6);
  // Just either side of a ring's edge the truncated and the exact distance agree.
  EXPECT_EQ(Score(69 + 10, 69 + 11, Thrower::kPlayer).score, 5);  // 14.87
  EXPECT_EQ(Score(69 + 10, 69 + 11, Thrower::kOpponent).score, 5);
  EXPECT_EQ(Score(69 + 15, 69 + 1, Thrower::kOpponent).score, 4);  // 15.03
}

// With step 3 the offset reaches 141 on tick 47, stays there on tick 48, is back at 0 on tick 95
// and rests on tick 96, which makes 2 * 47 + 2 ticks.
TEST(DartThrowingRules, SweepsRestOneTickAtEachEndAndComeBackToZero) {
  struct Case {
    uint32_t step;
    uint32_t top;  // the first multiple of the step at or above 140
  } const cases[] = {{2, 140}, {3, 141}, {6, 144}, {7, 140}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Sweep s;
    std::vector<uint32_t> seen;
    // The size check keeps the starting position from counting as a finished sweep; the cap of
    // 1000 ends the loop if the offset never returns.
    for (int tick = 0; tick < 1000 && !(seen.size() > 2 && s.offset == 0 && s.rising); ++tick) {
      s.Tick(c.step);
      seen.push_back(s.offset);
    }
    uint32_t top = 0;
    for (uint32_t o : seen) {
      EXPECT_EQ(o % c.step, 0u);
      top = o > top ? o : top;
    }
    EXPECT_EQ(top, c.top);
    const size_t up = (c.top / c.step);  // ticks to the top
    // An ASSERT, because the lines below index up to 2 * up + 1 and would read past the end of a
    // shorter sweep.
    ASSERT_GE(seen.size(), 2 * up + 2);
    EXPECT_EQ(seen[up - 1], c.top);
    EXPECT_EQ(seen[up], c.top);  // the turning tick does not move
    EXPECT_EQ(seen[up + 1], c.top - c.step);
    EXPECT_EQ(seen[2 * up], 0u);
    EXPECT_EQ(seen[2 * up + 1], 0u);  // and rests at 0 while it turns back
    EXPECT_EQ(seen.size(), 2 * up + 2);
  }
}

// At every difficulty a low refresh rate makes the marker's step one larger.
TEST(DartThrowingRules, MarkerStepsByDifficultyAndRefreshRate) {
  struct Case {
    int difficulty;
    uint32_t spread, accuracy, step85, step60;
  } const cases[] = {{1, 0, 60, 1, 2}, {2, 1, 70, 2, 3}, {3, 2, 80, 3, 4}, {4, 2, 90, 6, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    const Level fast = LevelFor(c.difficulty, LowRefresh(85));
    const Level slow = LevelFor(c.difficulty, LowRefresh(60));
    EXPECT_EQ(fast.missSpread, c.spread);
    EXPECT_EQ(fast.accuracy, c.accuracy);
    EXPECT_EQ(fast.markerStep, c.step85);
    EXPECT_EQ(slow.markerStep, c.step60);
  }
  EXPECT_TRUE(LowRefresh(0));  // no rate reported: 60
  EXPECT_TRUE(LowRefresh(70));
  EXPECT_FALSE(LowRefresh(71));
  EXPECT_EQ(LevelFor(0, false).accuracy, 60u);  // out of range taken as the nearest
  EXPECT_EQ(LevelFor(9, false).accuracy, 90u);
}

// The first draw, modulo 100, is a good aim when below the accuracy; h then v each take one more
// draw, giving 49 to 91. Otherwise each axis takes two: odd for the low side or even for the high
// one, then the place within it. In the last case 32690 gives 90, a miss; 32767 is odd and 32767 %
// 15 is 7, so h is 28 + 7 = 35, and v is 91 + 7 = 98.
TEST(DartThrowingRules, OpponentAimFromItsDrawsInOrder) {
  struct Case {
    const char* what;
    int difficulty;
    std::vector<int32_t> draws;
    uint32_t h, v;
  } const cases[] = {
      {"well aimed at the accuracy itself", 1, {59, 0, 42}, 49, 91},
      {"easy miss: low then high, the whole width", 1, {60, 1, 42, 0, 42}, 42, 133},
      {"spread pulls the low miss in", 2, {70, 1, 0, 0, 0}, 14, 91},
      {"well aimed", 3, {79, 42, 0}, 91, 49},
      {"hardest miss stays near the board", 4, {90, 1, 14, 0, 14}, 42, 105},
      {"large draws wrap into the ranges", 4, {32690, 32767, 32767, 32766, 32767}, 35, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Level level = LevelFor(c.difficulty, false);
    ScriptedDraws draws(c.draws);
    const Aim aim = OpponentAim(draws, level.accuracy, level.missSpread);
    EXPECT_EQ(aim.h, c.h);
    EXPECT_EQ(aim.v, c.v);
    // Together these two checks fix the number of draws: three for a good aim, five for a miss.
    EXPECT_EQ(draws.Left(), 0u);
    EXPECT_EQ(draws.Overdrawn(), 0);
  }
  // Every miss lies in spread..42 or 91..133 - spread.
  for (int d = 1; d <= 4; ++d) {
    const Level level = LevelFor(d, false);
    const uint32_t spread = level.missSpread * 14;
    for (int32_t r = 0; r < 200; ++r) {
      // 99 misses at every level, as the best accuracy is 90. Since r and r + 1 differ in parity,
      // h and v land on opposite sides, and each axis visits both as r grows.
      ScriptedDraws draws{99, r, r * 37, r + 1, r * 11};
      const Aim aim = OpponentAim(draws, level.accuracy, level.missSpread);
      for (uint32_t o : {aim.h, aim.v}) {
        const bool low = o >= spread && o <= 42;
        const bool high = o >= 91 && o <= 133 - spread;
        EXPECT_TRUE(low || high) << d << " " << o;
      }
    }
  }
}

// The player's dart is drawn 27 pixels further left than the opponent's for the same hit.
TEST(DartThrowingRules, WhereDartsAndPopUpsGo) {
  EXPECT_EQ(DartSpot(69, 69, Thrower::kPlayer).x, 330 + 69 - 27);
  EXPECT_EQ(DartSpot(69, 69, Thrower::kPlayer).y, 72 + 69);
  EXPECT_EQ(DartSpot(69, 69, Thrower::kOpponent).x, 330 + 69);
  EXPECT_EQ(PopUpSpot(10, 20).x, 330 + 10 - 27);
  EXPECT_EQ(PopUpSpot(10, 20).y, 72 + 20 - 63);
  // Frames are one above the digit: the 7 of 47 is frame 8, the 4 is frame 5.
  EXPECT_EQ(UnitsFrame(47), 8);
  EXPECT_EQ(TensFrame(47), 5);
}

// The value rises by 10 a frame from frame 1 and is held between 0 and 100.
TEST(DartThrowingRules, PopUpFadesOutByFrame) {
  const int32_t alpha[][2] = {{0, 0}, {1, 0}, {2, 10}, {6, 50}, {10, 90}, {11, 100}, {12, 100}};
  for (const auto& a : alpha) EXPECT_EQ(PopUpAlpha(a[0]), a[1]) << a[0];
}

TEST(DartThrowingRules, CommentsAndCheers) {
  struct PlayerCase {
    int32_t score;
    std::vector<int32_t> draws;
    int32_t line;
    uint32_t pause;
  } const player[] = {
      {5, {}, 101, 700}, {0, {59}, 98, 700}, {0, {60}, 0, 300}, {1, {0}, 99, 700},
      {2, {0}, 99, 700}, {3, {0}, 583, 700}, {4, {159}, 583, 700}, {4, {99}, 0, 300},
  };
  for (const PlayerCase& c : player) {
    ScriptedDraws draws(c.draws);
    const AfterThrow after = AfterPlayerThrow(draws, c.score);
    EXPECT_EQ(after.line, c.line) << c.score;
    EXPECT_EQ(after.pauseMs, c.pause) << c.score;
    EXPECT_EQ(draws.Left(), 0u);
    EXPECT_EQ(draws.Overdrawn(), 0);
  }
  struct OpponentCase {
    int32_t score;
    int32_t draw;
    bool cheer;
    int32_t line;
  } const opponent[] = {{5, 59, true, 0}, {5, 60, false, 85}, {3, 59, false, 82}, {0, 60, false, 0}};
  // Here even a 5 takes a draw, which chooses between a cheer without a line and a line without a
  // cheer.
  for (const OpponentCase& c : opponent) {
    ScriptedDraws draws{c.draw};
    const AfterOpponent after = AfterOpponentThrow(draws, c.score);
    EXPECT_EQ(after.cheer, c.cheer) << c.score;
    EXPECT_EQ(after.line, c.line) << c.score;
    EXPECT_EQ(draws.Left(), 0u);
  }
}
