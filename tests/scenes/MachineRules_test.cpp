/*
 * Checks the machine's arithmetic with plain calls and fixed tables, without running a scene. The
 * values chain together: difficulty gives the gauge target, fitted parts give the height, and a
 * fill short of the target gives a loss. Height, loss and angle then give the weight's offset from
 * its rest position, and the resulting y decides which mark fires. The Flight helper joins the
 * last two stages into a whole throw.
 */
#include "scenes/rules/MachineRules.h"

#include <gtest/gtest.h>

using namespace machine_rules;

namespace {

// The target is 30 + 4 x difficulty, so 3 gives 42. Difficulties outside 1 to 4 take the nearest
// end: 0 counts as 1 and 5 as 4.
TEST(MachineRules, GaugeTargetByDifficulty) {
  const int32_t expected[][2] = {{1, 34}, {2, 38}, {3, 42}, {4, 46}, {0, 34}, {5, 46}};
  for (const auto& row : expected) EXPECT_EQ(GaugeTarget(row[0]), row[1]) << "difficulty " << row[0];
}

// The frame is 2 + fill / 6 in whole numbers: 41 / 6 = 6 gives 8, while 42 / 6 = 7 gives 9.
TEST(MachineRules, GaugeFrameMovesOnAtEverySixthSegment) {
  const int32_t expected[][2] = {{0, 2}, {1, 2}, {5, 2}, {6, 3}, {11, 3}, {12, 4}, {41, 8}, {42, 9}, {47, 9}};
  for (const auto& row : expected) EXPECT_EQ(GaugeFrameAfter(row[0]), row[1]) << "fill " << row[0];
  // The launcher starts 10 - gauge frame: a full gauge from its first frame.
  EXPECT_EQ(10 - GaugeFrameAfter(kGaugeSegments - 1), 1);
}

TEST(MachineRules, GaugePartsStandAtTheirLaunchersPlace) {
  EXPECT_EQ(SegmentAt(kStartItemGauge, 0).x, 314);
  // Segments stand 2 pixels apart: 314 + 2 x 47 = 408. The target marks use the same spacing, 313
  // + 2 x 46 = 405.
  EXPECT_EQ(SegmentAt(kStartItemGauge, 47).x, 313 + 95);
  EXPECT_EQ(SegmentAt(kBrickPrizeGauge, 3).y, 1009);
  EXPECT_EQ(TargetMarkAt(kStartItemGauge, 46).x, 405);
  EXPECT_EQ(TargetMarkAt(kBrickPrizeGauge, 34).x, 358 + 68);
  EXPECT_EQ(TargetMarkAt(kBrickPrizeGauge, 34).y, 1009);
}

// Below the target the loss is (height / 50) x (target - fill) + 10, with the division in whole
// numbers: 834 / 50 = 16, and 16 x 6 + 10 = 106. At or beyond the target it is 0, so the flat 10
// must not be added there.
TEST(MachineRules, PowerLossForAnEarlyRelease) {
  struct Row {
    int32_t height, fill, target, loss;
  };
  const Row rows[] = {
      {834, 40, 46, 106}, {117, 0, 46, 102}, {834, 46, 46, 0}, {834, 48, 46, 0},
      {353, 37, 38, 17},  {590, 0, 34, 384}, {117, 33, 34, 12},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PowerLoss(r.height, r.fill, r.target), r.loss) << r.height << " " << r.fill << " " << r.target;
}

// Counts outside 0 to 3 are held to the table's ends, so 4 reads 834 and -1 reads 117.
TEST(MachineRules, HeightByPowerPartsStaysInTheTable) {
  const int32_t expected[][2] = {{0, 117}, {1, 353}, {2, 590}, {3, 834}, {4, 834}, {-1, 117}};
  for (const auto& row : expected) EXPECT_EQ(Height(row[0]), row[1]) << "parts " << row[0];
}

TEST(MachineRules, PeaksWithTheFactorAndRoundingHalfAwayFromZero) {
  const int32_t expected[][2] = {{117, 876}, {353, 640}, {590, 403}, {834, 159}};
  for (const auto& row : expected) EXPECT_EQ(PeakY(row[0], 0), row[1]) << "height " << row[0];
  // A flight is symmetric and ends at rest.
  EXPECT_EQ(FlightOffset(180, 834, 0), 0);
  EXPECT_EQ(FlightOffset(30, 834, 0), FlightOffset(150, 834, 0));
  EXPECT_EQ(FlightOffset(90, 834, 106), 728);
  // sin(30 degrees) x 117 = 58.5 (just under with the factor): 58.
  EXPECT_EQ(FlightOffset(30, 117, 0), 58);
  EXPECT_EQ(FlightOffset(30, 3, 0), 1) << "1.5 rounds away from zero";
  EXPECT_EQ(PeakY(834, 106), 993 - 728);
}

// A mark is reached when y is at or above its place on screen, so 876 fires mark 0 and 877 does
// not. When several are due, the lowest unfired one goes first and the others wait for later
// calls.
TEST(MachineRules, AtMostOneMarkFiresAndOnlyOnce) {
  using F = std::array<bool, kMarks>;
  struct Row {
    int32_t y;
    F fired;
    int mark;
  };
  const Row rows[] = {
      {993, {}, -1},
      {877, {}, -1},
      {876, {}, 0},
      {876, {true, false, false, false}, -1},
      {500, {}, 0},  // the lowest not fired first
      {500, {true, false, false, false}, 1},
      {403, {true, true, false, false}, 2},
      {161, {true, true, true, false}, -1},
      {160, {true, true, true, false}, 3},
      {159, {true, true, true, true}, -1},
      {159, {true, false, true, true}, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(MarkToFire(r.y, r.fired), r.mark) << "y " << r.y;
}

// A whole flight step by step as the machine does it: marks tested on the
// previous step's position, so the peak counts.
std::array<bool, kMarks> Flight(int32_t height, int32_t loss) {
  std::array<bool, kMarks> fired{};
  int32_t y = kWeightY;
  for (int32_t angle = kAngleStep; angle <= 180; angle += kAngleStep) {
    // Testing before moving means the first test sees the rest position and the final position is
    // never tested. Each step fires one mark at most, so a fast rise past two marks needs further
    // steps to catch up.
    const int mark = MarkToFire(y, fired);
    if (mark >= 0) fired[static_cast<size_t>(mark)] = true;
    y = kWeightY - FlightOffset(angle, height, loss);
  }
  return fired;
}

TEST(MachineRules, FlightsSetOffTheMarksTheyReach) {
  using F = std::array<bool, kMarks>;
  EXPECT_EQ(Flight(117, 0), (F{true, false, false, false}));
  EXPECT_EQ(Flight(353, 0), (F{true, true, false, false}));
  EXPECT_EQ(Flight(590, 0), (F{true, true, true, false}));
  EXPECT_EQ(Flight(834, 0), (F{true, true, true, true}));
  // The loss lowers the peak to 993 - (834 - 106) = 265, short of the last mark, which needs 160.
  EXPECT_EQ(Flight(834, 106), (F{true, true, true, false}));
  EXPECT_EQ(Flight(117, 102), (F{false, false, false, false}));
}

TEST(MachineRules, PowerPartsFollowWhatIsFittedHoweverOftenItIsFitted) {
  struct Row {
    bool hammer, weight, brick;
    int32_t parts;
  };
  const Row rows[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 1},
                      {false, false, true, 1},  {true, true, false, 2},  {true, true, true, 3}};
  for (const Row& r : rows) EXPECT_EQ(PowerParts(r.hammer, r.weight, r.brick), r.parts);
  // Both parts saved, part 1 fitted again, then the brick launcher, then the
  // start launcher: each fit recomputes, never counts up.
  bool hammer = true, weight = true, brick = false;
  int32_t parts = PowerParts(hammer, weight, brick);
  // The numbers 1, 2 and 4 select the flag to set. The parts run 2, 2, 3, 3, 3; adding one per fit
  // would have reached 7.
  for (int fit : {1, 1, 4, 2, 4}) {
    if (fit == 1) hammer = true;
    if (fit == 2) weight = true;
    if (fit == 4) brick = true;
    parts = PowerParts(hammer, weight, brick);
    EXPECT_LE(parts, 3);
  }
  EXPECT_EQ(parts, 3);
  EXPECT_EQ(Height(parts), 834);
  brick = false;  // the start launcher fitted after the brick one
  EXPECT_EQ(PowerParts(hammer, weight, brick), 2);
}

}  // namespace
