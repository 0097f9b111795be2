// The duck race in the running game on the placeholder data: free play
// reached through the book (a crash, the ten minutes with the clock and the
// wrap seen in captured frames), a story reached through the map (the
// introduction, a crash and the view at rest, the clear stretch and the
// finish with its prize, a second visit), a crash without a sound device and
// an archive with sheets missing. The draws are pinned so every obstacle
// comes in one row, and the player steers the duck into or out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CHudButton.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CStateMachine.h"
#include "engine/CCursor.h"
#include "engine/CQelSound.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/rules/BookRules.h"
#include "scenes/rules/DuckRaceRules.h"
#include "scenes/rules/MapRules.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

using fixtures::SceneStep;
using fixtures::StepContext;
using fixtures::TickRecord;

namespace {

constexpr StateVarId kIntroDue = 0x10401, kStage = 0x10402, kFinished = 0x10403;
constexpr ItemId kPrize = 0xA2401;
constexpr int32_t kRow220Draw = 52;  // kind 2 (52 % 5), kept on a re-draw (52 % 4 = 0), row 220 (52 % 3 = 1)
constexpr int32_t kKindOneDraw = 16;  // kind 1 (16 % 5), kept on a re-draw (16 % 4 = 0)

// Every draw the same: obstacles of one kind in one row.
class ConstantDraws : public DrawSource {
 public:
  explicit ConstantDraws(int32_t v) : v_(v) {}
  int32_t Next() override { return v_; }

 private:
  const int32_t v_;
};

// Watched objects, in this order in each tick record.
const std::vector<ObjectId> kWatched = {duckrace::kRacer, duckrace::kMark,      duckrace::kOwnerMain, duckrace::kBar,
                                        duckrace::kMarker, duckrace::kDigits[0], duckrace::kDigits[1],
                                        duckrace::kDigits[2], duckrace::kDigits[3], book::kTitlePage3};
enum Watch { kRacerAt, kMarkAt, kOwnerAt, kBarAt, kMarkerAt, kUnits, kTens, kMinutes, kTenMinutes, kPage3 };
const fixtures::ObjectRecord& Rec(const TickRecord& t, Watch w) { return t.objects[static_cast<size_t>(w)]; }

bool Saying(const TickRecord& t, uint32_t node) { return t.dialog[0].speaking == node; }

SceneStep WaitLine(uint32_t node, uint64_t budget = 1200) {
  return fixtures::WaitUntil("line " + std::to_string(node), [node](StepContext& c) {
    auto* d = c.engine ? dynamic_cast<CDialogControl*>(c.engine->MainDialog()) : nullptr;
    return d && d->IsBusy() && d->CurrentEntry().nodeId == node;
  }, budget);
}

// The pointer brought to a screen point as a player moves the mouse; the
// race pulls it back towards the duck until the duck has followed.
SceneStep SteerTo(int32_t sx, int32_t sy) {
  return fixtures::WaitUntil("steer to (" + std::to_string(sx) + ", " + std::to_string(sy) + ")",
                             [sx, sy](StepContext& c) { return c.MoveTowards(sx, sy); }, 400);
}

// Mini-games, entry 0, a difficulty: the race.
std::vector<SceneStep> ThroughTheBook(int difficulty) {
  return {fixtures::WaitVisible(book::kMiniGamesButton, 1, 900), fixtures::ClickOnObject(book::kMiniGamesButton),
          fixtures::WaitVisible(book::kFirstEntry, 1, 900),      fixtures::ClickOnObject(book::kFirstEntry),
          fixtures::WaitVisible(book::kDifficultyButtons[static_cast<size_t>(difficulty - 1)], 1, 900),
          fixtures::ClickOnObject(book::kDifficultyButtons[static_cast<size_t>(difficulty - 1)]),
          fixtures::WaitScene(SCENE_DUCK_RACE, 900)};
}

fixtures::SceneScenario RaceScenario() {
  fixtures::SceneScenario s;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.settings = {{"TextSpeed", "0"}};
  s.watch.variables = {kIntroDue, kStage, kFinished};
  s.watch.objects = kWatched;
  return s;
}

// The ticks of the race's visits.
std::vector<size_t> RaceTicks(const fixtures::SceneRun& r) {
  std::vector<size_t> out;
  for (size_t i = 0; i < r.ticks.size(); ++i)
    if (r.ticks[i].scene == SCENE_DUCK_RACE) out.push_back(i);
  return out;
}

// The band of a captured frame against another shifted by d pixels.
bool SameShifted(const fixtures::CapturedFrame& a, const fixtures::CapturedFrame& b, int d, int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x + d < a.width; ++x)
      if (b.At(x, y) != a.At(x + d, y)) return false;
  return true;
}

}  // namespace

