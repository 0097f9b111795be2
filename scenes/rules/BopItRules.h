#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "scenes/DrawSource.h"
#include "scenes/rules/Stage.h"

// The catching game without its scene: items thrown from the launcher in
// arcs, a paddle steered by the pointer, baskets marked with the level's
// pictures, return zones beside the launcher, reward pieces after each
// level, the free-play score and its blink, and the cheat words.
namespace bopit {

constexpr uint32_t kPaddle = 0x10C01;
constexpr uint32_t kPaddleRegion = 0xE0C0B;
constexpr uint32_t kStationPicture = 0x10C0D;  // + station
constexpr uint32_t kItem = 0x10C3C;            // + n, n = 1..items
constexpr uint32_t kProgress = 0x20C1E;        // + j, j = 0..29
constexpr uint32_t kReward = 0x20C01;          // + r
constexpr uint32_t kRewardSound = 0xD0C05;     // + r
constexpr uint32_t kRewardPiece = 0x10C36;     // + r
constexpr uint32_t kExtraPiece = 0x10C3B;
constexpr uint32_t kUnits = 0x20C06, kTens = 0x20C07;
constexpr uint32_t kPrize = 0x10C34;
constexpr uint32_t kSoundBounce = 0xD0C01, kSoundCaught = 0xD0C02, kSoundReturned = 0xD0C0B,
                   kSoundPieceThrown = 0xD0C0C, kSoundWrongBasket = 0xD0C0D;
constexpr uint32_t kTimerTick = 0xF0001, kTimerLaunch = 0xF0002, kTimerBlink = 0xF0003;
constexpr uint32_t kVarLevelsWon = 0x10C01;
constexpr uint32_t kItemData = 0x40C04;  // + 6 x level + kind
constexpr int32_t kLevels = 5;
constexpr int32_t kKinds = 6;
constexpr int32_t kCentreX = 360, kCentreY = 300;
constexpr int32_t kPaddleY = 391;
constexpr int32_t kLaunchHeight = 330, kLaunchSpan = 110;
constexpr int32_t kBounceHeight = 220, kBounceSpan = 80;
constexpr int32_t kRewardHeight = 330, kExtraHeight = 165, kRewardSpan = 150;
constexpr int32_t kApex = 90, kLowest = 218, kRewardEnd = 130, kSpanAngle = 174;
constexpr int32_t kLaunchBase = 400, kLaunchRange = 400;
constexpr int32_t kBlinkSteps = 9;
constexpr int32_t kBlinkShownMs = 500, kBlinkHiddenMs = 250;

struct Rect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool Holds(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool operator==(const Rect&) const = default;
};
struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct DifficultyRow {
  int32_t inFlightLimit = 1, stations = 2, storyItems = 6, pointerRange = 108;
};
DifficultyRow RowFor(int difficulty);

// Station i: baskets alternate sides, place k = i / 2 outwards.
bool LeftSide(int station);
Point BasketAt(int station);
Rect BasketRegion(int station);
Point PictureAt(int station);
Rect ReturnZone(int zone);  // 0, 1
Rect PaddleRegion(int32_t paddleX);
uint32_t BasketObject(int station);  // the left or right basket sprite of its place
Point ProgressAt(int j);
Point RewardAt(int r);

// Free play: items of level l (0-4), and the score that ends it.
int32_t FreeItems(int level);
int32_t FreeTotal(int level);
// 12 / items per level.
int32_t ProgressStep(int32_t itemsPerLevel);

// Half away from zero, as the arcs take it.
int32_t RoundHalfAway(double v);
// Where an arc stands at an angle.
Point ArcAt(Point origin, int32_t angle, int32_t span, int32_t height);
inline bool InContactWindow(int32_t angle) { return angle > kApex && angle < kLowest; }

// The paddle and where the pointer goes back to when it left the band.
struct PaddleMove {
  int32_t offset = 0;
  int32_t paddleX = kCentreX;
  std::optional<int32_t> pointerBackTo;
};
PaddleMove Steer(int32_t worldX, int32_t pointerRange);

struct FlightRecord {
  int32_t originX = 0, originY = 0;
  int32_t contactDx = 0, contactDy = 0;
  uint32_t sprite = 0;
  int32_t kind = 0;
  int32_t direction = 1;
  int32_t span = 0;
  int32_t angle = 0;
  int32_t height = 0;
};

// A level's pictures and the order of its items, as drawn.
struct LevelPlan {
  std::vector<int32_t> stationKinds;
  struct Item {
    int32_t n = 0;  // 1..items, built from the last down
    int32_t kind = 0;
    int32_t direction = 0;
  };
  std::vector<Item> items;
};
LevelPlan PlanLevel(int32_t stations, int32_t itemsPerLevel, DrawSource& draws);

// How a flight step ended.
enum class FlightEnd { kGoOn, kStoryFailed, kFreeFailed, kFreeLevelWon, kRewardEnd };

struct Game {
  bool storyMode = true;
  DifficultyRow row;
  int32_t itemsPerLevel = 6;
  int32_t halfRange = 54, lowBound = 306, highBound = 414;
  int32_t paddleX = kCentreX;
  int32_t paddleRegionX = kCentreX + 1;
  int32_t level = 0;
  int32_t finished = 0;
  int32_t playing = 0;
  int32_t phase = 0;
  int32_t startRequested = 0;
  int32_t levelBuilt = 0;
  int32_t itemsBuilt = 0, builtItemCount = 0;
  int32_t itemsDone = 0;
  int32_t progressStep = 2, progressFrame = 1, progressIndex = 0;
  int32_t unitsFrame = 1, tensFrame = 1;
  std::array<int32_t, 6> stationKinds{};
  std::vector<FlightRecord> inFlight;
  std::list<FlightRecord> queue;
  std::list<FlightRecord> backup;
  std::list<FlightRecord> flights;
  int32_t rewardCursor = 0;
  int32_t machinePending = 0;
  bool blinkOn = false;
  int32_t blinkCount = 0;

