#pragma once
#include <cstdint>

#include "scenes/DrawSource.h"

// Dart throwing without its scene: the pace of the aiming markers by
// difficulty and refresh rate, their sweep, the score and board segment of
// an aimed point, the opponent's aim, the pop-up's fading and which comment
// (or cheer) follows a throw. Offsets are measured from the board's top left.
namespace darts {

constexpr int32_t kBoardLeft = 330;
constexpr int32_t kBoardTop = 72;
constexpr int32_t kVerticalMarkerX = 308;
constexpr int32_t kHorizontalMarkerY = 48;
constexpr uint32_t kRange = 140;       // both markers run 0..140
constexpr int32_t kCentre = 69;        // half the range less one, on both axes
constexpr int32_t kRingWidth = 14;
constexpr int32_t kRings = 5;          // also the darts of a leg
constexpr int32_t kDartsPerLeg = 5;
constexpr uint32_t kWinsNeeded = 5;
constexpr uint32_t kBaseDartOrder = 1000;
constexpr uint32_t kCheerChance = 60;
constexpr uint32_t kCommentChance = 60;
constexpr int32_t kLowRefreshBelow = 71;
constexpr int32_t kPlayerDartShift = -27;  // the player's dart and both pop-ups stand left of the point
constexpr int32_t kPopUpRise = -63;

struct Level {
  uint32_t missSpread;
  uint32_t accuracy;   // percent of the opponent's throws aimed well
  uint32_t markerStep;
};
// The difficulty's row (taken as 1..4); the markers move one pixel more per
// tick below 71 Hz.
Level LevelFor(int difficulty, bool lowRefresh);
// A rate below 1 counts as 60.
bool LowRefresh(int32_t refreshRate);

// One marker's sweep: it rests one tick at each end while it turns, so its
// offsets stay multiples of the step.
struct Sweep {
  uint32_t offset = 0;
  bool rising = true;
  void Tick(uint32_t step, uint32_t range = kRange);
};

enum class Thrower { kPlayer, kOpponent };

struct Hit {
  int32_t score = 0;    // 0-5
  int32_t segment = 1;  // 1 the centre, 2-9 the sectors
};
// The score and segment of the point at offsets (h, v).
Hit Score(uint32_t h, uint32_t v, Thrower who);
// The angle in degrees of a point dx, dy off the centre (both >= 0).
double AngleDegrees(int32_t dx, int32_t dy);

struct Aim {
  uint32_t h = 0;
  uint32_t v = 0;
};
// The opponent's aimed point: well aimed (49-91 on both axes) with the
// accuracy's chance, else each axis misses on its own, low or high.
Aim OpponentAim(DrawSource& draws, uint32_t accuracy, uint32_t missSpread);

// Where the darts and pop-ups go for a point at offsets (h, v).
struct Spot {
  int32_t x = 0;
  int32_t y = 0;
};
Spot DartSpot(uint32_t h, uint32_t v, Thrower who);
Spot PopUpSpot(uint32_t h, uint32_t v);

// The pop-up's blend level on a frame: opaque on the first, gone from the
// eleventh.
int32_t PopUpAlpha(int32_t frame);

// What follows the player's throw: a comment line or a short pause.
struct AfterThrow {
  int32_t line = 0;      // 0: no comment
  uint32_t pauseMs = 300;
};
AfterThrow AfterPlayerThrow(DrawSource& draws, int32_t score);

// What follows an opponent's dart that is not its last.
struct AfterOpponent {
  bool cheer = false;
  int32_t line = 0;  // a comment, 0 for none
};
AfterOpponent AfterOpponentThrow(DrawSource& draws, int32_t score);

// Digits and counters show value + 1 as their frame.
inline int32_t UnitsFrame(uint32_t total) { return static_cast<int32_t>(total % 10) + 1; }
inline int32_t TensFrame(uint32_t total) { return static_cast<int32_t>(total / 10) + 1; }

}  // namespace darts