// Free play at difficulty 2: the clock counts, the duck crashes into the
// first obstacle of its row within 30 seconds, line 41, and the book comes
// back on the mini-games. Without a sound device the crash sound's wait ends
// all the same.
TEST(DuckRace, FreePlayCrashSaysItsLineAndTheBookComesBack) {
  ConstantDraws draws(kRow220Draw);
  fixtures::SceneScenario s = RaceScenario();
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.storyMode = 0;
  s.setup.audio = "none";
  s.setup.draws = &draws;
  s.steps = ThroughTheBook(2);
  s.steps.push_back(SteerTo(200, 250));
  s.steps.push_back(WaitLine(41, 1800));
  s.steps.push_back(fixtures::WaitScene(SCENE_MAIN_MENU, 1200));
  s.steps.push_back(fixtures::WaitVisible(book::kTitlePage3, 1, 900));
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  const std::vector<size_t> race = RaceTicks(r);
  ASSERT_FALSE(race.empty());
  const TickRecord& first = r.ticks[race.front()];
  const TickRecord& last = r.ticks[race.back()];
  EXPECT_LT(last.frame - first.frame, 30u * 60u) << "the crash within 30 seconds";
  EXPECT_GE(r.Find([](const TickRecord& t) { return Saying(t, 41); }), 0);
  // The clock counted: the seconds' digit went through frames 1, 2, 3 in
  // order, the minutes stayed 0.
  std::vector<uint32_t> units;
  for (size_t i : race) {
    const uint32_t f = Rec(r.ticks[i], kUnits).frame;
    if (units.empty() || units.back() != f) units.push_back(f);
    EXPECT_EQ(Rec(r.ticks[i], kMinutes).frame, 1u);
  }
  ASSERT_GE(units.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(units.begin(), units.begin() + 3), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(Rec(r.ticks[race.back()], kUnits).visible);
  // The camera moved on with the course.
  EXPECT_GT(r.ticks[race.back()].scrollX, 400);
  // The book came back on page 3.
  EXPECT_EQ(r.ticks.back().scene, SCENE_MAIN_MENU);
  EXPECT_TRUE(Rec(r.ticks.back(), kPage3).visible);
}

// Free play with cheat mode: out of the obstacles' row the run goes on past
// the wrap, which the captured frames do not show; zimpoqu takes the clock
// to 10:00, line 39 follows and the book comes back.
TEST(DuckRace, FreePlayTenMinutesWithTheClockAndAnUnseenWrap) {
  ConstantDraws draws(kRow220Draw);
  fixtures::SceneScenario s = RaceScenario();
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.storyMode = 0;
  s.setup.cheatMode = true;
  s.setup.draws = &draws;
  s.steps = ThroughTheBook(1);
  s.steps.push_back(SteerTo(200, 340));
  s.steps.push_back(fixtures::WaitUntil("two seconds", [](StepContext& c) {
    auto* units = dynamic_cast<CSprite*>(c.Object(duckrace::kDigits[0]));
    return units && units->frame == 3;
  }, 400));
  s.steps.push_back(fixtures::Capture("two seconds"));
  s.steps.push_back(fixtures::WaitUntil("the camera just before the wrap", [](StepContext& c) {
    return c.engine->scrollX >= duckrace::kWrap - 8;
  }, 900));
  s.steps.push_back(fixtures::Capture("before the wrap"));
  s.steps.push_back(fixtures::Capture("after the wrap"));
  s.steps.push_back(fixtures::WaitFrames(2));
  s.steps.push_back(fixtures::TypeWord("zimpoqu"));
  s.steps.push_back(WaitLine(39, 300));
  s.steps.push_back(fixtures::Capture("ten minutes"));
  s.steps.push_back(fixtures::WaitScene(SCENE_MAIN_MENU, 1200));
  s.steps.push_back(fixtures::WaitVisible(book::kTitlePage3, 1, 900));
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // The clock read 10:00 while line 39 was said.
  const long said = r.Find([](const TickRecord& t) { return Saying(t, 39); });
  ASSERT_GE(said, 0);
  const TickRecord& ten = r.ticks[static_cast<size_t>(said)];
  EXPECT_EQ(Rec(ten, kUnits).frame, 1u);
  EXPECT_EQ(Rec(ten, kTens).frame, 1u);
  EXPECT_EQ(Rec(ten, kMinutes).frame, 1u);
  EXPECT_EQ(Rec(ten, kTenMinutes).frame, 2u);
  // The camera wrapped once: from about 1600 back to the start.
  const std::vector<size_t> race = RaceTicks(r);
  int wraps = 0;
  for (size_t k = 1; k < race.size(); ++k) wraps += r.ticks[race[k]].scrollX < r.ticks[race[k - 1]].scrollX;
  EXPECT_EQ(wraps, 1);

  const fixtures::CapturedFrame* two = r.Frame("two seconds");
  const fixtures::CapturedFrame* before = r.Frame("before the wrap");
  const fixtures::CapturedFrame* after = r.Frame("after the wrap");
  const fixtures::CapturedFrame* end = r.Frame("ten minutes");
  ASSERT_TRUE(two && before && after && end);
  EXPECT_EQ(after->number, before->number + 1);
  // Across the wrap the course moved on by one step, as between any two
  // frames: sky with its posts and the bank match shifted by the speed.
  EXPECT_TRUE(SameShifted(*before, *after, 4, 60, 128)) << "the sky and the posts";
  EXPECT_TRUE(SameShifted(*before, *after, 4, 372, 600)) << "the bank";
  // The clock's digits changed between the captures, the clock's ground
  // did not.
  auto region = [](const fixtures::CapturedFrame& f, int x0, int y0, int x1, int y1) {
    std::vector<uint16_t> px;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) px.push_back(f.At(x, y));
    return px;
  };
  EXPECT_NE(region(*two, 427, 7, 449, 37), region(*before, 427, 7, 449, 37)) << "the seconds";
  EXPECT_NE(region(*before, 348, 7, 370, 37), region(*end, 348, 7, 370, 37)) << "ten minutes";
  EXPECT_EQ(region(*two, 339, 40, 451, 50), region(*end, 339, 40, 451, 50));
}

