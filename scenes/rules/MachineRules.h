#pragma once
// The machine's rules apart from its threads: how much of the gauge the
// difficulty asks for, how the gauge looks as it fills, how high the weight
// flies on a launch, which height mark a flight sets off, and how many
// parts give the machine its power.
#include <array>
#include <cstdint>

namespace machine_rules {

constexpr int kMarks = 4;
constexpr int32_t kGaugeSegments = 48;
constexpr int32_t kGaugeFrameStep = 6;
constexpr int32_t kWeightX = 248, kWeightY = 993;
constexpr int32_t kAngleStep = 2;
constexpr int32_t kTickMs = 20;
// Degrees to radians, as the machine has always computed it.
constexpr double kDegrees = 3.1415926535 * 2 * (1.0 / 360);

// Weight positions that set off the marks, lowest first; the last is the top.
constexpr std::array<int32_t, kMarks> kMarkY = {876, 640, 403, 160};
// Flight height by the number of power parts (0-3).
constexpr std::array<int32_t, 4> kHeights = {117, 353, 590, 834};

// Segments needed for full power at difficulty 1-4 (clamped).
int32_t GaugeTarget(int32_t difficulty);
// The gauge animation's frame once segment `fill` is shown: it starts on
// frame 1 and moves on at every sixth segment, the first included.
int32_t GaugeFrameAfter(int32_t fill);
// Where the gauge of a launcher stands.
struct Point {
  int32_t x, y;
};
constexpr Point kStartItemGauge{313, 1032};
constexpr Point kBrickPrizeGauge{358, 1008};
Point SegmentAt(Point gauge, int32_t i);
Point TargetMarkAt(Point gauge, int32_t target);

// Flight height for the power parts (kept in 0-3).
int32_t Height(int32_t powerParts);
// Pixels a release before the target costs: none at or past it.
int32_t PowerLoss(int32_t height, int32_t fill, int32_t target);
// The weight's height above its rest at a flight angle.
int32_t FlightOffset(int32_t angle, int32_t height, int32_t loss);
// The highest point of a whole flight, as a weight y.
int32_t PeakY(int32_t height, int32_t loss);

// The mark a flight step sets off with the weight at y: the first of the
// marks, lowest first, that y has reached and that has not fired in this
// flight; -1 for none.
int MarkToFire(int32_t y, const std::array<bool, kMarks>& fired);

// Power: each of the two saved parts, and the brick prize's launcher while it
// is the fitted one (0-3).
int32_t PowerParts(bool hammerFitted, bool weightFitted, bool brickLauncherFitted);

}  // namespace machine_rules
