/*
 * Runs the duck race on a Race record and reports the visible results to a CourseView. CourseStep
 * reads the pointer, recycles pieces, scrolls and moves the racer, while the spawn functions move
 * pieces from the pools to the live lists and Recycle or ClearCourse brings them back. Story runs
 * change speed, kinds and periods through AdvanceStage, free play through ClockTick and Ramp; both
 * write to the same current values. EnterCourse has to come before a run, and the pools must be
 * filled before anything can spawn.
 */
#include "scenes/rules/DuckRaceRules.h"

#include <algorithm>

namespace duckrace {

namespace {

// Fields are speed, first scenery kind, kind count, obstacle period, scenery period. The kind
// ranges overlap from stage to stage: 0-6 in stages 1 and 2, 0-13 in 3, 7-20 in 4, 15-21 in 5 and
// 6. First kind plus count must not pass kSceneryKinds.
constexpr StageTable kRows[4] = {
    {{{4, 0, 7, 2000, 300}, {4, 0, 7, 1800, 300}, {4, 0, 14, 1800, 250}, {4, 7, 14, 1800, 300},
      {4, 15, 7, 1500, 200}, {4, 15, 7, 1500, 150}}},
    {{{4, 0, 7, 1200, 300}, {4, 0, 7, 1200, 300}, {4, 0, 14, 1200, 250}, {5, 7, 14, 1200, 300},
      {5, 15, 7, 1000, 200}, {5, 15, 7, 1000, 150}}},
    {{{4, 0, 7, 1000, 300}, {4, 0, 7, 1000, 300}, {4, 0, 14, 1000, 250}, {5, 7, 14, 1000, 250},
      {5, 15, 7, 900, 200}, {5, 15, 7, 800, 200}}},
    {{{4, 0, 7, 750, 300}, {5, 0, 7, 600, 200}, {6, 0, 14, 500, 200}, {7, 7, 14, 500, 150},
      {8, 15, 7, 450, 125}, {9, 15, 7, 420, 100}}},
};
constexpr int32_t kFreeObstaclePeriods[4] = {2000, 1200, 1000, 750};
constexpr int32_t kFreeSceneryPeriod = 300;
constexpr int32_t kFreeSpeed = 4;
constexpr int32_t kBarToMarker = 5;
constexpr int32_t kMarkerDrop = 10;

int Clamped(int difficulty) { return std::clamp(difficulty, 1, 4); }

// View-relative places of the clock's parts.
struct Overlay {
  ObjectId id;
  int32_t x, y;
};
constexpr Overlay kClock[] = {{kDigits[0], 427, 7}, {kDigits[1], 403, 7}, {kDigits[2], 372, 7},
                              {kDigits[3], 348, 7}, {kSeparator, 396, 25}, {kClockBack, 339, 0}};

// The kind's next piece out of its pool (false: none left).
bool Take(std::vector<Entry>& pool, Entry* out) {
  if (pool.empty()) return false;
  *out = pool.back();
  // The piece now belongs to the caller, which must put it on a live list; otherwise it never
  // returns to a pool.
  pool.pop_back();
  return true;
}

// The two pictures sit 15 left of and 45 above the racer's point, the collision region on it. All
// three move together, or hits would no longer match what is seen.
void PlaceRacer(const Race& r, CourseView& view) {
  view.Place(kRacer, r.racerX - 15, r.racerY - 45);
  view.Place(kRacerLayer, r.racerX - 15, r.racerY - 45);
  view.Place(kRacerRegion, r.racerX, r.racerY);
}

}  // namespace

const std::array<int32_t, kSceneryKinds> kSceneryY = {541, 490, 24, 47, 62,  384, 388, 55, 25, 0, 47,
                                                      81,  376, 537, 432, 409, 380, 300, 0,  0, 0, 0};

const StageTable& StageRows(int difficulty) { return kRows[Clamped(difficulty) - 1]; }

int32_t FreePlayObstaclePeriod(int difficulty) { return kFreeObstaclePeriods[Clamped(difficulty) - 1]; }

uint16_t SceneryOrder(int32_t kind, uint32_t n) {
  // The running number keeps pieces of one group apart: kind 2's first piece is the seventh made,
  // so it gets 307. Obstacles use 1135 to 1305, which lies between the 500 and 2000 groups.
  uint32_t base = 500;
  if (kind == 0 || kind == 1 || (kind >= 12 && kind <= 14) || (kind >= 18 && kind <= 20))
    base = 2000;
  else if (kind >= 2 && kind <= 6)
    base = 300;
  else if (kind == 16 || kind == 17)
    base = 3000;
  return static_cast<uint16_t>(base + n);
}

// ---- entering

bool FillTables(Race& r, int difficulty) {
  if (difficulty < 1 || difficulty > 4) return false;
  r.table = kRows[difficulty - 1];
  r.freeObstaclePeriod = kFreeObstaclePeriods[difficulty - 1];
  r.freeSceneryPeriod = kFreeSceneryPeriod;
  r.freeSpeed = kFreeSpeed;
  return true;
}

void EnterCourse(Race& r, int difficulty, int32_t stageVariable, CourseView& view) {
  r.scrollX = 0;
  r.racerX = 0;
  r.racerY = 250;
  r.racerStep = 4;
  r.right = r.left = r.down = r.up = false;
  // SetUpPools derives object ids from these counters, so they restart here to give the same ids
  // on each visit.
  r.sceneryCounter = r.obstacleCounter = 0;
  // Stage 8 adds the scroll to the stored mark, hero and group, so a visit has to put back their
  // base values.
  r.mark = {120, 140};
  r.hero = {100, 530};
  r.group = {500, 250};
  r.bar = {315, 10};
  r.finishProgress = 0;
  r.approach = r.finished = r.running = false;
  view.Place(kOwner, r.group.x, r.group.y);
  view.Place(kMark, r.mark.x, r.mark.y);
  view.Place(kHero, r.hero.x, r.hero.y);
  PlaceRacer(r, view);

  // A difficulty outside 1-4 leaves the tables as they were, so the row read below is still a
  // usable one.
  FillTables(r, difficulty);
  r.stageMs = kStageMs;
  r.stage = stageVariable;
  r.now = r.table[0];
}

void HideOverlays(CourseView& view) {
  for (const Overlay& o : kClock) view.Show(o.id, false, false);
  view.Show(kBar, false, false);
  view.Show(kMarker, false, false);
}

Point MarkerAt(const Race& r) {
  // Stages 1 to 6 move the marker by 0 to 150 in steps of 30, and later stages stay at 150. Stage
  // 3 gives 60, so x is the scroll plus 315 + 60 + 5.
  const int32_t m = r.stage < 7 ? 30 * r.stage - 30 : 150;
  return {r.scrollX + r.bar.x + m + kBarToMarker, r.bar.y + kMarkerDrop};
}

void StartFreePlay(Race& r) {
  r.running = true;
  r.now.obstaclePeriod = r.freeObstaclePeriod;
  r.now.sceneryPeriod = r.freeSceneryPeriod;
  r.now.firstKind = 0;
  r.now.kindCount = kSceneryKinds;
  r.now.speed = r.freeSpeed;
  r.seconds = 0;
}

void StartStoryRun(Race& r) {
  r.racerStep = 4;
  r.running = true;
}

// ---- the course step

void InputTest(Race& r, int32_t wx, int32_t wy, CourseView& view) {
  if (wy < r.racerY - kDeadZone)
    r.up = true;
  else if (wy > r.racerY + kDeadZone)
    r.down = true;
  if (wx < r.racerX - kDeadZone)
    r.left = true;
  else if (wx > r.racerX + kDeadZone)
    r.right = true;

  // The corrected y is kept for the second call, which would otherwise undo the first. With the
  // racer at (300, 200) and the pointer at (400, 120), the calls are (400, 150) and then (350,
  // 150).
  int32_t y = wy;
  if (wy < r.racerY - kSteerBox || wy > r.racerY + kSteerBox) {
    y = wy < r.racerY - kSteerBox ? r.racerY - kSteerBox : r.racerY + kSteerBox;
    view.PointerTo(wx, y);
  }
  if (wx < r.racerX - kSteerBox || wx > r.racerX + kSteerBox)
    view.PointerTo(wx < r.racerX - kSteerBox ? r.racerX - kSteerBox : r.racerX + kSteerBox, y);
}

void Recycle(Race& r, CourseView& view) {
  auto recycleOldest = [&](std::deque<Entry>& live, auto& pools) {
    // Pieces enter at the same distance ahead, so the front one is furthest left and the only one
    // tested. At most one obstacle and one scenery piece go back per step.
    if (live.empty()) return;
    // A copy, since pop_front below destroys the element in the list.
    const Entry e = live.front();
    if (e.x >= r.scrollX - view.FrameWidth(e.id)) return;
    view.Show(e.id, false, false);
    pools[static_cast<size_t>(e.kind)].push_back(e);
    live.pop_front();
  };
  recycleOldest(r.obstacles, r.obstaclePools);
  recycleOldest(r.scenery, r.sceneryPools);

  if (view.Shown(kHero) && r.hero.x < r.scrollX - 100) view.Show(kHero, false, true);
  if (view.Shown(kMark) && r.mark.x < r.scrollX - view.FrameWidth(kMark)) view.Show(kMark, false, false);
  if (view.Shown(kOwnerMain) && r.group.x < r.scrollX - view.FrameWidth(kOwnerMain)) view.Show(kOwner, false, false);
}

void ScrollStep(Race& r, bool story, CourseView& view) {
  // Scroll, racer and live pieces shift by the same 1600, so their distances in the view do not
  // change: scroll 1604 and racer 1900 become 4 and 300.
  if (r.scrollX > kWrap) {
    r.scrollX -= kWrap;
    r.racerX -= kWrap;
    for (auto* live : {&r.obstacles, &r.scenery})
      for (Entry& e : *live) {
        e.x -= kWrap;
        view.Place(e.id, e.x, e.y);
      }
    view.Place(kMark, r.mark.x - kWrap, r.mark.y);
    view.Place(kOwner, r.group.x - kWrap, r.group.y);
    view.Place(kHero, r.hero.x - kWrap, r.hero.y);
  }
  if (story) {
    view.Place(kBar, r.scrollX + r.bar.x, r.bar.y);
    const Point m = MarkerAt(r);
    view.Place(kMarker, m.x, m.y);
  } else {
    for (const Overlay& o : kClock) view.Place(o.id, r.scrollX + o.x, o.y);
  }
  // The camera gets the scroll the overlays were just placed with, before it advances; otherwise
  // they would trail by one step.
  view.Camera(r.scrollX);
  r.scrollX += r.now.speed;
}

void RacerStep(Race& r, CourseView& view) {
  if (r.up)
    r.racerY -= r.racerStep;
  else if (r.down)
    r.racerY += r.racerStep;
  // InputTest only sets flags, so without clearing them here and below the racer would go on
  // steering after the pointer comes to rest.
  r.up = r.down = false;
  if (r.left)
    r.racerX -= 2 * r.racerStep;
  else if (r.right)
    r.racerX += r.racerStep;
  r.left = r.right = false;
  // Matches the scroll, so an unsteered racer stands still in the view. With step 4, steering
  // right gains 4 on the view and left loses 8.
  r.racerX += r.now.speed;
  r.racerX = std::min(r.racerX, r.scrollX + kRacerReach);
  r.racerX = std::max(r.racerX, r.scrollX);
  r.racerY = std::min(r.racerY, kBottom);
  r.racerY = std::max(r.racerY, kTop);
  PlaceRacer(r, view);
}

void CourseStep(Race& r, int32_t wx, int32_t wy, bool story, CourseView& view) {
  // Input comes before the scroll because a wrap moves the racer but not wx; the other way round,
  // the two would be 1600 apart on that step.
  InputTest(r, wx, wy, view);
  Recycle(r, view);
  ScrollStep(r, story, view);
  RacerStep(r, view);
}

bool FinishReached(Race& r) {
  // Counts on from the scroll at stage 8 and is not wrapped, just like the stored mark. With a
  // scroll of 500 and the mark at 1420, the finish is reached once this passes 1320.
  r.finishProgress += r.now.speed;
  return r.finishProgress + kFinishMargin > r.mark.x;
}

void SpawnObstacle(Race& r, DrawSource& draws, CourseView& view) {
  int32_t k = draws.Modulo(kObstacleKinds);
  // A kind equal to one of the last two is shifted by 0 to 3, so repeats become rarer but remain
  // possible.
  const size_t recent = std::min<size_t>(2, r.obstacles.size());
  for (size_t i = 0; i < recent; ++i)
    if (k == r.obstacles[r.obstacles.size() - 1 - i].kind) k = (k + draws.Modulo(4)) % kObstacleKinds;
  int32_t y;
  if (k == 0)
    y = 150 + 100 * draws.Modulo(2);
  else if (k == 4)
    y = 135 + 85 * draws.Modulo(2);
  else
    y = 135 + 85 * draws.Modulo(3);
  Entry e;
  // Kind and height are already drawn here, so an empty pool costs the spawn but uses the same
  // draws.
  if (!Take(r.obstaclePools[static_cast<size_t>(k)], &e)) return;
  e.x = r.scrollX + kAhead;
  e.y = y;
  r.obstacles.push_back(e);
  const auto order = static_cast<uint16_t>(y + 1000);
  if (view.Order(e.id) != order) view.SetOrder(e.id, order);
  view.Place(e.id, e.x, e.y);
  view.Show(e.id, true, false);
}

void SpawnScenery(Race& r, DrawSource& draws, CourseView& view) {
  // A range without kinds spawns nothing (and takes no draw).
  if (r.now.kindCount < 1) return;
  const int32_t k = r.now.firstKind + draws.Modulo(r.now.kindCount);
  if (k < 0 || k >= kSceneryKinds) return;
  // A kind among the four newest pieces is dropped, not redrawn, so some spawn times pass without
  // new scenery.
  const size_t recent = std::min<size_t>(4, r.scenery.size());
  for (size_t i = 0; i < recent; ++i)
    if (r.scenery[r.scenery.size() - 1 - i].kind == k) return;
  Entry e;
  if (!Take(r.sceneryPools[static_cast<size_t>(k)], &e)) return;
  // Only x is set: y keeps the height of its kind, which SetUpPools stored in the entry.
  e.x = r.scrollX + kAhead;
  r.scenery.push_back(e);
  view.Place(e.id, e.x, e.y);
  view.Show(e.id, true, false);
}

ObjectId Collision(const Race& r, const CourseView& view) {
  for (const Entry& e : r.obstacles)
    if (view.TouchesRacer(e.id)) return e.id;
  return 0;
}

void ClearCourse(Race& r, CourseView& view) {
  r.racerX = 0;
  r.racerY = 250;
  r.scrollX = 0;
  for (auto* live : {&r.scenery, &r.obstacles}) {
    // Both lists have the same type, so the address tells which set of pools takes the pieces
    // back.
    const bool obstacles = live == &r.obstacles;
    for (const Entry& e : *live) {
      view.Show(e.id, false, false);
      if (obstacles)
        r.obstaclePools[static_cast<size_t>(e.kind)].push_back(e);
      else
        r.sceneryPools[static_cast<size_t>(e.kind)].push_back(e);
    }
    live->clear();
  }
}

// ---- stages

StageChange AdvanceStage(Race& r, CourseView& view) {
  StageChange c;
  ++r.stage;
  c.changed = true;
  // Stage n uses row n - 1. Stage 7 stops the spawns for three seconds but keeps stage 6's speed,
  // so the course empties before the finish appears; stage 8 asks for no timer restart.
  if (r.stage >= 2 && r.stage <= 6) {
    r.now = r.table[static_cast<size_t>(r.stage - 1)];
    c.restartMs = r.stageMs;
  } else if (r.stage == 7) {
    r.now.obstaclePeriod = kNever;
    r.now.sceneryPeriod = kNever;
    c.restartMs = kClearStretchMs;
  } else if (r.stage == 8) {
    // The finish objects are set one entry distance ahead: at scroll 500 the mark goes from 120 to
    // 1420.
    r.mark.x += r.scrollX + kAhead;
    view.Place(kMark, r.mark.x, r.mark.y);
    view.Show(kMark, true, false);
    r.hero.x += r.scrollX + kAhead;
    view.Place(kHero, r.hero.x, r.hero.y);
    view.Show(kHero, true, true);
    r.group.x += r.scrollX + kAhead;
    view.Place(kOwner, r.group.x, r.group.y);
    view.Show(kOwner, false, false);
    view.Show(kOwnerMain, true, false);
    r.finishProgress = r.scrollX;
    r.approach = true;
    c.approach = true;
  }
  return c;
}

// ---- free-play clock

std::array<uint32_t, 4> DigitFrames(int32_t seconds) {
  // 599 seconds reads 09:59 and gives frames 10, 6, 10, 1.
  return {static_cast<uint32_t>(seconds % 10 + 1), static_cast<uint32_t>(seconds / 10 % 6 + 1),
          static_cast<uint32_t>(seconds / 60 % 10 + 1), static_cast<uint32_t>(seconds / 600 % 6 + 1)};
}

void Ramp(Values& v, int32_t seconds, int difficulty) {
  const int d = Clamped(difficulty);
  // Integer division sets the pace: every 80, 40, 26 or 20 seconds for difficulty 1 to 4, and
  // speed every 240, 120, 80 or 60. Second 0 would match both tests, so ClockTick counts up first.
  // At difficulty 4 a full run takes the obstacle period from 750 to 460 and the speed from 4 to
  // 13.
  if (seconds % (80 / d) == 0) {
    if (v.obstaclePeriod > 10) v.obstaclePeriod -= 10;
    // Without a floor of its own the scenery period would go below zero on
    // a second jump ahead in time.
    if (v.obstaclePeriod > 10 && v.sceneryPeriod > 10) v.sceneryPeriod -= 10;
  }
  if (seconds % (240 / d) == 0) ++v.speed;
}

bool ClockTick(Race& r, int difficulty) {
  ++r.seconds;
  if (r.seconds > kLastSecond) return true;
  Ramp(r.now, r.seconds, difficulty);
  return false;
}

// ---- cheat words

const std::vector<std::string>& CheatWords() {
  // Each word here needs its branch in ApplyCheat, or it comes back as unknown.
  static const std::vector<std::string> words{"yarblicket", "zimpoqu",   "truvandexil", "jemblosic", "qj", "vk",
                                              "xz",         "jq",        "claddroft",   "wibtal",    kFasterWord,
                                              kSlowerWord};
  return words;
}

CheatEffect ApplyCheat(Race& r, const std::string& word, bool story, int difficulty) {
  CheatEffect c;
  c.known = true;
  Values& v = r.now;
  if (word == "yarblicket") {
    if (story) {
      r.stage = 5;
      c.restartStageMs = 100;
    } else {
      r.seconds = 0;
      // Replays the ramp up to 540 in tens, on top of the current values. At difficulty 1 that is
      // six period cuts (80 to 480) and two speed steps (240 and 480).
      for (int i = 0; i < 54; ++i) {
        r.seconds += 10;
        Ramp(v, r.seconds, difficulty);
      }
    }
  } else if (word == "zimpoqu") {
    if (story) {
      // The short timer then lets AdvanceStage count on to stage 7.
      r.stage = 6;
      c.restartStageMs = 100;
    } else {
      // The next clock tick passes the last second and ends the run.
      r.seconds = kLastSecond;
    }
  } else if (word == "truvandexil") {
    v.obstaclePeriod = kNever;
  } else if (word == "jemblosic") {
    v.sceneryPeriod = kNever;
  } else if (word == "qj") {
    // Keeps the period above zero: 150 drops to 50, while 100 stays.
    if (v.obstaclePeriod > 100) v.obstaclePeriod -= 100;
  } else if (word == "vk") {
    v.obstaclePeriod += 100;
  } else if (word == "xz") {
    if (v.sceneryPeriod > 100) v.sceneryPeriod -= 100;
  } else if (word == "jq") {
    v.sceneryPeriod += 100;
  } else if (word == "claddroft") {
    // A million milliseconds in effect holds the current stage.
    if (story) c.restartStageMs = static_cast<uint32_t>(kNever);
  } else if (word == "wibtal") {
    if (story) c.restartStageMs = kStageMs;
  } else if (word == kFasterWord) {
    ++v.speed;
  } else if (word == kSlowerWord) {
    if (v.speed > 4) --v.speed;
  } else {
    c.known = false;
  }
  return c;
}

// ---- crash and finish

int32_t CrashLine(int32_t seconds) {
  if (seconds < 30) return 41;
  if (seconds < 60) return 42;
  if (seconds < 120) return 43;
  if (seconds < 180) return 44;
  if (seconds < 360) return 45;
  return 46;
}

void ClearAfterCrash(Race& r, CourseView& view) {
  ClearCourse(r, view);
  // With the scroll at 0 this sends the camera to the start, and the racer is placed there next.
  // It also moves the bar and marker, so they are hidden afterwards.
  ScrollStep(r, true, view);
  RacerStep(r, view);
  r.running = false;
  view.Show(kBar, false, false);
  view.Show(kMarker, false, false);
}

void FallBack(Race& r, CourseView& view) {
  if (r.stage < 7 || r.stage > 9) return;
  view.Show(kMark, false, false);
  view.Show(kOwner, false, false);
  view.Show(kHero, false, true);
  const Values& six = r.table[5];
  r.now.firstKind = six.firstKind;
  r.now.kindCount = six.kindCount;
  r.now.obstaclePeriod = six.obstaclePeriod;
  r.now.sceneryPeriod = six.sceneryPeriod;
  // The next AdvanceStage then gives 7, so the clear stretch and the finish are run again.
  r.stage = 6;
  r.approach = false;
  r.finishProgress = 0;
}

void PlaceAtRest(const Race& r, CourseView& view) {
  if (r.stage == 1) {
    view.Place(kMark, r.mark.x, r.mark.y);
    view.Show(kMark, true, false);
  }
  view.Place(kOwner, r.scrollX + r.group.x, r.group.y);
  view.Show(kOwner, false, false);
  view.Show(kOwnerMain, true, false);
  view.Place(kHero, r.scrollX + 100, r.hero.y);
  view.Show(kHero, true, true);
}

// The course functions test neither flag, so the caller must stop stepping and spawning itself.
void Finish(Race& r) {
  r.running = false;
  r.finished = true;
}

}  // namespace duckrace