  // The visit's values (the scene's Start).
  void Configure(int difficulty, bool story, int32_t levelsWon, int32_t allWon);
  int32_t Score() const { return 10 * (tensFrame - 1) + (unitsFrame - 1); }
  void ShowDigits(Stage& stage) const;
  void SetDigitsTo(int32_t score);

  // The paddle follows the pointer's world x; the pointer goes back to a
  // bound it left.
  std::optional<int32_t> PaddleStep(int32_t worldX);
  void PaddlePlacement(Stage& stage);

  FlightEnd FlightStep(Stage& stage);
  // A launch as the timer makes it, from a copy of a record.
  void Launch(FlightRecord r, Stage& stage);
  // Waiting records get new directions (a restart of the level).
  void Redirect(DrawSource& draws);
  // Every in-flight sprite hidden, the list emptied.
  void ClearFlight(Stage& stage);
  // The level back to its start: queue from the backup, its progress
  // animations on their first frame.
  void ResetLevel(Stage& stage);
  void HideStations(Stage& stage) const;

  // Level set-up, first part: true when the game ends here (level 5).
  bool EndsAtSetUp();
  // The reward flight of a won level (dialogue nodes 540-544); false when
  // the flight list had nothing to throw.
  bool StartRewardFlight(int32_t node, Stage& stage);
  // The closing cycle: true when it moved on to the next reward.
  bool RewardCycleStep(Stage& stage, bool currentFinished);
  // One blink step when the blink timer ran out: true at the end.
  bool BlinkStep(Stage& stage);

  // Cheat words. Each begins with ClearPlay.
  void ClearPlay(Stage& stage);
  void StoryJump(int32_t toLevel, Stage& stage);   // zimpoqu (5), yarblicket (4)
  void StoryNext(Stage& stage);                    // hupskarov
  void FreeWin(Stage& stage);                      // zimpoqu: level set-up follows
  void FreeNearlyWin(Stage& stage);                // yarblicket
  // hupskarov, first part: the digits and nodes; true when line 551 is to
  // be waited for (below the last level).
  bool FreeNextFirst(Stage& stage);
  void FreeNextLevel();                            // then the level set-up

 private:
  void Catch(size_t index, Stage& stage, FlightEnd* end);
  FlightEnd Fail(bool fall, Stage& stage);
  void StoryLevelWon(Stage& stage);
};

}  // namespace bopit
