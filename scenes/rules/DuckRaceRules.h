#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/DataId.h"
#include "engine/ObjectId.h"
#include "scenes/DrawSource.h"

// The duck race without its scene: the stages by difficulty and how they
// follow each other, the free-play clock and its ramp, the cheat words, the
// course (racer, scrolling with its wrap, obstacle and scenery pools, spawns,
// recycling, collisions) and what a crash or the finish leaves behind. The
// rules move nothing themselves: they tell a CourseView what to place, show
// or hide, and ask it for frame widths and overlaps.
namespace duckrace {

constexpr int kObstacleKinds = 5;
constexpr int kSceneryKinds = 22;
constexpr int kPiecesPerKind = 3;
constexpr int kStageRows = 6;

constexpr ObjectId kRacer = 0x20401;
constexpr ObjectId kRacerLayer = 0x2040B;
constexpr ObjectId kRacerRegion = 0xE0405;
constexpr ObjectId kMark = 0x10403;
constexpr ObjectId kOwner = 0x100041;
constexpr ObjectId kOwnerMain = 0x20402;
constexpr ObjectId kBar = 0x10401;
constexpr ObjectId kMarker = 0x10402;
// Seconds units, seconds tens, minutes units, minutes tens.
constexpr ObjectId kDigits[4] = {0x20406, 0x20407, 0x20408, 0x20409};
constexpr ObjectId kSeparator = 0x10404;
constexpr ObjectId kClockBack = 0x10405;
// The engine's hero has no scene object of its own: the view takes this id
// for it (placed, shown with force, its visibility read).
constexpr ObjectId kHero = 0;

constexpr ObjectId kSceneryFirst = 0x10406;
constexpr DataId kSceneryData = 0x40401;  // + kind
constexpr ObjectId kObstacleFirst = 0x2040C;
constexpr DataId kObstacleData = 0x80407;  // + kind

constexpr int32_t kRegionWidth = 60;
constexpr int32_t kRegionHeight = 20;
constexpr int32_t kWrap = 1600;
constexpr int32_t kAhead = 800;       // pieces come in this far right of the view's left edge
constexpr int32_t kRacerReach = 700;  // the racer's farthest x from the view's left edge
constexpr int32_t kTop = 150, kBottom = 330;
constexpr int32_t kDeadZone = 10, kSteerBox = 50;
constexpr uint32_t kStageMs = 20000;
constexpr uint32_t kClearStretchMs = 3000;
constexpr int32_t kNever = 1000000;  // a spawn period that in effect never comes
constexpr uint32_t kClockMs = 1000;
constexpr int32_t kLastSecond = 599;
constexpr int32_t kFinishMargin = 100;

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// What the course runs with now: the speed in pixels a step, the scenery
// kinds that spawn and the two spawn periods.
struct Values {
  int32_t speed = 4;
  int32_t firstKind = 0;
  int32_t kindCount = 7;
  int32_t obstaclePeriod = 2000;
  int32_t sceneryPeriod = 300;
  bool operator==(const Values&) const = default;
};
using StageTable = std::array<Values, kStageRows>;

// The rows of stages 1-6 for difficulty 1-4 (others read as the nearest).
const StageTable& StageRows(int difficulty);
// The free-play obstacle period at the start of a run.
int32_t FreePlayObstaclePeriod(int difficulty);

// One obstacle or scenery piece: where it is on the course and what it is.
struct Entry {
  int32_t x = 0, y = 0;
  ObjectId id = 0;
  int32_t kind = 0;
  bool operator==(const Entry&) const = default;
};

// The course y of each scenery kind.
extern const std::array<int32_t, kSceneryKinds> kSceneryY;

// Everything the race keeps between messages and visits.
struct Race {
  // The course.
  int32_t stepPeriod = 15;
  int32_t scrollX = 0;
  Values now;
  int32_t racerX = 0, racerY = 250, racerStep = 4;
  bool right = false, left = false, down = false, up = false;
  // A pool hands out its last entry and takes returns at its end.
  std::array<std::vector<Entry>, kObstacleKinds> obstaclePools;
  std::array<std::vector<Entry>, kSceneryKinds> sceneryPools;
  // Oldest first.
  std::deque<Entry> obstacles, scenery;
  uint32_t sceneryCounter = 0, obstacleCounter = 0;

