// The world map in the running game on the placeholder data, played through
// the pointer and the buttons: markers on the places not visited, each place
// lit under the pointer and leading to its scene (recording stand-ins that
// come back), right clicks and presses that only light, the active cursor,
// the wall's new picture, the story line of stage 1 with its two answers,
// and a place whose scene is not there.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/CQelDraw.h"
#include "scenes/CMap.h"
#include "scenes/rules/MapRules.h"
#include "tests/fixtures/SceneHarness.h"

using namespace map_rules;

namespace {

using fixtures::SceneScenario;
using fixtures::SceneStep;
using fixtures::StepContext;
using fixtures::TickRecord;

Point Centre(int k) {
  const map_rules::Place& p = Places()[k];
  return {p.region.x + p.width / 2, p.region.y + p.height / 2};
}

// The map entered straight from the launcher at the given story stage; the
// places' scenes are stand-ins that come straight back.
SceneScenario MapScenario(int32_t stage) {
  SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{CMap::kStoryStage, stage}};
  for (int k = 0; k < kPlaceCount; ++k) s.standIns.push_back({Places()[k].target, SCENE_MAP});
  for (int k = 0; k < kPlaceCount; ++k) {
    s.watch.variables.push_back(VisitedVar(k));
    s.watch.objects.push_back(MarkerId(k));
  }
  for (int k = 0; k < kPlaceCount; ++k) s.watch.objects.push_back(PictureId(k));
  s.watch.variables.push_back(CMap::kStoryStage);
  return s;
}

size_t MarkerSlot(int k) { return static_cast<size_t>(k); }
size_t PictureSlot(int k) { return static_cast<size_t>(kPlaceCount + k); }

// True while the place's picture shows its lit (last) frame.
bool Lit(const TickRecord& t, int k) { return t.objects[PictureSlot(k)].frame == 2; }

TEST(MapInGame, EveryPlaceIsMarkedUntilVisitedAndLeadsToItsScene) {
  SceneScenario s = MapScenario(0);
  s.steps.push_back(fixtures::WaitScene(SCENE_MAP));
  s.steps.push_back(fixtures::WaitFrames(2));
  for (int k = 0; k < kPlaceCount; ++k) {
    const Point at = Centre(k);
    s.steps.push_back(fixtures::ClickAt(at.x, at.y));
    // The stand-in comes back at its first message: what shows the visit
    // is the flag, set as the map leaves.
    s.steps.push_back(fixtures::WaitVar(VisitedVar(k), 1));
    s.steps.push_back(fixtures::WaitScene(SCENE_MAP));
    s.steps.push_back(fixtures::WaitFrames(2));
  }
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // On the first map frame every marker shows.
  const long first = r.Find([](const TickRecord& t) { return t.scene == SCENE_MAP; });
  ASSERT_GE(first, 0);
  for (int k = 0; k < kPlaceCount; ++k) EXPECT_EQ(r.ticks[first].objects[MarkerSlot(k)].visible, 1) << k;

  // Each place was reached with its own flag set, and on the way back its
  // marker is gone while the places not visited yet keep theirs.
  ASSERT_EQ(r.standInEntries.size(), static_cast<size_t>(kPlaceCount));
  for (int k = 0; k < kPlaceCount; ++k) {
    const fixtures::StandInEntry& e = r.standInEntries[k];
    EXPECT_EQ(e.id, Places()[k].target) << k;
    for (int j = 0; j < kPlaceCount; ++j) EXPECT_EQ(e.variables[j], j <= k ? 1 : 0) << "at " << k << " flag " << j;
  }
  const TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.scene, SCENE_MAP);
  for (int k = 0; k < kPlaceCount; ++k) EXPECT_EQ(last.objects[MarkerSlot(k)].visible, 0) << k;
}

