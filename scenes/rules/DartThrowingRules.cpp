/*
 * Turns aiming offsets and random draws into the numbers a dart match runs on. LevelFor supplies
 * the step for Sweep::Tick and the two figures OpponentAim needs; the offsets from either go to
 * Score for points and segment, and to DartSpot and PopUpSpot for the place on screen, and the
 * score then picks the follow-up. Only Sweep keeps state between calls; the rest depends on its
 * arguments and the draws, so adding or reordering a draw changes all later results of the same
 * sequence.
 */
#include "scenes/rules/DartThrowingRules.h"

#include <cmath>

namespace darts {
namespace {

constexpr double kPi = 3.1415926535;
// Radians in one degree: dividing an arctangent by it gives degrees.
const double kDegreesFactor = kPi * 2 * (1.0 / 360);

// Segments by quadrant (1 right and up, 2 right and down, 3 left and up,
// 4 left and down) and angle class (below 27.5, below 72.5, steeper).
constexpr int32_t kPlayerSegments[4][3] = {{2, 3, 4}, {2, 5, 7}, {8, 6, 4}, {8, 9, 7}};
constexpr int32_t kOpponentSegments[4][3] = {{6, 3, 8}, {6, 9, 7}, {2, 5, 8}, {2, 4, 7}};

constexpr Level kLevels[4] = {{0, 60, 1}, {1, 70, 2}, {2, 80, 3}, {2, 90, 6}};

// The opponent's throw: t a tenth of the range, aimed well within
// [half + 3t, range - (half + 3t)].
constexpr uint32_t kTenth = kRange / 10;         // 14
constexpr uint32_t kHalfTenth = kTenth / 2;      // 7
constexpr uint32_t kLow = kHalfTenth + 3 * kTenth;  // 49
constexpr uint32_t kHigh = kRange - kLow;           // 91

uint32_t Draw(DrawSource& draws, uint32_t n) {
  return static_cast<uint32_t>(draws.Modulo(static_cast<int32_t>(n)));
}

// "r = rand() mod 100 + 1".
uint32_t Percent(DrawSource& draws) { return Draw(draws, 100) + 1; }

// One draw picks the side, a second the place: low gives spread..42, high gives 91..133 - spread.
// With a spread of 14 that is 14..42 or 91..119. The spread must stay at 42 or below, or the
// unsigned count handed to Draw wraps.
uint32_t MissOffset(DrawSource& draws, uint32_t range, uint32_t spread) {
  if (Draw(draws, 2) != 0) return Draw(draws, kLow - kHalfTenth - spread + 1) + spread;
  return Draw(draws, range - kHalfTenth - spread - kHigh + 1) + kHigh;
}

}  // namespace

Level LevelFor(int difficulty, bool lowRefresh) {
  const int d = difficulty < 1 ? 1 : (difficulty > 4 ? 4 : difficulty);
  Level level = kLevels[d - 1];
  if (lowRefresh) level.markerStep += 1;
  return level;
}

bool LowRefresh(int32_t refreshRate) {
  return (refreshRate < 1 ? 60 : refreshRate) < kLowRefreshBelow;
}

// The end is tested before the step is added, so a step that does not divide the range runs past
// it: 6 goes from 138 to 144, then turns.
void Sweep::Tick(uint32_t step, uint32_t range) {
  if (rising) {
    if (offset < range)
      offset += step;
    else
      rising = false;
  } else {
    if (offset > 0)
      offset = offset > step ? offset - step : 0;
    else
      rising = true;
  }
}

double AngleDegrees(int32_t dx, int32_t dy) {
  if (dx == 0) return 90.0;
  return std::atan(static_cast<double>(dy) / static_cast<double>(dx)) / kDegreesFactor;
}

Hit Score(uint32_t h, uint32_t v, Thrower who) {
  const int32_t hi = static_cast<int32_t>(h);
  const int32_t vi = static_cast<int32_t>(v);
  int quadrant;
  int32_t dx;
  int32_t dy;
  if (hi > kCentre) {
    dx = hi - kCentre;
    quadrant = 1;
  } else {
    dx = kCentre - hi;
    quadrant = 3;
  }
  // Offsets grow downwards, so a larger v is the lower half; exactly 69 counts as up, as it counts
  // as left above.
  if (vi > kCentre) {
    dy = vi - kCentre;
    quadrant += 1;
  } else {
    dy = kCentre - vi;
  }
  const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  int32_t ring;
  if (who == Thrower::kPlayer) {
    ring = static_cast<int32_t>((d - 1) / kRingWidth);
  } else {
    // Whole pixels first; signed, so a bull's-eye at 0 stays in the centre.
    ring = (static_cast<int32_t>(d) - 1) / kRingWidth;
  }
  // Far corners lie beyond the last ring and score 0. At (100, 69) the distance is 31, the ring 30
  // / 14 = 2 and the score 3.
  if (ring > kRings) ring = kRings;
  if (ring < 0) ring = 0;
  Hit hit;
  hit.score = kRings - ring;
  if (hit.score == kRings) return hit;  // the centre needs no angle
  const double a = AngleDegrees(dx, dy);
  const int angleClass = a < 27.5 ? 0 : (a < 72.5 ? 1 : 2);
  const auto& table = who == Thrower::kPlayer ? kPlayerSegments : kOpponentSegments;
  hit.segment = table[quadrant - 1][angleClass];
  return hit;
}

Aim OpponentAim(DrawSource& draws, uint32_t accuracy, uint32_t missSpread) {
  const uint32_t spread = missSpread * kTenth;
  Aim aim;
  // A good throw lies at most 22 from the centre on each axis, so it scores at least 3.
  if (Percent(draws) <= accuracy) {
    aim.h = Draw(draws, kHigh - kLow + 1) + kLow;
    aim.v = Draw(draws, kHigh - kLow + 1) + kLow;
    return aim;
  }
  aim.h = MissOffset(draws, kRange, spread);
  aim.v = MissOffset(draws, kRange, spread);
  return aim;
}

Spot DartSpot(uint32_t h, uint32_t v, Thrower who) {
  const int32_t shift = who == Thrower::kPlayer ? kPlayerDartShift : 0;
  return {kBoardLeft + static_cast<int32_t>(h) + shift, kBoardTop + static_cast<int32_t>(v)};
}

Spot PopUpSpot(uint32_t h, uint32_t v) {
  return {kBoardLeft + static_cast<int32_t>(h) + kPlayerDartShift,
          kBoardTop + static_cast<int32_t>(v) + kPopUpRise};
}

int32_t PopUpAlpha(int32_t frame) {
  // Frame 1 gives 0, frame 6 gives 50, frame 11 gives 100.
  const int32_t alpha = frame * 10 - 10;
  return alpha < 0 ? 0 : (alpha > 100 ? 100 : alpha);
}

AfterThrow AfterPlayerThrow(DrawSource& draws, int32_t score) {
  AfterThrow after;
  if (score == 5) {
    after.line = 101;
  } else {
    if (Percent(draws) > kCommentChance) return after;
    after.line = score == 0 ? 98 : (score <= 2 ? 99 : 583);
  }
  after.pauseMs = 700;
  return after;
}

AfterOpponent AfterOpponentThrow(DrawSource& draws, int32_t score) {
  AfterOpponent after;
  // Drawn before the score is looked at, so one draw is used whatever the score; AfterPlayerThrow
  // takes none for a 5.
  const uint32_t r = Percent(draws);
  if (score == 5) {
    if (r <= kCheerChance)
      after.cheer = true;
    else
      after.line = 85;
  } else if (r <= kCommentChance) {
    after.line = 82;
  }
  return after;
}

}  // namespace darts
