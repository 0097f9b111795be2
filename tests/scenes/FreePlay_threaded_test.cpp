// Every mini-game from the book's mini-game page at two difficulties,
// played to its end by a player's input, and the book back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

namespace {

struct Row {
  SceneId game;
  int difficulty;
};

// Each entry of the players' table gives two rows, difficulty 1 and then 4, so a mini-game added
// to that table is tested without a change here.
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const players::Entry& e : players::MiniGames())
    for (int difficulty : {1, 4}) rows.push_back({e.scene, difficulty});
  return rows;
}

std::string NameOf(SceneId game) {
  for (const players::Entry& e : players::MiniGames())
    if (e.scene == game) return e.name;
  return "Unknown";
}

class FreePlay : public ::testing::TestWithParam<Row> {};

TEST_P(FreePlay, PlayedToItsEndTheBookComesBack) {
  const Row row = GetParam();
  const players::Steps play = players::Play({row.game, players::Mode::FreePlay, row.difficulty});
  // A game without a player is skipped, not failed. The return has to come before the steps are
  // built, because they dereference play.
  if (!play) GTEST_SKIP() << "no player for " << NameOf(row.game) << " yet";

  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.frameLimit = 200000;
  s.steps = minigames::Steps(minigames::FromTheBook(row.game, row.difficulty), *play,
                             std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAIN_MENU, 3000)});
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().scene, SCENE_MAIN_MENU);
}

// GoogleTest needs unique test names of letters, digits and underscores, so names in the players'
// table must keep to that. Two games missing from it would both become Unknown and clash at the
// same difficulty.
INSTANTIATE_TEST_SUITE_P(EveryMiniGame, FreePlay, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return NameOf(info.param.game) + "AtDifficulty" + std::to_string(info.param.difficulty);
                         });

}  // namespace
