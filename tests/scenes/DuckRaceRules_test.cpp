/*
 * Drives a Race through the rules' free functions and compares both its fields and what reached a
 * recording view. Each test builds its own Race, either with pools and a course entry or from a
 * bare default, sets the few fields its case needs, makes the calls under test and reads the
 * results back from the race and the view's map of records. Spawning tests feed the random choices
 * from a scripted list, so the number and order of draws is part of what they check. Pools hand
 * out their last entry and live lists grow at the back, so a kind's first live piece has index 2.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scenes/rules/DuckRaceRules.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace duckrace;

namespace {

// The scene's objects as plain records: what the rules placed, showed and
// ordered, with the widths and overlaps a test gives them.
struct Thing {
  int32_t x = 0, y = 0;
  bool visible = true;
  bool forced = false;  // the last show or hide was forced
  uint16_t order = 0;
  // The same 56 that FrameWidth answers for an id without a record, so creating a record through
  // operator[] does not change the width the rules see. The recycling cases rely on it: with the
  // scroll at 1000 the limit is 1000 - 56 = 944.
  int32_t width = 56;
  bool touches = false;
};

// Records calls instead of drawing. The writing methods create a record on first use, while the
// const queries look an id up without creating one and answer with the same defaults a new Thing
// has. An id that no rule or test touched therefore stays absent from the map, which a test can
// check with count().
class FakeView : public CourseView {
 public:
  void Place(ObjectId id, int32_t x, int32_t y) override {
    things[id].x = x;
    things[id].y = y;
  }
  void Show(ObjectId id, bool visible, bool force) override {
    things[id].visible = visible;
    // Keeps only the latest call's flag, so an assertion on forced speaks of the last Show for
    // that id.
    things[id].forced = force;
    // A container's visibility reaches its members.
    if (id == kOwner) things[kOwnerMain].visible = visible;
  }
  bool Shown(ObjectId id) const override {
    auto it = things.find(id);
    return it == things.end() ? true : it->second.visible;
  }
  uint16_t Order(ObjectId id) const override {
    auto it = things.find(id);
    return it == things.end() ? 0 : it->second.order;
  }
  void SetOrder(ObjectId id, uint16_t order) override {
    things[id].order = order;
    // Counts calls, not changes, so setting an order equal to the present one would still be
    // counted. That is how the spawn test notices a needless re-sort.
    ++resorts;
  }
  int32_t FrameWidth(ObjectId id) const override {
    auto it = things.find(id);
    return it == things.end() ? 56 : it->second.width;
  }
  bool TouchesRacer(ObjectId id) const override {
    auto it = things.find(id);
    return it != things.end() && it->second.touches;
  }
  void PointerTo(int32_t x, int32_t y) override { pointer.push_back({x, y}); }
  void Camera(int32_t x) override { camera = x; }

  std::map<ObjectId, Thing> things;
  int resorts = 0;
  // Kept in call order, because a pointer outside the box on both axes is corrected by two moves
  // and the input test compares the sequence.
  std::vector<Point> pointer;
  // Starts at a value no test expects, so a camera expected at 0 proves that Camera was called.
  int32_t camera = -1;
};

// A race with its pools set up, every piece made.
Race PooledRace() {
  Race r;
  SetUpPools(r, [](const Piece&) { return true; });
  return r;
}

// Pools are filled before the course is entered. The race comes back with stage 1's values
// whatever stage is asked for, so a test that needs another stage's row assigns r.now itself.
Race EnteredRace(int difficulty, int32_t stage, FakeView& view) {
  Race r = PooledRace();
  EnterCourse(r, difficulty, stage, view);
  return r;
}

// Each kind has three consecutive ids, i running from 0 to 2. ObstacleId(1, 2) is the first id
// plus 5, the piece that kind 1 gives out first.
ObjectId ObstacleId(int kind, int i) { return kObstacleFirst + static_cast<ObjectId>(3 * kind + i); }
ObjectId SceneryId(int kind, int i) { return kSceneryFirst + static_cast<ObjectId>(3 * kind + i); }

// Puts an obstacle of a kind on the course at x.
void Live(Race& r, int kind, int32_t x, int32_t y = 135) {
  auto& pool = r.obstaclePools[static_cast<size_t>(kind)];
  Entry e = pool.back();
  pool.pop_back();
  e.x = x;
  e.y = y;
  r.obstacles.push_back(e);
}
// Leaves y alone, since a scenery entry already carries its row from the pool set-up.
void LiveScenery(Race& r, int kind, int32_t x) {
  auto& pool = r.sceneryPools[static_cast<size_t>(kind)];
  Entry e = pool.back();
  pool.pop_back();
  e.x = x;
  r.scenery.push_back(e);
}

}  // namespace

TEST(DuckRaceRules, StageRowsFollowTheDifficultyAndOtherDifficultiesKeepTheTables) {
  struct Row {
    int d, stage;
    // In order: speed, first scenery kind, number of kinds from there, obstacle period, scenery
    // period. {4, 7, 14, 1800, 300} thus runs at speed 4 with scenery kinds 7 to 20.
    Values v;
  };
  const Row rows[] = {
      {1, 1, {4, 0, 7, 2000, 300}},  {1, 2, {4, 0, 7, 1800, 300}},  {1, 3, {4, 0, 14, 1800, 250}},
      {1, 4, {4, 7, 14, 1800, 300}}, {1, 5, {4, 15, 7, 1500, 200}}, {1, 6, {4, 15, 7, 1500, 150}},
      {2, 1, {4, 0, 7, 1200, 300}},  {2, 2, {4, 0, 7, 1200, 300}},  {2, 3, {4, 0, 14, 1200, 250}},
      {2, 4, {5, 7, 14, 1200, 300}}, {2, 5, {5, 15, 7, 1000, 200}}, {2, 6, {5, 15, 7, 1000, 150}},
      {3, 1, {4, 0, 7, 1000, 300}},  {3, 2, {4, 0, 7, 1000, 300}},  {3, 3, {4, 0, 14, 1000, 250}},
      {3, 4, {5, 7, 14, 1000, 250}}, {3, 5, {5, 15, 7, 900, 200}},  {3, 6, {5, 15, 7, 800, 200}},
      {4, 1, {4, 0, 7, 750, 300}},   {4, 2, {5, 0, 7, 600, 200}},   {4, 3, {6, 0, 14, 500, 200}},
      {4, 4, {7, 7, 14, 500, 150}},  {4, 5, {8, 15, 7, 450, 125}},  {4, 6, {9, 15, 7, 420, 100}},
  };
  for (const Row& row : rows) {
    Race r;
    ASSERT_TRUE(FillTables(r, row.d));
    EXPECT_EQ(r.table[static_cast<size_t>(row.stage - 1)], row.v) << "difficulty " << row.d << " stage " << row.stage;
  }
  const int32_t freePeriods[] = {2000, 1200, 1000, 750};
  for (int d = 1; d <= 4; ++d) {
    Race r;
    FillTables(r, d);
    EXPECT_EQ(r.freeObstaclePeriod, freePeriods[d - 1]);
    EXPECT_EQ(r.freeSceneryPeriod, 300);
    EXPECT_EQ(r.freeSpeed, 4);
  }
  // Outside 1-4 the tables stay as they were; a fresh race holds difficulty
  // 1's, so nothing is ever 0.
  for (int d : {0, 5, -1}) {
    Race r;
    // Loads difficulty 4 first, so that a rejected difficulty which still wrote something would
    // show as a change from these rows.
    FillTables(r, 4);
    EXPECT_FALSE(FillTables(r, d));
    EXPECT_EQ(r.table, StageRows(4)) << d;
    EXPECT_EQ(r.freeObstaclePeriod, 750);
    EXPECT_EQ(Race{}.table, StageRows(1));
  }
}

TEST(DuckRaceRules, EnterResetsTheCourseAndRunsOnStageOnesValuesUntilTheNextStage) {
  FakeView view;
  Race r = PooledRace();
  // Every field the entry has to reset is first given a value it must not keep, otherwise a
  // missing reset would pass on a fresh race's defaults.
  r.scrollX = 900;
  r.racerX = 1000;
  r.mark.x = 5000;
  r.running = r.finished = r.approach = true;
  r.finishProgress = 77;
  EnterCourse(r, 3, 4, view);
  EXPECT_EQ(r.stage, 4);
  EXPECT_EQ(r.now, StageRows(3)[0]) << "stage 1's row at stage 4";
  EXPECT_EQ(r.scrollX, 0);
  EXPECT_EQ((Point{r.racerX, r.racerY}), (Point{0, 250}));
  EXPECT_EQ(r.sceneryCounter, 0u);
  EXPECT_EQ(r.obstacleCounter, 0u);
  EXPECT_FALSE(r.running || r.finished || r.approach);
  EXPECT_EQ(r.finishProgress, 0);
  EXPECT_EQ(r.mark, (Point{120, 140}));
  EXPECT_EQ((Point{view.things[kOwner].x, view.things[kOwner].y}), (Point{500, 250}));
  EXPECT_EQ((Point{view.things[kMark].x, view.things[kMark].y}), (Point{120, 140}));
  EXPECT_EQ((Point{view.things[kHero].x, view.things[kHero].y}), (Point{100, 530}));
  EXPECT_EQ((Point{view.things[kRacer].x, view.things[kRacer].y}), (Point{-15, 205}));
  EXPECT_EQ((Point{view.things[kRacerRegion].x, view.things[kRacerRegion].y}), (Point{0, 250}));

  // The stage timer's next expiry leads to stage 5 and its row.
  const StageChange c = AdvanceStage(r, view);
  EXPECT_EQ(r.stage, 5);
  EXPECT_EQ(c.restartMs, kStageMs);
  EXPECT_EQ(r.now, StageRows(3)[4]);
}

// Starts at each stage from 0 to 9 and advances once. Expiries leading to stages 2 to 6 load a row
// and restart the timer; the one leading to 7 stops both spawn periods but keeps the speed and
// asks for 3000 ms; the one leading to 8 starts the approach with no further timer. Other steps
// only raise the stage number.
TEST(DuckRaceRules, EachStageAdvanceSetsItsValuesAndTimer) {
  struct Case {
    int32_t from;
    uint32_t restartMs;
    bool approach;
  };
  const Case cases[] = {{0, 0, false},      {1, kStageMs, false}, {2, kStageMs, false}, {3, kStageMs, false},
                        {4, kStageMs, false}, {5, kStageMs, false}, {6, 3000, false},     {7, 0, true},
                        {8, 0, false},      {9, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("from stage " + std::to_string(c.from));
    FakeView view;
    Race r = EnteredRace(2, c.from, view);
    // Stage 8 places its objects relative to this scroll: one view width of 800 ahead, so the
    // mark's 120 becomes 120 + 1000 + 800 = 1920.
    r.scrollX = 1000;
    const Values before = r.now;
    const StageChange s = AdvanceStage(r, view);
    EXPECT_TRUE(s.changed);
    EXPECT_EQ(r.stage, c.from + 1);
    EXPECT_EQ(s.restartMs, c.restartMs);
    EXPECT_EQ(s.approach, c.approach);
    const int32_t to = c.from + 1;
    if (to >= 2 && to <= 6) {
      EXPECT_EQ(r.now, StageRows(2)[static_cast<size_t>(to - 1)]);
    } else if (to == 7) {
      EXPECT_EQ(r.now.obstaclePeriod, kNever);
      EXPECT_EQ(r.now.sceneryPeriod, kNever);
      EXPECT_EQ(r.now.speed, before.speed);
    } else if (to == 8) {
      EXPECT_EQ(r.mark, (Point{120 + 1800, 140}));
      EXPECT_EQ(r.hero, (Point{100 + 1800, 530}));
      EXPECT_EQ(r.group, (Point{500 + 1800, 250}));
      EXPECT_EQ(view.things[kMark].x, 1920);
      EXPECT_TRUE(view.things[kMark].visible);
      EXPECT_EQ(view.things[kHero].x, 1900);
      EXPECT_TRUE(view.things[kHero].visible && view.things[kHero].forced);
      EXPECT_EQ(view.things[kOwner].x, 2300);
      EXPECT_FALSE(view.things[kOwner].visible);
      // The owner's hide also hid this member in the fake view, so it can only be visible here if
      // it was shown after that.
      EXPECT_TRUE(view.things[kOwnerMain].visible);
      // Progress begins at the scroll position of the moment, not at 0, so the finish can be
      // measured as a distance from here.
      EXPECT_EQ(r.finishProgress, 1000);
      EXPECT_TRUE(r.approach);
    } else {
      EXPECT_EQ(r.now, before) << "any other stage changes nothing";
      EXPECT_FALSE(r.approach);
    }
  }
}

// The distance must be strictly more than 820. At speed 4, 205 steps make exactly 820 and do not
// finish, and step 206 does with 824; at speed 5 it is 165 steps and at speed 9 it is 92. Starting
// at 1500 or 1580 makes the scroll wrap on the way, and the step count has to stay the same.
TEST(DuckRaceRules, TheFinishComesWhenTheCourseRanMoreThan820PixelsAfterStageEight) {
  const struct {
    int32_t speed;
    int32_t startScroll;
    int steps;
  } cases[] = {{4, 0, 206}, {5, 0, 165}, {9, 0, 92}, {4, 1500, 206}, {5, 1580, 165}};
  for (const auto& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed) + " from " + std::to_string(c.startScroll));
    FakeView view;
    Race r = EnteredRace(1, 7, view);
    r.scrollX = c.startScroll;
    r.racerX = c.startScroll + 100;
    r.now.speed = c.speed;
    ASSERT_TRUE(AdvanceStage(r, view).approach);
    int steps = 0;
    bool done = false;
    while (!done && steps < 1000) {
      // The pointer sits on the racer, inside the dead zone, so no steering flag is set and the
      // racer just keeps pace with the course.
      CourseStep(r, r.racerX, r.racerY, true, view);
      ++steps;
      done = FinishReached(r);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_GT(c.steps * c.speed, 820);
    EXPECT_LE((c.steps - 1) * c.speed, 820);
    // The mark stands about 100 pixels from the view's left edge, wrapped
    // or not.
    EXPECT_NEAR(view.things[kMark].x - view.camera, 100, c.speed);
    if (c.startScroll + 820 > kWrap) {
      EXPECT_LT(view.camera, kWrap) << "the course wrapped on the way";
    }
  }
}

TEST(DuckRaceRules, TheFreePlayRampDropsPeriodsAndRaisesTheSpeedWithFloors) {
  // Plays the clock one second at a time and notes the second of every change, which pins down
  // when the ramp acts and not just where it ends. Comparing against a copy taken before each tick
  // detects a change whatever its size.
  auto run = [](int d, int seconds) {
    Race r;
    FillTables(r, d);
    StartFreePlay(r);
    std::vector<int> obstacleDrops, sceneryDrops, speedUps;
    for (int s = 1; s <= seconds; ++s) {
      const Values before = r.now;
      ClockTick(r, d);
      if (r.now.obstaclePeriod < before.obstaclePeriod) obstacleDrops.push_back(s);
      if (r.now.sceneryPeriod < before.sceneryPeriod) sceneryDrops.push_back(s);
      if (r.now.speed > before.speed) speedUps.push_back(s);
    }
    return std::make_tuple(r, obstacleDrops, sceneryDrops, speedUps);
  };
  {
    // At difficulty 3 both periods lose 10 every 26 seconds and the speed gains 1 every 80, so 170
    // seconds give six drops and two rises.
    auto [r, obstacle, scenery, speed] = run(3, 170);
    EXPECT_EQ(obstacle, (std::vector<int>{26, 52, 78, 104, 130, 156}));
    EXPECT_EQ(scenery, obstacle);
    EXPECT_EQ(speed, (std::vector<int>{80, 160}));
    EXPECT_EQ(r.now.obstaclePeriod, 1000 - 60);
  }
  {
    // Difficulty 4 over the whole run: the last scenery drop at 580 takes
    // it from 20 to 10, the clock ends before the ramp at 600.
    auto [r, obstacle, scenery, speed] = run(4, 600);
    EXPECT_EQ(obstacle.size(), 29u);
    EXPECT_EQ(obstacle.back(), 580);
    EXPECT_EQ(r.now.obstaclePeriod, 750 - 290);
    EXPECT_EQ(r.now.sceneryPeriod, 10);
    EXPECT_EQ(speed.size(), 9u);
    EXPECT_EQ(r.now.speed, 13);
  }
  // The floors: neither period goes to 10 or below by the ramp.
  Values v{4, 0, 22, 20, 20};
  Ramp(v, 20, 4);
  // The obstacle period is lowered first and the scenery check looks at its new value. Here it
  // goes from 20 to 10, and that holds the scenery at 20 although it still had room to drop.
  EXPECT_EQ((std::pair{v.obstaclePeriod, v.sceneryPeriod}), (std::pair{10, 20})) << "the new obstacle period is 10";
  Ramp(v, 40, 4);
  EXPECT_EQ((std::pair{v.obstaclePeriod, v.sceneryPeriod}), (std::pair{10, 20}));
  Values w{4, 0, 22, 500, 10};
  Ramp(w, 20, 4);
  // The hold works in one direction only: scenery already at 10 stays, while the obstacle period
  // still goes from 500 to 490.
  EXPECT_EQ((std::pair{w.obstaclePeriod, w.sceneryPeriod}), (std::pair{490, 10}));
  // The difficulty is taken as 1-4.
  Values a{4, 0, 22, 500, 300}, b = a;
  Ramp(a, 80, 0);
  Ramp(b, 80, 1);
  EXPECT_EQ(a, b);
}

// The expected ends amount to 6, 13, 4 and 27 drops of 10 for difficulties 1 to 4, with 2, 4, 6
// and 9 speed rises. These are not the clock's own figures: at difficulty 3 a run of 170 ticks
// already makes six drops, so neither table can be derived from the other.
TEST(DuckRaceRules, FreePlayYarblicketAppliesTheRampFor540Seconds) {
  const struct {
    int d;
    int32_t obstacle, scenery, speed;
  } cases[] = {{1, 1940, 240, 6}, {2, 1070, 170, 8}, {3, 960, 260, 10}, {4, 480, 30, 13}};
  for (const auto& c : cases) {
    Race r;
    FillTables(r, c.d);
    StartFreePlay(r);
    const CheatEffect e = ApplyCheat(r, "yarblicket", false, c.d);
    EXPECT_TRUE(e.known);
    EXPECT_EQ(e.restartStageMs, 0u);
    EXPECT_EQ(r.seconds, 540);
    EXPECT_EQ(r.now.obstaclePeriod, c.obstacle) << c.d;
    EXPECT_EQ(r.now.sceneryPeriod, c.scenery) << c.d;
    EXPECT_EQ(r.now.speed, c.speed) << c.d;
    // A second use on difficulty 4 meets the scenery floor, never below 10.
    if (c.d == 4) {
      ApplyCheat(r, "yarblicket", false, c.d);
      // The second use starts from 480 and 30. The obstacle period takes all 27 drops again and
      // reaches 210, while the scenery goes to 20, then 10, and stays there.
      EXPECT_EQ(r.now.obstaclePeriod, 480 - 270);
      EXPECT_EQ(r.now.sceneryPeriod, 10);
    }
  }
}

// One row per word and mode. Each case begins from the same race, so any column that differs from
// stage 3, 100 seconds, 1800, 250, speed 4 and restart 0 is that word's whole effect. In a story a
// stage jump changes only the number and asks for a short timer; the values stay until the next
// advance loads a row.
TEST(DuckRaceRules, CheatWordsInBothModes) {
  struct Case {
    std::string word;
    bool story;
    int32_t stage, seconds, obstacle, scenery, speed;
    uint32_t restartMs;
  };
  // From stage 3 at difficulty 1 (periods 1800 / 250, speed 4), 100 seconds.
  const Case cases[] = {
      {"yarblicket", true, 5, 100, 1800, 250, 4, 100},
      {"zimpoqu", true, 6, 100, 1800, 250, 4, 100},
      {"zimpoqu", false, 3, 599, 1800, 250, 4, 0},
      {"truvandexil", true, 3, 100, kNever, 250, 4, 0},
      {"truvandexil", false, 3, 100, kNever, 250, 4, 0},
      {"jemblosic", true, 3, 100, 1800, kNever, 4, 0},
      {"jemblosic", false, 3, 100, 1800, kNever, 4, 0},
      {"qj", true, 3, 100, 1700, 250, 4, 0},
      {"vk", false, 3, 100, 1900, 250, 4, 0},
      {"xz", true, 3, 100, 1800, 150, 4, 0},
      {"jq", false, 3, 100, 1800, 350, 4, 0},
      {"claddroft", true, 3, 100, 1800, 250, 4, 1000000},
      {"claddroft", false, 3, 100, 1800, 250, 4, 0},
      {"wibtal", true, 3, 100, 1800, 250, 4, 20000},
      {"wibtal", false, 3, 100, 1800, 250, 4, 0},
      {kFasterWord, true, 3, 100, 1800, 250, 5, 0},
      {kSlowerWord, false, 3, 100, 1800, 250, 4, 0},  // not below 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + (c.story ? " story" : " free play"));
    FakeView view;
    Race r = EnteredRace(1, 3, view);
    // Needed because entering at stage 3 leaves stage 1's row in force, with periods 2000 and 300.
    r.now = StageRows(1)[2];
    r.seconds = 100;
    const CheatEffect e = ApplyCheat(r, c.word, c.story, 1);
    EXPECT_TRUE(e.known);
    EXPECT_EQ(r.stage, c.stage);
    EXPECT_EQ(r.seconds, c.seconds);
    EXPECT_EQ(r.now.obstaclePeriod, c.obstacle);
    EXPECT_EQ(r.now.sceneryPeriod, c.scenery);
    EXPECT_EQ(r.now.speed, c.speed);
    EXPECT_EQ(e.restartStageMs, c.restartMs);
  }
  // The bounds of the stepping words.
  Race r;
  // 150 is above 100, so one use lowers it to 50; at 50 the condition fails and the next use does
  // nothing. Testing for more than 100 before taking 100 away keeps the period above 0.
  r.now = Values{6, 0, 7, 150, 150};
  ApplyCheat(r, "qj", true, 1);
  ApplyCheat(r, "xz", true, 1);
  EXPECT_EQ((std::pair{r.now.obstaclePeriod, r.now.sceneryPeriod}), (std::pair{50, 50}));
  ApplyCheat(r, "qj", true, 1);
  ApplyCheat(r, "xz", true, 1);
  EXPECT_EQ((std::pair{r.now.obstaclePeriod, r.now.sceneryPeriod}), (std::pair{50, 50})) << "only above 100";
  // Three uses from speed 6: to 5, to 4, then no change.
  ApplyCheat(r, kSlowerWord, true, 1);
  ApplyCheat(r, kSlowerWord, true, 1);
  ApplyCheat(r, kSlowerWord, true, 1);
  EXPECT_EQ(r.now.speed, 4);
  EXPECT_FALSE(ApplyCheat(r, "nothing", true, 1).known);
  EXPECT_EQ(CheatWords().size(), 12u);
  EXPECT_NE(std::string(kFasterWord), kSlowerWord);
}

// Frames are the digit plus 1, ordered from the seconds' units up to the minutes' tens. 75 seconds
// is 01:15, giving 6, 2, 2, 1, and 600 is 10:00, giving 1, 1, 1, 2.
TEST(DuckRaceRules, ClockDigitsAndCrashLines) {
  const struct {
    int32_t seconds;
    std::array<uint32_t, 4> frames;
  } digits[] = {{0, {1, 1, 1, 1}},  {9, {10, 1, 1, 1}},  {59, {10, 6, 1, 1}},
                {75, {6, 2, 2, 1}}, {599, {10, 6, 10, 1}}, {600, {1, 1, 1, 2}}};
  for (const auto& d : digits) EXPECT_EQ(DigitFrames(d.seconds), d.frames) << d.seconds;

  // Pairs sit on both sides of each threshold: the line goes up by one at 30, 60, 120, 180 and 360
  // seconds, and the lower value of a pair still belongs to the line before.
  const std::pair<int32_t, int32_t> lines[] = {{29, 41},  {30, 42},  {59, 42},  {60, 43},  {119, 43}, {120, 44},
                                               {179, 44}, {180, 45}, {359, 45}, {360, 46}, {599, 46}, {0, 41}};
  for (const auto& [seconds, line] : lines) EXPECT_EQ(CrashLine(seconds), line) << seconds;

  // The tick that reaches 600 ends the run without the ramp.
  Race r;
  FillTables(r, 4);
  StartFreePlay(r);
  // 600 is a multiple of both the 20 second drop and the 60 second rise of difficulty 4, so a ramp
  // on this tick would be visible in r.now.
  r.seconds = 599;
  const Values before = r.now;
  EXPECT_TRUE(ClockTick(r, 4));
  EXPECT_EQ(r.seconds, 600);
  EXPECT_EQ(r.now, before);
  r.seconds = 598;
  EXPECT_FALSE(ClockTick(r, 4));
}

// Runs the three crash steps in the order the rest position depends on: clearing returns the live
// pieces to their pools, falling back settles the stage, and placing then decides by that stage
// whether the mark is shown. Stages 7 and 8 go back to 6 and lose the approach; earlier stages are
// kept with their values.
TEST(DuckRaceRules, AStoryCrashPutsTheViewAtRestAndFallsBackFromTheFinish) {
  const struct {
    int32_t stage;
    int32_t stageAfter;
    bool markShown;
  } cases[] = {{1, 1, true}, {4, 4, false}, {7, 6, false}, {8, 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    FakeView view;
    Race r = EnteredRace(4, c.stage, view);
    StartStoryRun(r);
    // Speed 8 differs from the 9 in stage 6's row at difficulty 4, so the result shows whether the
    // speed was kept or loaded.
    r.now = Values{8, 7, 14, 500, 150};
    r.scrollX = 1200;
    r.racerX = 1300;
    r.racerY = 160;
    Live(r, 2, 1500);
    LiveScenery(r, 5, 1400);
    if (c.stage == 8) {
      r.approach = true;
      r.finishProgress = 300;
    }
    // Hidden beforehand, because a record starts visible and the stage 1 case could otherwise pass
    // without the mark being shown.
    view.things[kMark].visible = false;
    ClearAfterCrash(r, view);
    FallBack(r, view);
    PlaceAtRest(r, view);

    EXPECT_FALSE(r.running);
    EXPECT_TRUE(r.obstacles.empty() && r.scenery.empty());
    EXPECT_EQ(r.obstaclePools[2].size(), 3u);
    EXPECT_EQ(r.sceneryPools[5].size(), 3u);
    EXPECT_FALSE(view.things[ObstacleId(2, 2)].visible);
    // One scroll step and one racer step from 0: both at the speed, the
    // camera at 0.
    EXPECT_EQ(view.camera, 0);
    EXPECT_EQ(r.scrollX, 8);
    EXPECT_EQ((Point{r.racerX, r.racerY}), (Point{8, 250}));
    EXPECT_FALSE(view.things[kBar].visible);
    EXPECT_FALSE(view.things[kMarker].visible);
    EXPECT_EQ(r.stage, c.stageAfter);
    EXPECT_FALSE(r.approach);
    if (c.stage >= 7) {
      EXPECT_EQ(r.now, (Values{8, 15, 7, 420, 100})) << "stage 6's row, the speed kept";
      EXPECT_EQ(r.finishProgress, 0);
    } else {
      EXPECT_EQ(r.now, (Values{8, 7, 14, 500, 150}));
    }
    EXPECT_EQ(view.things[kMark].visible, c.markShown);
    if (c.markShown) {
      EXPECT_EQ((Point{view.things[kMark].x, view.things[kMark].y}), (Point{120, 140}));
    }
    // The hero and the owner stand at their starting places plus the scroll of 8 left by the
    // single step: 100 + 8 and 500 + 8.
    EXPECT_EQ((Point{view.things[kHero].x, view.things[kHero].y}), (Point{108, 530}));
    EXPECT_TRUE(view.things[kHero].visible && view.things[kHero].forced);
    EXPECT_EQ((Point{view.things[kOwner].x, view.things[kOwner].y}), (Point{508, 250}));
    EXPECT_TRUE(view.things[kOwnerMain].visible);
  }
}

// Ten pixels of difference still count as no steering and eleven set a flag. The box reaches 50
// pixels from the racer on each axis, here x 250 to 350 and y 200 to 300, and a pointer exactly on
// its edge is not moved. The flags follow the pointer as given, before any correction.
TEST(DuckRaceRules, TheInputTestSteersBeyondTheDeadZoneAndKeepsThePointerInTheBox) {
  struct Case {
    int32_t wx, wy;
    bool right, left, down, up;
    // With both axes outside, y is corrected first and the second move carries that new y: (400,
    // 100) gives (400, 200), then (350, 200).
    std::vector<Point> moves;
  };
  // The racer at (300, 250).
  const Case cases[] = {
      {300, 250, false, false, false, false, {}},
      {310, 240, false, false, false, false, {}},
      {311, 250, true, false, false, false, {}},
      {289, 250, false, true, false, false, {}},
      {300, 261, false, false, true, false, {}},
      {300, 239, false, false, false, true, {}},
      {351, 250, true, false, false, false, {{350, 250}}},
      {249, 250, false, true, false, false, {{250, 250}}},
      {300, 301, false, false, true, false, {{300, 300}}},
      {300, 199, false, false, false, true, {{300, 200}}},
      {350, 300, true, false, true, false, {}},
      {400, 100, true, false, false, true, {{400, 200}, {350, 200}}},
      {200, 400, false, true, true, false, {{200, 300}, {250, 300}}},
      {420, 330, true, false, true, false, {{420, 300}, {350, 300}}},
      {180, 120, false, true, false, true, {{180, 200}, {250, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wx) + "," + std::to_string(c.wy));
    FakeView view;
    Race r;
    r.racerX = 300;
    r.racerY = 250;
    InputTest(r, c.wx, c.wy, view);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.down, c.down);
    EXPECT_EQ(r.up, c.up);
    ASSERT_EQ(view.pointer.size(), c.moves.size());
    for (size_t i = 0; i < c.moves.size(); ++i) EXPECT_EQ(view.pointer[i], c.moves[i]) << i;
  }
}

// A step adds the speed to x, then 4 more for right or 8 less for left, and moves y by 4. The
// result is held between the scroll and the scroll plus 700, and y between 150 and 330. The flags
// are cleared afterwards, so an input test has to set them again for each step.
TEST(DuckRaceRules, TheRacerStepMovesByTheFlagsAndStaysInTheBand) {
  struct Case {
    int32_t x, y, scroll;
    bool right, left, down, up;
    Point after;
  };
  const Case cases[] = {
      {300, 250, 200, false, false, false, false, {304, 250}},
      {300, 250, 200, true, false, false, true, {308, 246}},
      {300, 250, 200, false, true, true, false, {296, 254}},  // left loses 8 against the speed's 4
      {203, 250, 200, false, true, false, false, {200, 250}},  // not behind the view's left edge
      {898, 250, 200, true, false, false, false, {900, 250}},  // at most 700 ahead
      {300, 152, 200, false, false, false, true, {304, 150}},
      {300, 328, 200, false, false, true, false, {304, 330}},
  };
  for (const Case& c : cases) {
    FakeView view;
    Race r;
    r.racerX = c.x;
    r.racerY = c.y;
    r.scrollX = c.scroll;
    r.right = c.right;
    r.left = c.left;
    r.down = c.down;
    r.up = c.up;
    RacerStep(r, view);
    EXPECT_EQ((Point{r.racerX, r.racerY}), c.after) << c.x << "," << c.y;
    EXPECT_FALSE(r.right || r.left || r.down || r.up);
    EXPECT_EQ((Point{view.things[kRacer].x, view.things[kRacer].y}), (Point{c.after.x - 15, c.after.y - 45}));
    EXPECT_EQ((Point{view.things[kRacerLayer].x, view.things[kRacerLayer].y}), (Point{c.after.x - 15, c.after.y - 45}));
    EXPECT_EQ((Point{view.things[kRacerRegion].x, view.things[kRacerRegion].y}), c.after);
  }
  // Holding the pointer far left: 8 pixels a step back against the view,
  // until the left edge holds the racer.
  FakeView view;
  Race r;
  r.racerX = 100;
  std::vector<int32_t> behind;
  for (int i = 0; i < 30; ++i) {
    CourseStep(r, r.racerX - 200, r.racerY, true, view);
    behind.push_back(r.racerX - r.scrollX);
  }
  EXPECT_EQ(behind[0], 92);
  EXPECT_EQ(behind[1], 84);
  // Ending at exactly 0 needs the scroll to advance before the racer is held to it. Held to the
  // old scroll, the racer would end 4 pixels behind the view's edge.
  EXPECT_EQ(behind.back(), 0);
}

// The check is strictly more than 1600 and comes before the advance. From 1600 the camera shows
// 1600 and the scroll becomes 1604; from 1604 the camera shows 4 and the scroll becomes 8. Racer
// and live pieces shift by the same 1600, so their distances to the view do not change.
TEST(DuckRaceRules, TheScrollWrapsPast1600AndPlacesTheOverlays) {
  for (int32_t at : {1600, 1604}) {
    SCOPED_TRACE(at);
    FakeView view;
    Race r = EnteredRace(1, 2, view);
    r.scrollX = at;
    r.racerX = at + 300;
    Live(r, 1, at + 500, 220);
    LiveScenery(r, 3, at + 100);
    r.mark = {2000, 140};
    r.group = {2400, 250};
    r.hero = {1980, 530};
    ScrollStep(r, true, view);
    const bool wrapped = at > 1600;
    const int32_t shift = wrapped ? 1600 : 0;
    EXPECT_EQ(view.camera, at - shift);
    EXPECT_EQ(r.scrollX, at - shift + 4);
    EXPECT_EQ(r.racerX, at + 300 - shift);
    EXPECT_EQ(r.obstacles.front().x, at + 500 - shift);
    EXPECT_EQ(r.scenery.front().x, at + 100 - shift);
    if (wrapped) {
      EXPECT_EQ(view.things[ObstacleId(1, 2)].x, at + 500 - 1600);
      EXPECT_EQ(view.things[SceneryId(3, 2)].x, at + 100 - 1600);
      EXPECT_EQ(view.things[kMark].x, 400);
      EXPECT_EQ(view.things[kOwner].x, 800);
      EXPECT_EQ(view.things[kHero].x, 380);
    }
    // The wrap moves the finish objects only in the view: the mark is stored at 2000 but placed at
    // 400. Code that compares a stored position with a wrapped scroll has to allow for that.
    EXPECT_EQ(r.mark, (Point{2000, 140})) << "stored positions stay";
    EXPECT_EQ(r.group, (Point{2400, 250}));
    EXPECT_EQ(r.hero, (Point{1980, 530}));
  }
  // Overlays: the bar and the marker by stage in a story, the clock in free
  // play, all relative to the view.
  const std::pair<int32_t, int32_t> markers[] = {{1, 320}, {6, 470}, {7, 470}, {8, 470}};
  for (const auto& [stage, x] : markers) {
    FakeView view;
    Race r;
    r.stage = stage;
    r.scrollX = 1000;
    ScrollStep(r, true, view);
    // Relative to the camera, which still shows 1000 here, and not to the advanced scroll of 1004.
    // The marker goes 30 pixels right for each stage, 320 at stage 1 to 470 at stage 6, and stays
    // there for 7 and 8.
    EXPECT_EQ((Point{view.things[kBar].x, view.things[kBar].y}), (Point{1315, 10}));
    EXPECT_EQ((Point{view.things[kMarker].x, view.things[kMarker].y}), (Point{1000 + x, 20})) << stage;
    Race at;
    at.stage = stage;
    EXPECT_EQ(MarkerAt(at).x, x) << stage;
  }
  FakeView view;
  Race r;
  r.scrollX = 700;
  ScrollStep(r, false, view);
  const std::pair<ObjectId, Point> clock[] = {{kDigits[0], {1127, 7}}, {kDigits[1], {1103, 7}}, {kDigits[2], {1072, 7}},
                                              {kDigits[3], {1048, 7}}, {kSeparator, {1096, 25}}, {kClockBack, {1039, 0}}};
  for (const auto& [id, at] : clock) EXPECT_EQ((Point{view.things[id].x, view.things[id].y}), at) << id;
  // Checks that free play did not even place the bar. It uses count() because indexing the map
  // would create the record.
  EXPECT_EQ(view.things.count(kBar), 0u);
}

// A piece is out once x is strictly less than the scroll minus its own width. One call looks at
// the front of each list only, so the obstacle at 900, also out of view, waits for the next call.
TEST(DuckRaceRules, RecyclingTakesBackOnlyTheOldestPieceOfEachListByItsWidth) {
  FakeView view;
  Race r = PooledRace();
  r.scrollX = 1000;
  Live(r, 0, 943);  // width 56: 943 < 944
  Live(r, 1, 900);
  LiveScenery(r, 2, 950);
  LiveScenery(r, 4, 900);
  view.things[SceneryId(2, 2)].width = 40;  // 950 < 1000 - 40
  view.things[kMark].width = 40;
  r.mark = {961, 140};
  r.hero = {899, 530};
  r.group = {929, 250};
  // The owner is measured by its main member's width: 929 is less than 1000 - 70 = 930.
  view.things[kOwnerMain].width = 70;
  Recycle(r, view);
  ASSERT_EQ(r.obstacles.size(), 1u);
  EXPECT_EQ(r.obstacles.front().kind, 1);
  EXPECT_EQ(r.obstaclePools[0].size(), 3u);
  EXPECT_FALSE(view.things[ObstacleId(0, 2)].visible);
  ASSERT_EQ(r.scenery.size(), 1u);
  EXPECT_EQ(r.scenery.front().kind, 4);
  EXPECT_TRUE(view.things[kMark].visible) << "961 is not left of 960";
  EXPECT_FALSE(view.things[kHero].visible);
  EXPECT_TRUE(view.things[kHero].forced);
  EXPECT_FALSE(view.things[kOwner].visible);
  // The next step takes the next ones.
  Recycle(r, view);
  EXPECT_TRUE(r.obstacles.empty());
  EXPECT_TRUE(r.scenery.empty());
  // Not yet out of the view: stays.
  Live(r, 3, 950);
  Recycle(r, view);
  EXPECT_EQ(r.obstacles.size(), 1u);
}

// The first draw modulo 5 is the kind. It is compared with the newest live obstacle and then with
// the one before; each match takes another draw and adds it, modulo 5. The row draw comes last.
// The outcome is not compared again, so it may still equal a live kind, as in the case that goes
// from 1 to 3 and back to 1.
TEST(DuckRaceRules, ObstacleSpawnDrawsKindRedrawsAndRow) {
  struct Case {
    std::vector<int> liveKinds;  // oldest first
    std::vector<int32_t> draws;
    int kind;
    int32_t y;
    size_t used;
  };
  const Case cases[] = {
      {{}, {2, 1}, 2, 220, 2},
      {{}, {0, 1}, 0, 250, 2},
      {{}, {4, 0}, 4, 135, 2},
      {{}, {3, 2}, 3, 305, 2},
      {{2}, {7, 2, 1}, 4, 220, 3},       // 7 % 5 = 2 matches the only one: (2 + 2) % 5 = 4
      {{3}, {8, 1, 0}, 4, 135, 3},       // 8 % 5 = 3 matches the only one: (3 + 1) % 5 = 4
      {{1, 3}, {3, 0, 1}, 3, 220, 3},    // newest 3 matches, redraw 0 keeps 3; the older 1 differs
      {{3, 1}, {1, 2, 3, 2}, 1, 305, 4}, // newest 1 -> 3, then the older 3 -> (3 + 3) % 5 = 1
      {{0, 4, 4}, {9, 0, 0, 1}, 4, 220, 4},  // both newest are 4: redraws of 0 keep it
  };
  for (const Case& c : cases) {
    FakeView view;
    Race r = PooledRace();
    r.scrollX = 500;
    for (int k : c.liveKinds) Live(r, k, 600);
    fixtures::ScriptedDraws draws(c.draws);
    SpawnObstacle(r, draws, view);
    const Entry& e = r.obstacles.back();
    EXPECT_EQ(draws.Used(), c.used);
    EXPECT_EQ(draws.Overdrawn(), 0);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.y, c.y);
    EXPECT_EQ(e.x, 1300);
    // The order follows the row, so obstacles further down the course get higher numbers, from
    // 1135 to 1305.
    EXPECT_EQ(view.things[e.id].order, c.y + 1000);
    EXPECT_TRUE(view.things[e.id].visible);
    EXPECT_EQ((Point{view.things[e.id].x, view.things[e.id].y}), (Point{1300, c.y}));
  }
  // Every row a kind can take.
  const std::map<int, std::vector<int32_t>> rows = {
      {0, {150, 250}}, {1, {135, 220, 305}}, {2, {135, 220, 305}}, {3, {135, 220, 305}}, {4, {135, 220}}};
  for (const auto& [kind, ys] : rows)
    for (size_t i = 0; i < ys.size(); ++i) {
      FakeView view;
      Race r = PooledRace();
      fixtures::ScriptedDraws draws{kind, static_cast<int32_t>(i)};
      SpawnObstacle(r, draws, view);
      EXPECT_EQ(r.obstacles.back().y, ys[i]) << kind << " " << i;
    }
  // An empty pool still takes the row's draw, and spawns nothing.
  {
    FakeView view;
    Race r = PooledRace();
    r.obstaclePools[1].clear();
    fixtures::ScriptedDraws draws{1, 2};
    SpawnObstacle(r, draws, view);
    EXPECT_TRUE(r.obstacles.empty());
    // Keeping the draw count independent of the pool means an empty one does not shift later
    // random choices.
    EXPECT_EQ(draws.Used(), 2u);
  }
  // The order is set with a re-sort only when it changes.
  {
    FakeView view;
    Race r = PooledRace();
    // Row 305 gives order 1305, so with that value already set the first spawn must not call
    // SetOrder, while the middle row's 1220 must call it once.
    view.things[ObstacleId(1, 2)].order = 1305;
    fixtures::ScriptedDraws same{1, 2};
    SpawnObstacle(r, same, view);
    EXPECT_EQ(view.resorts, 0);
    EXPECT_EQ(view.things[ObstacleId(1, 2)].order, 1305);
    Race q = PooledRace();
    fixtures::ScriptedDraws middle{1, 1};
    FakeView v2;
    v2.things[ObstacleId(1, 2)].order = 1305;
    SpawnObstacle(q, middle, v2);
    EXPECT_EQ(v2.resorts, 1);
    EXPECT_EQ(v2.things[ObstacleId(1, 2)].order, 1220);
  }
}

// A single draw picks the kind as the first kind plus the draw modulo the count: 15 + 9 % 7 = 17.
// A kind found among the four newest live pieces is not redrawn; the spawn is simply dropped, so
// the draw is used either way.
TEST(DuckRaceRules, ScenerySpawnSkipsTheFourNewestKindsAndEmptyPools) {
  struct Case {
    std::vector<int> liveKinds;
    int32_t first, count, draw;
    int spawned;  // -1: nothing
  };
  const Case cases[] = {
      {{}, 0, 7, 3, 3},
      {{}, 15, 7, 9, 17},
      {{3}, 0, 7, 3, -1},
      {{3, 1, 2, 4}, 0, 7, 3, -1},
      {{3, 1, 2, 4, 5}, 0, 7, 3, 3},  // five back: only the four newest count
      {{}, 0, 22, 21, 21},
  };
  for (const Case& c : cases) {
    FakeView view;
    Race r = PooledRace();
    r.scrollX = 40;
    r.now.firstKind = c.first;
    r.now.kindCount = c.count;
    for (int k : c.liveKinds) LiveScenery(r, k, 100);
    const size_t before = r.scenery.size();
    fixtures::ScriptedDraws draws{c.draw};
    SpawnScenery(r, draws, view);
    EXPECT_EQ(draws.Used(), 1u);
    if (c.spawned < 0) {
      EXPECT_EQ(r.scenery.size(), before);
      continue;
    }
    ASSERT_EQ(r.scenery.size(), before + 1);
    const Entry& e = r.scenery.back();
    EXPECT_EQ(e.kind, c.spawned);
    EXPECT_EQ((Point{e.x, e.y}), (Point{840, kSceneryY[static_cast<size_t>(c.spawned)]}));
    EXPECT_TRUE(view.things[e.id].visible);
  }
  FakeView view;
  Race r = PooledRace();
  r.sceneryPools[3].clear();
  r.now.firstKind = 0;
  r.now.kindCount = 7;
  fixtures::ScriptedDraws draws{3};
  SpawnScenery(r, draws, view);
  EXPECT_TRUE(r.scenery.empty());
  // No kinds in range: no draw, nothing.
  r.now.kindCount = 0;
  SpawnScenery(r, draws, view);
  EXPECT_EQ(draws.Overdrawn(), 0);
}

// The live list is searched from its oldest entry, and 0 stands for no hit. Once kind 1 also
// touches, it wins over the newer kind 2 that was reported before.
TEST(DuckRaceRules, CollisionReturnsTheOldestTouchingObstacle) {
  FakeView view;
  Race r = PooledRace();
  Live(r, 0, 100);
  Live(r, 1, 200);
  Live(r, 2, 300);
  EXPECT_EQ(Collision(r, view), 0u);
  view.things[ObstacleId(2, 2)].touches = true;
  EXPECT_EQ(Collision(r, view), ObstacleId(2, 2));
  view.things[ObstacleId(1, 2)].touches = true;
  EXPECT_EQ(Collision(r, view), ObstacleId(1, 2));
  // Scenery never collides.
  LiveScenery(r, 0, 100);
  view.things[SceneryId(0, 2)].touches = true;
  view.things[ObstacleId(1, 2)].touches = view.things[ObstacleId(2, 2)].touches = false;
  EXPECT_EQ(Collision(r, view), 0u);
}

// Scenery is offered first, 22 kinds of three pieces, then 5 obstacle kinds of three. Ids count up
// per piece, while data numbers count up per kind: 66 scenery ids but only 22 data values.
TEST(DuckRaceRules, PoolsHoldEveryPieceMadeWithFixedIdsAndOrders) {
  std::vector<Piece> offered;
  Race r;
  SetUpPools(r, [&](const Piece& p) {
    offered.push_back(p);
    // A refused piece is left out of its pool but keeps its place in the numbering, so kind 4's
    // ids do not move when kind 3 is missing.
    return !(p.obstacle && p.kind == 3);  // one obstacle kind's sheet missing
  });
  ASSERT_EQ(offered.size(), 66u + 15u);
  EXPECT_EQ(offered[0].id, 0x10406u);
  EXPECT_EQ(offered[0].data, 0x40401u);
  EXPECT_EQ(offered[0].order, 2001);
  EXPECT_EQ(offered[65].id, 0x10447u);
  EXPECT_EQ(offered[65].data, 0x40416u);
  EXPECT_EQ(offered[65].order, 500 + 66);
  EXPECT_EQ(offered[6].order, 300 + 7);   // kind 2
  EXPECT_EQ(offered[48].order, 3000 + 49);  // kind 16
  EXPECT_EQ(offered[66].id, 0x2040Cu);
  EXPECT_EQ(offered[66].data, 0x80407u);
  EXPECT_EQ(offered[80].id, 0x2041Au);
  EXPECT_EQ(offered[80].data, 0x8040Bu);
  for (int k = 0; k < kSceneryKinds; ++k) EXPECT_EQ(r.sceneryPools[static_cast<size_t>(k)].size(), 3u);
  EXPECT_TRUE(r.obstaclePools[3].empty()) << "no entry without its object";
  EXPECT_EQ(r.obstaclePools[4].size(), 3u);
  EXPECT_EQ(r.sceneryPools[5].back().y, 384);
  // The last made is handed out first.
  EXPECT_EQ(r.sceneryPools[0].back().id, 0x10408u);
  // The base depends on the kind, and a running number from 1 to 66 is added, so the groups cannot
  // overlap. Bases 300 and 500 stay below the obstacles' 1135 to 1305, while 2000 and 3000 lie
  // above them.
  const std::pair<int, uint16_t> orders[] = {{0, 2000}, {1, 2000}, {12, 2000}, {14, 2000}, {18, 2000}, {20, 2000},
                                             {2, 300},  {6, 300},  {7, 500},   {11, 500},  {15, 500},  {21, 500},
                                             {16, 3000}, {17, 3000}};
  for (const auto& [kind, base] : orders) EXPECT_EQ(SceneryOrder(kind, 1), base + 1) << kind;
}
