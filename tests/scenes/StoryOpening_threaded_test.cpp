// The story's opening in the running game on the placeholder data, as a
// player goes through it: the book's new story at difficulty 4, the home
// place at stage 0, the machine's demonstration, home again at stage 1 and
// on to the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScriptManager.h"
#include "adventure/SceneId.h"
#include "engine/CQelDraw.h"
#include "platform/File.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"

namespace {

using namespace story_places;

TEST(StoryOpening, ANewStoryGoesHomeThroughTheMachinesDemonstrationToTheMap) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.progress = 2;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.watch.variables = {kStage, 0x10303, 0x10305};
  s.watch.objects = {kBareWeight, 0x20301, 0x2030A, 0x20307, 0x20302, kTargetMark};
  Looks looks;
  s.steps = {
      fixtures::WaitVisible(0x2101C, 1, 1200),
      fixtures::ClickAt(336, 232),
      fixtures::WaitVisible(0x21019, 1, 1200),
      fixtures::ClickAt(336, 344),
      fixtures::WaitVisible(0x2102F, 1, 1200),
      fixtures::ClickAt(499, 397),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
      fixtures::WaitFrames(2),
      LookAtHero(looks, "home arrival"),
      WaitHeroFacing(135, 3000),
      fixtures::WaitScene(SCENE_BROKELS_MACHINE, 1200),
      fixtures::WaitVisible(kTargetMark, 1, 1200),
      fixtures::WaitFrames(2),
      fixtures::Capture("target"),
      LookAtGame(looks, "demo"),
      WaitDialogNode(579, 3000),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
      WaitDialogNode(580, 600),
      LookAtGame(looks, "back home"),
      fixtures::WaitScene(SCENE_MAP, 3000),
      fixtures::WaitVar(kStage, 3, 300),
      LookAtGame(looks, "map"),
  };
  s.frameLimit = 12000;
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_EQ(SceneTrace(r), (std::vector<SceneId>{SCENE_MAIN_MENU, SCENE_BROKELS_PLACE, SCENE_BROKELS_MACHINE,
                                                 SCENE_BROKELS_PLACE, SCENE_MAP}));
  const Look& arrival = looks.at("home arrival");
  EXPECT_EQ(arrival.heroX, 521);
  EXPECT_EQ(arrival.heroY, 407);
  EXPECT_EQ(arrival.heroFacing, 45);
  EXPECT_EQ(arrival.difficulty, 4);

  // The demonstration: no input, the machine not hot, the target mark of
  // difficulty 4 at world x 405 (scrolled by 800).
  const Look& demo = looks.at("demo");
  EXPECT_EQ(demo.input, 0);
  EXPECT_EQ(demo.machineHot, 0);
  const fixtures::CapturedFrame* target = r.Frame("target");
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(IsRed(target->At(405, 1033 - 800 + 8)));
  EXPECT_FALSE(IsRed(target->At(403, 1033 - 800 + 8)));
  // A full gauge with no parts flies 117 pixels: only the first mark.
  int32_t lowest = 10000;
  std::vector<bool> played(4, false);
  for (const fixtures::TickRecord& t : r.ticks) {
    if (t.scene != SCENE_BROKELS_MACHINE || !t.objects[0].present) continue;
    lowest = std::min(lowest, t.objects[0].y);
    for (int m = 0; m < 4; ++m) played[static_cast<size_t>(m)] = played[static_cast<size_t>(m)] || t.objects[static_cast<size_t>(m) + 1].frame > 1;
  }
  EXPECT_EQ(lowest, 876);
  EXPECT_EQ(played, (std::vector<bool>{true, false, false, false}));
  EXPECT_LT(r.Find([](const fixtures::TickRecord& t) { return t.variables[2] != 0; }), 0) << "0x10305 stays 0";
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.variables[1] == 1; }), 0) << "the start launcher fitted";
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 576 && t.dialog[0].busy; }), 0);

  // Home at stage 1: faded in, line 580.
  const Look& back = looks.at("back home");
  EXPECT_EQ(back.stage, 1);
  EXPECT_EQ(looks.at("map").stage, 3);
  const long home2 = r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 580; });
  ASSERT_GE(home2, 0);
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.screenState == 0 && t.transitionMode == 0; },
                   static_cast<size_t>(home2)),
            0);
  // The start item is kept; the autosave names the places.
  EXPECT_NE(std::find(r.ticks.back().held.begin(), r.ticks.back().held.end(), kStartItem), r.ticks.back().held.end());
  // Every switch of the story saves to the new story's slot: the last one
  // names the map, with the start item held.
  auto saved = r.files.find("SaveGame/Savegame00.gam");
  ASSERT_NE(saved, r.files.end());
  plat::MemoryFile file(saved->second);
  std::unique_ptr<CGame> game(CGAMLoader::ReadGame(file));
  ASSERT_TRUE(game && game->Unpack());
  EXPECT_EQ(game->GetCurrentScene(), SCENE_MAP);
  EXPECT_NE(std::find(game->HeldList().begin(), game->HeldList().end(), kStartItem), game->HeldList().end());
  EXPECT_EQ(r.files.count("SaveGame/Savegame01.gam"), 0u);
}

}  // namespace