TEST(MapInGame, RightClicksAndPressesOnlyLightAndThePointerTurnsActiveOverAPlace) {
  SceneScenario s = MapScenario(0);
  const Point two = Centre(2), six = Centre(6);
  s.steps = {fixtures::WaitScene(SCENE_MAP),
             fixtures::PointAt(20, 20),
             fixtures::WaitFrames(3),
             fixtures::PointAt(two.x, two.y),
             fixtures::WaitFrames(3),
             fixtures::RightClick(),
             fixtures::WaitFrames(10),
             fixtures::PointAt(six.x, six.y),
             fixtures::Press(),
             fixtures::Hold(20),
             // Let go over the sea: the click lands where no place is.
             fixtures::PointAt(20, 20),
             fixtures::Release(),
             fixtures::WaitFrames(40)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  for (const TickRecord& t : r.ticks) ASSERT_NE(t.scene, SCENE_CRYSTAL_BALL) << "a right click left the map";
  for (const TickRecord& t : r.ticks) ASSERT_NE(t.scene, SCENE_TIRRICK) << "a press left the map";
  EXPECT_TRUE(r.standInEntries.empty());
  EXPECT_GE(r.Find([](const TickRecord& t) { return Lit(t, 2) && t.cursorKind == 2; }), 0)
      << "place 2 lit, active cursor";
  EXPECT_GE(r.Find([](const TickRecord& t) { return Lit(t, 6); }), 0) << "place 6 lit under the press";
  const long sea = r.Find([](const TickRecord& t) { return t.pointerX == 20 && t.pointerY == 20; });
  ASSERT_GE(sea, 0);
  for (int k = 0; k < kPlaceCount; ++k) EXPECT_FALSE(Lit(r.ticks[sea + 1], k)) << k;
  EXPECT_EQ(r.ticks[sea + 1].cursorKind, 1);
  for (int k = 0; k < kPlaceCount; ++k) EXPECT_EQ(r.ticks.back().variables[k], 0) << k;
}

TEST(MapInGame, TheBuiltWallChangesPlaceFivesPictureAndKeepsItsOrder) {
  auto capture = [](bool built) {
    SceneScenario s = MapScenario(0);
    s.standIns.push_back({SCENE_BRICK_BY_BRICK});
    s.standIns.back().declareVariables = {{CMap::kWallBuilt, 0}};
    if (built) s.setup.variables.push_back({CMap::kWallBuilt, 1});
    s.tag = built ? "built" : "broken";
    s.steps = {fixtures::WaitScene(SCENE_MAP), fixtures::PointAt(20, 20), fixtures::WaitFrames(5),
               fixtures::Capture("map")};
    return fixtures::RunScene(s);
  };
  fixtures::SceneRun broken = capture(false), built = capture(true);
  ASSERT_TRUE(broken.ok()) << broken.failure;
  ASSERT_TRUE(built.ok()) << built.failure;
  const fixtures::ObjectRecord& wall = built.ticks.back().objects[PictureSlot(kWallPlace)];
  EXPECT_EQ(wall.present, 1);
  EXPECT_EQ(wall.order, PictureOrder(kWallPlace));
  EXPECT_EQ(wall.x, Places()[kWallPlace].picture.x);
  EXPECT_EQ(wall.y, Places()[kWallPlace].picture.y);

  // The two maps differ inside place 5's zone and nowhere outside its picture.
  const fixtures::CapturedFrame* a = broken.Frame("map");
  const fixtures::CapturedFrame* b = built.Frame("map");
  ASSERT_TRUE(a && b);
  const map_rules::Place& p = Places()[kWallPlace];
  int inside = 0, outside = 0;
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x) {
      if (a->At(x, y) == b->At(x, y)) continue;
      const bool inPicture = x >= p.picture.x && x < p.region.x + p.width && y >= p.picture.y &&
                             y < p.region.y + p.height;
      ++(inPicture ? inside : outside);
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

// Stage 1: the line of arrival with its two answers.
SceneScenario StageOne(int option) {
  SceneScenario s = MapScenario(1);
  s.steps = {fixtures::WaitScene(SCENE_MAP),
             fixtures::WaitVar(CMap::kStoryStage, 3, 60),
             fixtures::ChooseOption(option),
             fixtures::WaitDialogIdle(0, 1200)};
  return s;
}

TEST(MapInGame, StageOneSaysItsLineWhoseFirstAnswerShowsTheMapAgain) {
  SceneScenario s = StageOne(0);
  // The reload's fade-out; the map fades in again as it is entered.
  s.steps.push_back(fixtures::WaitUntil(
      "faded out", [](StepContext& c) { return c.frame->Display()->GetScreenState() == 1; }, 300));
  s.steps.push_back(fixtures::WaitScreenState(0, 300));
  s.steps.push_back(fixtures::WaitFrames(60));
  s.steps.push_back(fixtures::Capture("after the reload"));
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // Line 581 came with the fade-in at arrival.
  const long arrival = r.Find([](const TickRecord& t) { return t.scene == SCENE_MAP; });
  ASSERT_GE(arrival, 0);
  EXPECT_GE(r.Find([](const TickRecord& t) { return t.dialog[0].busy && t.dialog[0].node == 581; },
                   static_cast<size_t>(arrival)),
            0);
  EXPECT_GE(r.Find([](const TickRecord& t) { return t.transitionMode == 1; }, static_cast<size_t>(arrival)), 0);
  EXPECT_EQ(r.ticks.back().variables[kPlaceCount], 3) << "the stage stays at 3";
  EXPECT_EQ(r.ticks.back().screenState, 0);
  EXPECT_TRUE(r.standInEntries.empty());

  // After the reload the map is on screen again, not the black of its
  // fade-out: its sea at the top left, its land in the middle.
  const fixtures::CapturedFrame* f = r.Frame("after the reload");
  ASSERT_TRUE(f);
  auto rgb = [](uint16_t p) { return std::array<int, 3>{(p >> 11) << 3, ((p >> 5) & 0x3F) << 2, (p & 0x1F) << 3}; };
  const auto sea = rgb(f->At(5, 5));
  EXPECT_NEAR(sea[0], 40, 8);
  EXPECT_NEAR(sea[1], 90, 8);
  EXPECT_NEAR(sea[2], 160, 8);
}

TEST(MapInGame, StageOnesSecondAnswerEndsTheStage) {
  SceneScenario s = StageOne(1);
  s.steps.push_back(fixtures::WaitVar(CMap::kStoryStage, 0, 120));
  s.steps.push_back(fixtures::WaitFrames(30));
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().scene, SCENE_MAP);
  EXPECT_EQ(r.ticks.back().screenState, 0);
}

TEST(MapInGame, APlaceWhoseSceneIsNotThereIsRefusedAndTheOthersStillLeadOn) {
  SceneScenario s = MapScenario(0);
  const int missing = 1;
  s.absent = {Places()[missing].target};
  s.standIns.erase(s.standIns.begin() + missing);
  const Point gone = Centre(missing), home = Centre(7);
  s.steps = {fixtures::WaitScene(SCENE_MAP),   fixtures::ClickAt(gone.x, gone.y), fixtures::WaitFrames(30),
             fixtures::ClickAt(home.x, home.y), fixtures::WaitVar(VisitedVar(7), 1),
             fixtures::WaitScene(SCENE_MAP)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  ASSERT_EQ(r.standInEntries.size(), 1u);
  EXPECT_EQ(r.standInEntries[0].variables[missing], 0) << "no visit to a place that leads nowhere";
  EXPECT_EQ(r.standInEntries[0].variables[7], 1);
  EXPECT_EQ(r.ticks.back().objects[MarkerSlot(missing)].visible, 1);
}

}  // namespace
