#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <list>

#include "scenes/DrawSource.h"
#include "scenes/rules/Stage.h"

// The balloon game without its scene: walkers cross along a path high up,
// may stop at five points and jump; the figure below lets balloons go that
// carry a jumping walker back up. Levels, the path, the stop, jump, catch
// and float rules, balloon life, release and refill, step pacing, hardening,
// the score digits, the closing line and the story's level and prize.
namespace balloon {

// Objects the rules move.
constexpr uint32_t kHeldBalloon = 0x20B01;  // + 0..4
constexpr uint32_t kFigure = 0x10B01;       // + place 0..5
constexpr uint32_t kPrize = 0x10B07;
constexpr uint32_t kMeter = 0x20B0A;
constexpr uint32_t kLevelDisplay = 0x20B0B;
constexpr uint32_t kUnits = 0x20B0C, kTens = 0x20B0D, kHundreds = 0x20B0E;
constexpr uint32_t kMarker = 0x20B0F;
constexpr uint32_t kFirstBalloon = 0x20B10;
constexpr int kBalloons = 300;
constexpr uint32_t kFirstWalker = 0x20C3C;
constexpr int kWalkers = 20;
constexpr uint32_t kSoundGivenBack = 0xD0B01, kSoundPrizeDropped = 0xD0B02, kSoundCaught = 0xD0B04,
                   kSoundSplash = 0xD0B05, kSoundFirstJump = 0xD0B07, kSoundLetGo = 0xD0B0C;
constexpr uint32_t kTimerTick = 0xF0001, kTimerRelease = 0xF0002, kTimerRefill = 0xF0003, kTimerStartDelay = 0xF0004,
                   kTimerStepRepeat = 0xF0005;
constexpr uint32_t kVarLevel = 0x10B03;
constexpr int32_t kStepRepeatMs = 150;
constexpr int32_t kWaitTicks = 300;
constexpr int32_t kLastLevel = 6;
constexpr int32_t kStartX = 800, kStartY = 20;
constexpr int32_t kGround = 500;
constexpr int32_t kPrizeGround = 565;

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct StopPoint {
  int32_t x = 0;
  int32_t releaseY = 0;
  int32_t pathY = 0;
};
// Stop points 1-5 (0 gives stop 1).
const StopPoint& Stop(int point);
// The stop point at x, or 0.
int StopAt(int32_t x);
// Where held balloon k (0-4) hangs with the figure at place 0-5.
Point HeldBalloon(int place, int k);
// The path's change of height on reaching x: +1, -1 or 0.
int32_t PathStep(int32_t x);

// Columns of a level row.
struct Row {
  int32_t walkers = 0, releaseInterval = 0, stopChance = 0, jumpChance = 0, refillInterval = 0;
  bool operator==(const Row&) const = default;
};
struct LevelTable {
  std::array<Row, 7> rows{};  // levels 1-6 (index 0 unused)
  Row freePlay;
  int32_t waitingLimit = 0, fallingLimit = 0, fallSpeed = 0;
};
LevelTable TableFor(int difficulty);

// Score digits as frames (digit + 1): units, tens, hundreds.
std::array<int32_t, 3> Digits(int32_t score);
// The line a lost free-play game closes with (0 from 500 on).
int32_t ClosingLine(int32_t score);
// A level from a savegame, kept to the table.
int32_t ClampLevel(int32_t level);

enum class WalkerState { kNone, kWalking, kWaiting, kJumping, kFloating, kSplashing };

struct Walker {
  int32_t x = 0, y = 0;
  // walk, wait, jump, float, splash
  std::array<uint32_t, 5> ids{};
  WalkerState state = WalkerState::kNone;
  int32_t countdown = 0;
  uint32_t Walk() const { return ids[0]; }
  uint32_t Wait() const { return ids[1]; }
  uint32_t Jump() const { return ids[2]; }
  uint32_t Float() const { return ids[3]; }
  uint32_t Splash() const { return ids[4]; }
};
// Walker k's five animations: its walk one on a stride of 5, the others on
// a stride of 10 (they never collide).
std::array<uint32_t, 5> WalkerIds(int k);

struct Balloon {
  int32_t x = 0, y = 0;
  uint32_t id = 0;
  bool catchFlag = false;
};

// What a tick ended with.
enum class TickEnd { kGoOn, kFreePlayWon };

struct Game {
  bool storyMode = true;
  int32_t difficulty = 2;
  LevelTable table;
  int32_t level = 1;
  int32_t prizeX = 0, prizeY = 0;
  bool cheatsOn = true;
  bool moveArmed = false;
  bool releaseArmed = true;
  bool entered = false;
  std::deque<Walker> freeWalkers;
  std::list<Walker> walkers;
  int32_t score = 0;
  int32_t walkersToSend = 0;
  bool walkerRequested = false;
  int32_t walkSpeed = 1, floatSpeed = 1, fallSpeed = 2;
  int32_t falling = 0, waiting = 0;
  int32_t stopChance = 20, jumpChance = 50;
  int32_t releaseInterval = 0, refillInterval = 0;
  int32_t waitTicks = kWaitTicks;
  std::deque<Balloon> freeBalloons;
  std::list<Balloon> balloons;
  int32_t jumpIndex = 0;
  int32_t released = 0;
  bool refillDue = false;
  bool releaseRequested = false;
  int32_t moveCounter = 0;
  int32_t position = 5;
  bool stepLeft = false, stepRight = false;
  bool gameOver = false;
  bool running = false;
  bool inputIgnored = false;
  bool prizeFalling = false;

  // Empties both pools and lists and fills the pools afresh (every visit).
  void BuildPools();
  // The first event after Enter: the level table for the difficulty and
  // every game value; free play then takes its row (no timer started).
  void ResetValues(int32_t difficulty, bool story);
  // Level row L (1-6) or the free-play row (0) into the working values;
  // starts the release timer when asked.
  void TakeRow(int32_t level, Stage& stage, bool startTimer = true);
  void LoadRow(int32_t level, Stage& stage) { TakeRow(level, stage, true); }

  // One tick: move, placement, release, walker and new-walker steps.
  TickEnd Tick(Stage& stage, DrawSource& draws);
  void MoveStep(Stage& stage);
  void PlacementStep(Stage& stage);
  void ReleaseStep(Stage& stage);
  TickEnd WalkerStep(Stage& stage, DrawSource& draws);
  void NewWalkerStep(Stage& stage);
  // While the prize falls; true when the figure caught it.
  bool PrizeStep(Stage& stage);
  // The release timer ran out.
  void ReleaseTimerStep(Stage& stage);
  // The input of one message; true when the pointer goes back to the
  // middle of the view.
  bool InputStep(int32_t code, int32_t worldX, Stage& stage);

  // Every walker and balloon in the air back to its pool, hidden.
  void ClearField(Stage& stage);
  // The figure's five held balloons shown or hidden.
  void ShowHeld(Stage& stage, bool visible) const;
  void ShowDigits(Stage& stage) const;
  // The game gets harder (refill grows by `refillGrowth`).
  void Harden(int32_t refillGrowth);
  // Free play's second cheat word: near the end of a game.
  void NearlyWon(Stage& stage);
  // Next level of the story (cheat words): field cleared, level up.
  void StoryLevelUp(Stage& stage);

 private:
  void WalkerAcross(Stage& stage, Walker& w);
};

}  // namespace balloon