// A story reached through the map's place 4: line 25, a run, a crash with
// line 40 and the view at rest; a second run with zimpoqu through the clear
// stretch to the finish 206 course steps after stage 8 began, the prize,
// no run after it; the map and back: the same objects, no line 25, nothing
// of the first visit's sounds left in the sound layer.
TEST(DuckRace, StoryRunsCrashAndFinishWithThePrize) {
  ConstantDraws draws(kRow220Draw);
  fixtures::SceneScenario s = RaceScenario();
  s.setup.enter = SCENE_MAP;
  s.setup.difficulty = 1;
  s.setup.draws = &draws;
  s.setup.variables = {{kIntroDue, 1}, {kStage, 1}};
  s.setup.cheatMode = true;
  const map_rules::Place& place = map_rules::Places()[4];
  const int32_t px = place.region.x + place.width / 2, py = place.region.y + place.height / 2;
  struct Looked {
    int32_t node35 = -1, node36 = -1, options = -1, map = -1, stripLocked = -1, cursor = -1;
    int32_t heroX = 0, heroY = 0, heroShown = 0, stageAfterCrash = 0;
    int32_t scrollAtFinish = 0, markX = 0, nodes[3] = {-1, -1, -1};
    bool soundsLeft = true;
    int32_t objectsFirst = 0, objectsSecond = 0;
  };
  static Looked looked;
  looked = {};
  auto countObjects = [](StepContext& c) {
    int32_t n = 0;
    for (ObjectId id = duckrace::kSceneryFirst; id < duckrace::kSceneryFirst + 66; ++id) n += c.Object(id) != nullptr;
    for (ObjectId id = duckrace::kObstacleFirst; id < duckrace::kObstacleFirst + 15; ++id) n += c.Object(id) != nullptr;
    return n;
  };
  auto isRunning = [](StepContext& c) {
    auto* bar = dynamic_cast<CSprite*>(c.Object(duckrace::kBar));
    return bar && bar->visible;
  };
  s.steps = {
      fixtures::WaitScene(SCENE_MAP),
      fixtures::ClickAt(px, py),
      fixtures::WaitScene(SCENE_DUCK_RACE),
      WaitLine(25),
      fixtures::WaitDialogIdle(),
      fixtures::Do("count the objects", [&](StepContext& c) { looked.objectsFirst = countObjects(c); }),
      fixtures::ChooseActionOn(duckrace::kRacer, 1),
      fixtures::WaitUntil("the run started", isRunning, 300),
      fixtures::Do("look at the run",
                   [](StepContext& c) {
                     looked.node35 = c.frame->dialogEngine->IsNodeEnabled(35);
                     looked.node36 = c.frame->dialogEngine->IsNodeEnabled(36);
                     looked.options = c.engine->optionsButton->visible;
                     looked.map = c.engine->mapButton->visible;
                     looked.stripLocked = c.engine->inventory->lock;
                   }),
      SteerTo(150, 250),
      WaitLine(40, 1200),
      fixtures::Do("look at the rest view",
                   [](StepContext& c) {
                     looked.heroX = c.engine->hero->x;
                     looked.heroY = c.engine->hero->y;
                     looked.heroShown = c.engine->hero->visible;
                     looked.stageAfterCrash = c.Var(kStage);
                   }),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseActionOn(duckrace::kRacer, 1),
      fixtures::WaitUntil("the second run started", isRunning, 300),
      SteerTo(150, 340),
      fixtures::TypeWord("zimpoqu"),
      fixtures::WaitVar(kStage, 7, 120),
      fixtures::WaitVar(kStage, 8, 300),
      fixtures::WaitVar(kFinished, 1, 400),
      fixtures::Do("the finish",
                   [](StepContext& c) {
                     looked.scrollAtFinish = c.engine->scrollX;
                     looked.markX = dynamic_cast<CSprite*>(c.Object(duckrace::kMark))->x;
                   }),
      WaitLine(37),
      fixtures::WaitUntil("the prize", [](StepContext& c) {
        const auto held = c.frame->stateMachine->GetHeldList();
        return std::find(held.begin(), held.end(), kPrize) != held.end();
      }),
      fixtures::WaitDialogIdle(),
      fixtures::Do("the nodes after the finish",
                   [](StepContext& c) {
                     looked.nodes[0] = c.frame->dialogEngine->IsNodeEnabled(31);
                     looked.nodes[1] = c.frame->dialogEngine->IsNodeEnabled(35);
                     looked.nodes[2] = c.frame->dialogEngine->IsNodeEnabled(36);
                     looked.cursor = c.engine->cursor ? c.engine->cursor->visible : -1;
                   }),
      // Choosing the duck again starts nothing.
      fixtures::ChooseActionOn(duckrace::kRacer, 1),
      fixtures::WaitFrames(60),
      fixtures::WaitUntil("still at rest", [&](StepContext& c) {
        if (isRunning(c)) c.Fail("a run started after the finish");
        return true;
      }),
      fixtures::ClickOn("the map button", [](StepContext& c) { return static_cast<CSprite*>(c.engine->mapButton); }),
      fixtures::WaitScene(SCENE_MAP, 900),
      fixtures::WaitFrames(30),
      fixtures::Do("the sound layer",
                   [](StepContext& c) {
                     const auto& table = c.frame->Sound()->effectTable;
                     looked.soundsLeft = table.count(0x800401) + table.count(0x800402) != 0;
                   }),
      fixtures::ClickAt(px, py),
      fixtures::WaitScene(SCENE_DUCK_RACE, 900),
      fixtures::WaitFrames(60),
      fixtures::Do("count again", [&](StepContext& c) { looked.objectsSecond = countObjects(c); }),
  };
  s.frameLimit = 9000;
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // Line 25 on the first visit only, with its flag cleared.
  const std::vector<size_t> race = RaceTicks(r);
  ASSERT_FALSE(race.empty());
  size_t secondVisit = race.front();
  for (size_t k = 1; k < race.size(); ++k)
    if (race[k] != race[k - 1] + 1) secondVisit = race[k];
  ASSERT_GT(secondVisit, race.front()) << "two visits";
  const long intro = r.Find([](const TickRecord& t) { return Saying(t, 25); });
  ASSERT_GE(intro, 0);
  EXPECT_LT(static_cast<size_t>(intro), secondVisit);
  EXPECT_LT(r.Find([](const TickRecord& t) { return Saying(t, 25); }, secondVisit), 0) << "no line 25 again";
  EXPECT_EQ(r.ticks.back().variables[0], 0);

  // The run: nodes 35 and 36 off, the buttons and the strip hidden.
  EXPECT_EQ(looked.node35, 0);
  EXPECT_EQ(looked.node36, 0);
  EXPECT_EQ(looked.options, 0);
  EXPECT_EQ(looked.map, 0);
  EXPECT_EQ(looked.stripLocked, 1);
  // The crash: the view at rest, the hero by its left edge, the stage kept.
  EXPECT_EQ(looked.heroX, 4 + 100);
  EXPECT_EQ(looked.heroY, 530);
  EXPECT_EQ(looked.heroShown, 1);
  EXPECT_EQ(looked.stageAfterCrash, 1);
  const long crash = r.Find([](const TickRecord& t) { return Saying(t, 40); });
  ASSERT_GE(crash, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(crash)].scrollX, 0) << "the camera at rest";

  // The finish 206 steps after stage 8 began (the camera one step behind
  // the course at both), the mark 100 pixels into the view.
  const long at8 = r.Find([](const TickRecord& t) { return t.variables[1] == 8; });
  const long finish = r.Find([](const TickRecord& t) { return t.variables[2] == 1; });
  ASSERT_TRUE(at8 >= 0 && finish > at8);
  EXPECT_EQ((r.ticks[static_cast<size_t>(finish)].scrollX - r.ticks[static_cast<size_t>(at8)].scrollX + duckrace::kWrap) %
                duckrace::kWrap,
            206 * 4);
  EXPECT_EQ(r.ticks[static_cast<size_t>(finish)].scrollX, looked.scrollAtFinish) << "the course stopped";
  EXPECT_EQ(looked.markX - looked.scrollAtFinish, 100);
  EXPECT_EQ(looked.cursor, 1);
  EXPECT_EQ(looked.nodes[0], 0);
  EXPECT_EQ(looked.nodes[1], 0);
  EXPECT_EQ(looked.nodes[2], 1);
  // Back from the map: the same pieces, the K04 sounds gone in between.
  EXPECT_FALSE(looked.soundsLeft);
  EXPECT_EQ(looked.objectsFirst, 66 + 15);
  EXPECT_EQ(looked.objectsSecond, 66 + 15);
  EXPECT_EQ(r.ticks.back().variables[2], 1);
}

