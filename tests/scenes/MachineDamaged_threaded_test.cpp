// The machine on damaged data: an archive without its launcher and hammer
// sheets still lets the weight fly and the scene be left, and a story
// dialogue whose closing line of the demonstration ends at another index
// gives the player input back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/CCursor.h"
#include "tests/fixtures/PlaceholderData.h"
#include "tests/fixtures/PlaceholderScenes.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"

namespace {

using namespace story_places;

constexpr ObjectId kFirstSegment = 0x10303, kStartGauge = 0x20304;
constexpr int32_t kRegionX = 250, kRegionY = 1000;   // machine

// Finds the peak of a flight: y grows downwards, so the smallest y is the highest point. The
// weight argument is an index into s.watch.objects, where 0 is kBareWeight. If no tick qualifies,
// the start value 10000 comes back and fails both the exact and the less-than check below.
int32_t Lowest(const fixtures::SceneRun& r, size_t weight) {
  int32_t lowest = 10000;
  for (const fixtures::TickRecord& t : r.ticks)
    if (t.scene == SCENE_BROKELS_MACHINE && t.objects[weight].present) lowest = std::min(lowest, t.objects[weight].y);
  return lowest;
}

// Builds the setup both launcher tests share; each caller adds the scene to enter and the steps.
// One list feeds both leftOut and expectedMisses, so an id added or removed there keeps the two in
// agreement.
fixtures::SceneScenario WithoutLaunchersAndHammers(int32_t stage) {
  fixtures::SceneScenario s;
  s.setup.progress = 2;
  s.setup.difficulty = 4;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{kStage, stage}};
  s.setup.heldItems = {kStartItem};
  const std::vector<DataId> left = {0x80303, 0x80305, 0x80308, 0x80309};
  s.setup.leftOut["K03"] = left;
  for (DataId d : left) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", d);
    s.expectedMisses.push_back(std::string("data ") + hex);
  }
  s.watch.objects = {kBareWeight};
  s.frameLimit = 9000;
  return s;
}

TEST(MachineDamaged, WithoutLaunchersAndHammersTheDemonstrationFliesAndGoesHome) {
  fixtures::SceneScenario s = WithoutLaunchersAndHammers(0);
  s.setup.enter = SCENE_BROKELS_MACHINE;
  s.steps = {
      fixtures::WaitScene(SCENE_BROKELS_MACHINE),
      WaitDialogNode(579, 3000),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
      fixtures::WaitVar(kStage, 1),
  };
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  // 876 is the rest position 993 minus 117, the height with no parts fitted and no loss.
  EXPECT_EQ(Lowest(r, 0), 876);
}

TEST(MachineDamaged, WithoutLaunchersAndHammersAPlayedLaunchFliesAndTheBackButtonLeaves) {
  fixtures::SceneScenario s = WithoutLaunchersAndHammers(3);
  s.setup.enter = SCENE_BROKELS_PLACE;
  s.steps = HomeToTheMachine();
  s.steps.insert(s.steps.end(), {
      fixtures::DragItem(kStartItem, kRegionX, kRegionY),
      fixtures::WaitVar(0x10303, 1),
      fixtures::WaitFrames(5),
      fixtures::PointAt(600, 1100),
      fixtures::Press(),
      fixtures::WaitVisible(kFirstSegment + 30, 1, 300),
      fixtures::Release(),
      fixtures::WaitVisible(kStartGauge, 0, 120),
      fixtures::WaitVisible(kStartGauge, 1, 600),
      HudButton(false),
      fixtures::WaitScene(SCENE_BROKELS_PLACE),
  });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  // Asks only for a rise above the rest position 993, since the fill may move on between segment
  // index 30 showing and the release. With exactly 31 segments lit at difficulty 4 the loss is 2 x
  // (46 - 31) + 10 = 40, so the peak would be 993 - (117 - 40) = 916.
  EXPECT_LT(Lowest(r, 0), 993);
}

TEST(MachineDamaged, TheDemonstrationsLastLineEndingAtAnotherIndexGivesInputBackAndTheMapLeaves) {
  fixtures::K41Content story;
  std::string error;
  ASSERT_TRUE(fixtures::PlaceholderK41(&story, &error)) << error;
  auto node = std::find_if(story.nodes.begin(), story.nodes.end(), [](const fixtures::DlgNode& n) { return n.id == 579; });
  // Must stop the test here when node 579 is absent, because the next statement dereferences the
  // iterator.
  ASSERT_NE(node, story.nodes.end());
  // The event line first, the plain one after it.
  node->commands = {{fixtures::HeroEventLine(), 0}, {fixtures::HeroLine(), 0}};

  fixtures::SceneScenario s;
  s.setup.enter = SCENE_BROKELS_MACHINE;
  s.setup.progress = 2;
  s.setup.difficulty = 4;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{kStage, 0}};
  s.setup.heldItems = {kStartItem};
  // Built after the edit of node 579, so that the archive carries the swapped command order.
  s.setup.resources["K41.KRF"] = fixtures::K41Archive(story);
  // -1 is neither off nor on, so the checks at the end fail if the step never ran or the frame had
  // no cursor. The step's lambda writes through references, so both variables must outlive the
  // run.
  int32_t input = -1, cursor = -1;
  s.steps = {
      fixtures::WaitScene(SCENE_BROKELS_MACHINE),
      WaitDialogNode(579, 3000),
      fixtures::WaitDialogIdle(),
      fixtures::WaitFrames(10),
      fixtures::Do("input and cursor",
                   [&](fixtures::StepContext& c) {
                     input = c.engine->userInputEnabled;
                     cursor = c.frame->cursor ? c.frame->cursor->visible : -1;
                   }),
      HudButton(true),
      fixtures::WaitScene(SCENE_MAP),
  };
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(input, 1);
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(SceneTrace(r).back(), SCENE_MAP);
}

}  // namespace
