// The mini-game players in the story: each game reached from the map as
// the story reaches it, with what earlier visits left behind, played to its
// prize by the player, and the map again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/RandomPlay.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

namespace {

struct Row {
  const char* name;
  SceneId game;
  ItemId prize;
  // A saved game's state of the place.
  std::vector<std::pair<StateVarId, int32_t>> variables;
};

// Named in test listings by the game, not by its bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> Rows() {
  return {
      // The demonstration still to come, four levels won on earlier visits.
      {"BalloonHelp", SCENE_BALLOON_HELP, 0xA2B01, {{0x10B01, 1}, {0x10B03, 5}}},
      {"BopIt", SCENE_BOP_IT, 0xA2C01, {{0x10C01, 4}}},
      {"CrystalBall", SCENE_CRYSTAL_BALL, 0xA2801, {{0x10801, 1}}},
  };
}

class StoryPlayer : public ::testing::TestWithParam<Row> {};

TEST_P(StoryPlayer, PlaysFromTheMapToThePrizeAndBack) {
  const Row row = GetParam();
  const players::Steps play = players::Play({row.game, players::Mode::Story, 2});
  if (!play) GTEST_SKIP() << "no player for " << row.name << " yet";

  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.setup.variables = row.variables;
  s.frameLimit = 40000;
  s.steps = minigames::Steps(minigames::OnTheMapTo(row.game),
                             std::vector<fixtures::SceneStep>{fixtures::WaitScene(row.game, 300)}, *play,
                             std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAP, 900)});
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.scene, SCENE_MAP);
  EXPECT_NE(std::find(last.held.begin(), last.held.end(), row.prize), last.held.end()) << "the prize held";
}

INSTANTIATE_TEST_SUITE_P(EachMiniGame, StoryPlayer, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