// Without one obstacle kind's sheet and the duck's second layer the race
// runs on: those objects are missing (and only those), the kind never
// spawns, nothing crashes.
TEST(DuckRace, MissingSheetsLeaveTheirObjectsOutAndTheRaceRunsOn) {
  ConstantDraws draws(kKindOneDraw);
  fixtures::SceneScenario s = RaceScenario();
  s.setup.enter = SCENE_DUCK_RACE;
  s.setup.storyMode = 0;
  s.setup.difficulty = 4;
  s.setup.draws = &draws;
  s.setup.leftOut["K04"] = {duckrace::kObstacleData + 1, 0x8040D};
  s.expectedMisses = {"data 0x80408", "data 0x8040D"};
  s.standIns = {fixtures::StandIn(SCENE_MAIN_MENU)};
  s.steps = {fixtures::WaitScene(SCENE_DUCK_RACE), fixtures::WaitFrames(300)};
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  int misses = 0;
  for (const std::string& line : r.log) misses += line.find("scene object missing") != std::string::npos;
  EXPECT_EQ(misses, 3 + 1);
  EXPECT_EQ(r.ticks.back().scene, SCENE_DUCK_RACE) << "still racing";
  EXPECT_GT(r.ticks.back().scrollX, 800);
}

// The story's player coming back to a race whose stage an earlier visit
// left at 6: one run dodging what comes, the finish, the prize, the map.
// Once: the free-play table shows the player repeats.
TEST(DuckRace, TheStorysPlayerFinishesFromAStageReachedBefore) {
  fixtures::SceneScenario s = RaceScenario();
  s.setup.enter = SCENE_MAP;
  s.setup.difficulty = 2;
  s.setup.variables = {{kStage, 6}};
  s.frameLimit = 20000;
  s.steps = minigames::PlayedFromTheMap(SCENE_DUCK_RACE, 2);
  ASSERT_FALSE(s.steps.empty());
  const fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(minigames::OnTheMapHolding(r, kPrize));
  EXPECT_EQ(r.ticks.back().variables[2], 1) << "finished";
  EXPECT_EQ(r.Find([](const TickRecord& t) { return t.dialog[0].speaking == 40; }), -1) << "no crash on the way";
}