  // The flow. The tables start on difficulty 1's values, so a difficulty
  // that never arrives still gives a playable course.
  StageTable table = StageRows(1);
  int32_t freeObstaclePeriod = 2000, freeSceneryPeriod = 300, freeSpeed = 4;
  int32_t stage = 0;
  uint32_t stageMs = kStageMs;
  int32_t finishProgress = 0;
  bool approach = false, finished = false, running = false;
  int32_t seconds = 0;
  // Stored positions: the wrap moves where these objects are drawn, never
  // these values.
  Point mark{120, 140}, hero{100, 530}, group{500, 250}, bar{315, 10};
};

// What the rules see of the scene and do to it.
class CourseView {
 public:
  virtual ~CourseView() = default;
  virtual void Place(ObjectId id, int32_t x, int32_t y) = 0;
  virtual void Show(ObjectId id, bool visible, bool force) = 0;
  virtual bool Shown(ObjectId id) const = 0;
  virtual uint16_t Order(ObjectId id) const = 0;
  // Sets the draw order and asks for a re-sort.
  virtual void SetOrder(ObjectId id, uint16_t order) = 0;
  // The width of the object's current frame (0 without one).
  virtual int32_t FrameWidth(ObjectId id) const = 0;
  // The obstacle touches the racer's region, pixel by pixel.
  virtual bool TouchesRacer(ObjectId id) const = 0;
  // The game's pointer put on a world point.
  virtual void PointerTo(int32_t worldX, int32_t worldY) = 0;
  // The engine's camera scroll.
  virtual void Camera(int32_t x) = 0;
};

// ---- pools ---------------------------------------------------------------------

// One object of the pools, as the scene makes it.
struct Piece {
  bool obstacle = false;
  int32_t kind = 0;
  DataId data = 0;
  ObjectId id = 0;
  uint16_t order = 0;  // scenery only
};
// The draw order of the n-th scenery piece made (n from 1) of a kind.
uint16_t SceneryOrder(int32_t kind, uint32_t n);
// Empties pools and lists, then offers every piece in turn: 22 scenery
// kinds, then 5 obstacle kinds, three each, ids from the counters. `made`
// makes the object and answers whether it exists; only pieces with an
// object join a pool.
template <class Make>
void SetUpPools(Race& r, Make&& made);

// ---- entering --------------------------------------------------------------------

// The stage table and the free-play values for a difficulty; false (and
// nothing changed) outside 1-4.
bool FillTables(Race& r, int difficulty);
// A visit's start: the course and the stored positions reset, the objects
// placed, the tables filled, the stage taken from its variable and the
// course running with stage 1's values whatever the stage.
void EnterCourse(Race& r, int difficulty, int32_t stageVariable, CourseView& view);
// The overlays hidden: clock digits, separator and its ground, bar, marker.
void HideOverlays(CourseView& view);
// The marker on the bar for a stage (view x, y).
Point MarkerAt(const Race& r);
// A free-play run starts at once with its own values.
void StartFreePlay(Race& r);
void StartStoryRun(Race& r);

// ---- the course step ---------------------------------------------------------------

// Steering flags from the message's world point, the pointer pulled back
// into the box around the racer.
void InputTest(Race& r, int32_t wx, int32_t wy, CourseView& view);
void Recycle(Race& r, CourseView& view);
void ScrollStep(Race& r, bool story, CourseView& view);
void RacerStep(Race& r, CourseView& view);
// One whole step, in order: input, recycling, scroll, racer.
void CourseStep(Race& r, int32_t wx, int32_t wy, bool story, CourseView& view);
// During the finish approach, after a course step: true once the finish is
// reached.
bool FinishReached(Race& r);

void SpawnObstacle(Race& r, DrawSource& draws, CourseView& view);
void SpawnScenery(Race& r, DrawSource& draws, CourseView& view);
// The oldest live obstacle touching the racer (0: none).
ObjectId Collision(const Race& r, const CourseView& view);
void ClearCourse(Race& r, CourseView& view);

// ---- stages -------------------------------------------------------------------------

struct StageChange {
  bool changed = false;      // the stage counted up (its variable is written)
  uint32_t restartMs = 0;    // the stage timer restarted with this (0: not)
  bool approach = false;     // the finish approach began: the message ends
};
StageChange AdvanceStage(Race& r, CourseView& view);

// ---- free-play clock ----------------------------------------------------------------

// Digit frames: seconds units, seconds tens, minutes units, minutes tens
// (frame n shows digit n - 1).
std::array<uint32_t, 4> DigitFrames(int32_t seconds);
// The ramp for one value of the seconds (difficulty taken as 1-4).
void Ramp(Values& v, int32_t seconds, int difficulty);
// A clock tick: seconds + 1; true when the ten minutes are over (the ramp
// is then not applied).
bool ClockTick(Race& r, int difficulty);

// ---- cheat words --------------------------------------------------------------------

// Every word the race answers, in the order they are tried.
const std::vector<std::string>& CheatWords();
constexpr const char* kFasterWord = "f";
constexpr const char* kSlowerWord = "s";
struct CheatEffect {
  bool known = false;
  uint32_t restartStageMs = 0;  // the stage timer stopped and started with this (0: untouched)
};
CheatEffect ApplyCheat(Race& r, const std::string& word, bool story, int difficulty);

// ---- crash and finish ------------------------------------------------------------------

// The free-play line for the seconds survived (41-46).
int32_t CrashLine(int32_t seconds);
// After a story crash, with the screen faded out: the course cleared and the
// view put at rest, the run over, the bar and marker hidden.
void ClearAfterCrash(Race& r, CourseView& view);
// Stages 7-9 fall back to stage 6's values (speed kept) without the mark,
// owner and hero of the finish.
void FallBack(Race& r, CourseView& view);
// The rest view: the mark at stage 1, the owner and the hero by the view's
// left edge.
void PlaceAtRest(const Race& r, CourseView& view);
void Finish(Race& r);

// ---- template bodies ----------------------------------------------------------------

template <class Make>
void SetUpPools(Race& r, Make&& made) {
  r.scenery.clear();
  for (int32_t kind = 0; kind < kSceneryKinds; ++kind) {
    auto& pool = r.sceneryPools[static_cast<size_t>(kind)];
    pool.clear();
    for (int i = 0; i < kPiecesPerKind; ++i) {
      const uint32_t n = ++r.sceneryCounter;
      const Piece p{false, kind, kSceneryData + static_cast<DataId>(kind), kSceneryFirst + (n - 1), SceneryOrder(kind, n)};
      if (made(p)) pool.push_back(Entry{r.scrollX + kAhead, kSceneryY[static_cast<size_t>(kind)], p.id, kind});
    }
  }
  r.obstacles.clear();
  for (int32_t kind = 0; kind < kObstacleKinds; ++kind) {
    auto& pool = r.obstaclePools[static_cast<size_t>(kind)];
    pool.clear();
    for (int i = 0; i < kPiecesPerKind; ++i) {
      const uint32_t n = ++r.obstacleCounter;
      const Piece p{true, kind, kObstacleData + static_cast<DataId>(kind), kObstacleFirst + (n - 1), 0};
      if (made(p)) pool.push_back(Entry{r.scrollX + kAhead, 0, p.id, kind});
    }
  }
}

}  // namespace duckrace
