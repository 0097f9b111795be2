/*
 * Pure arithmetic for filling a gauge and launching a weight. PowerParts feeds Height, PowerLoss
 * lowers that height for an early release, and FlightOffset turns the two into a sine arc that
 * PeakY and MarkToFire are measured against. Screen y grows downward, so higher means smaller.
 */
#include "scenes/rules/MachineRules.h"

#include <algorithm>
#include <cmath>

namespace machine_rules {

int32_t GaugeTarget(int32_t difficulty) {
  static constexpr int32_t kTargets[4] = {34, 38, 42, 46};
  return kTargets[std::clamp(difficulty, 1, 4) - 1];
}

// Integer division: fills 0 to 5 give frame 2, and 6 gives frame 3.
int32_t GaugeFrameAfter(int32_t fill) { return 1 + fill / kGaugeFrameStep + 1; }

Point SegmentAt(Point gauge, int32_t i) { return {gauge.x + 2 * i + 1, gauge.y + 1}; }

Point TargetMarkAt(Point gauge, int32_t target) { return {gauge.x + 2 * target, gauge.y + 1}; }

int32_t Height(int32_t powerParts) { return kHeights[static_cast<size_t>(std::clamp(powerParts, 0, 3))]; }

int32_t PowerLoss(int32_t height, int32_t fill, int32_t target) {
  if (fill >= target) return 0;
  // Height 353 released at 30 of 34 loses 7 * 4 + 10 = 38 pixels.
  return (height / 50) * (target - fill) + 10;
}

int32_t FlightOffset(int32_t angle, int32_t height, int32_t loss) {
  return static_cast<int32_t>(std::lround(std::sin(angle * kDegrees) * (height - loss)));
}

int32_t PeakY(int32_t height, int32_t loss) {
  int32_t top = kWeightY;
  // Steps of 2 degrees include 90, so height 117 without loss peaks at 993 - 117 = 876, exactly
  // the first mark.
  for (int32_t angle = kAngleStep; angle <= 180; angle += kAngleStep)
    top = std::min(top, kWeightY - FlightOffset(angle, height, loss));
  return top;
}

int MarkToFire(int32_t y, const std::array<bool, kMarks>& fired) {
  // One mark per call; the caller must record it in fired, or the same index comes back.
  for (int i = 0; i < kMarks; ++i)
    if (y <= kMarkY[static_cast<size_t>(i)] && !fired[static_cast<size_t>(i)]) return i;
  return -1;
}

int32_t PowerParts(bool hammerFitted, bool weightFitted, bool brickLauncherFitted) {
  return (hammerFitted ? 1 : 0) + (weightFitted ? 1 : 0) + (brickLauncherFitted ? 1 : 0);
}

}  // namespace machine_rules
