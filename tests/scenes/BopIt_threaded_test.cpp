// The catching game in the running game on the placeholder data: free play
// from the book, the story from the map's second place; the paddle steered
// by pointer motion, the machine talked to and the launcher chosen as a
// player does.
#include <gtest/gtest.h>

#include <memory>

#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/IDialogControl.h"
#include "adventure/CHudButton.h"
#include "adventure/SceneId.h"
#include "engine/CSprite.h"
#include "scenes/rules/BopItRules.h"
#include "tests/fixtures/KrfWriter.h"
#include "tests/fixtures/PlaceholderScenes.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameDraws.h"
#include "tests/scenes/MiniGameSteps.h"

using namespace bopit;

namespace {

constexpr StateVarId kVarAllWon = 0x10C02, kVarPrizeTaken = 0x10C03, kVarMachineOn = 0x10C04;
constexpr ItemId kPrizeItem = 0xA2C01;
// Where the pointer puts the paddle under an item thrown to the left, which
// then bounces into the left basket.
constexpr int32_t kSteerX = 318;

std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v{kPaddle, kUnits, kTens, kPrize, kReward, kReward + 1, kReward + 4};
  for (ObjectId n = 1; n <= 12; ++n) v.push_back(kItem + n);
  return v;
}
size_t Slot(ObjectId id) {
  const auto w = Watched();
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] == id) return i;
  return 0;
}

bool Said(const fixtures::SceneRun& r, uint32_t node) {
  return r.Find([node](const fixtures::TickRecord& t) { return t.dialog[0].node == node || t.dialog[1].node == node; }) >= 0;
}

// The sprite of item n moved left or right over the last ticks.
int Heading(const fixtures::SceneRun& r, size_t tick, ObjectId item) {
  const auto& now = r.ticks[tick].objects[Slot(item)];
  const auto& before = r.ticks[tick - 10].objects[Slot(item)];
  return now.x < before.x ? -1 : now.x > before.x ? 1 : 0;
}

// Stations: kinds 0 and 1; items 12 and 11 of kind 0, then kind 1; all
// thrown to the left.
std::shared_ptr<minigames::PinnedDraws> FirstLevelDraws() {
  return std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{0, 1, 0, 1, 0, 1}, std::vector<int32_t>{1});
}

// Free play at difficulty 1 from the book, the pointer put where the paddle
// meets an item thrown to the left.
fixtures::SceneScenario SteeredFromTheBook(const std::shared_ptr<minigames::PinnedDraws>& draws) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.draws = draws.get();
  s.setup.beforeRun = [draws] { draws->Restart(); };
  s.watch.objects = Watched();
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_BOP_IT, 1),
                             std::vector<fixtures::SceneStep>{fixtures::WaitVisible(kPaddle, 1, 900),
                                                              fixtures::PointAt(kSteerX, 300)});
  return s;
}

// The room's geometry catches every item, whatever the paddle does: one not
// hit comes down into a return zone, one bounced lands in a basket. Only an
// item so tall that its bottom stays below the paddle, the baskets and the
// zones all along its arc (taller than 370 pixels) falls past everything:
// the room with the first level's pictures that tall.
fixtures::Bytes RoomWithTallFirstLevelItems() {
  fixtures::PlaceholderScene room = *fixtures::FindPlaceholderScene("K12");
  for (fixtures::PhObject& row : room.objects)
    if (row.dataId >= kItemData && row.dataId < kItemData + kKinds) row.height = 400;
  return fixtures::KrfArchive(fixtures::SceneArchiveEntries(room));
}

}  // namespace

// Difficulty 1: two baskets. The first two items (the left basket's kind,
// both thrown left) bounce off the steered paddle into their basket; the
// third, of the other kind, bounces into the same basket: the game ends
// through the blink to the book.
TEST(BopIt, FreePlayScoresBySteeringAndEndsAtAWrongBasket) {
  auto draws = FirstLevelDraws();
  fixtures::SceneScenario s = SteeredFromTheBook(draws);
  s.frameLimit = 9000;
  s.steps = minigames::Steps(s.steps,
                             std::vector<fixtures::SceneStep>{
                                 fixtures::WaitObjectFrame(kUnits, 3, 1200),
                                 fixtures::WaitVisible(kUnits, 0, 1200),
                                 fixtures::Capture("blink hidden"),
                                 fixtures::WaitVisible(kUnits, 1, 60),
                                 fixtures::Capture("blink shown"),
                                 fixtures::WaitScene(SCENE_MAIN_MENU, 900),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 510));
  EXPECT_TRUE(Said(r, 546)) << "the wrong basket's comment";
  const fixtures::CapturedFrame* hidden = r.Frame("blink hidden");
  const fixtures::CapturedFrame* shown = r.Frame("blink shown");
  ASSERT_TRUE(hidden && shown);
  int differ = 0;
  for (int y = 17; y < 45; ++y)
    for (int x = 736; x < 781; ++x) differ += hidden->At(x, y) != shown->At(x, y);
  EXPECT_GT(differ, 50) << "the digits blink on screen";
}

// Difficulty 1: the first item falls past the steered paddle: no comment,
// no score, the blink and the book.
TEST(BopIt, FreePlayEndsAtAFall) {
  auto draws = FirstLevelDraws();
  fixtures::SceneScenario s = SteeredFromTheBook(draws);
  s.setup.resources["K12.KRF"] = RoomWithTallFirstLevelItems();
  s.steps = minigames::Steps(s.steps,
                             std::vector<fixtures::SceneStep>{
                                 fixtures::WaitVisible(kPaddle, 0, 1200),
                                 fixtures::WaitVisible(kUnits, 0, 60),
                                 fixtures::WaitVisible(kUnits, 1, 60),
                                 fixtures::WaitScene(SCENE_MAIN_MENU, 900),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_FALSE(Said(r, 546)) << "a fall is not a wrong basket";
  const long over = r.Find([](const fixtures::TickRecord& t) {
    return t.scene == SCENE_BOP_IT && t.objects[Slot(kPaddle)].present && t.objects[Slot(kPaddle)].visible == 0;
  }, static_cast<size_t>(r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kPaddle)].visible == 1; })));
  ASSERT_GT(over, 0);
  const fixtures::ObjectRecord& item = r.ticks[static_cast<size_t>(over)].objects[Slot(kItem + 12)];
  EXPECT_EQ(item.visible, 1);
  EXPECT_GT(item.y, 600) << "it came down below the room";
  EXPECT_EQ(r.ticks[static_cast<size_t>(over)].objects[Slot(kUnits)].frame, 1u) << "nothing scored";
}

// Difficulty 4, the pointer left in the middle: nothing is hit, items come
// down beside the launcher and are thrown the other way next time; the
// second cheat word throws one item with the score one short, the first
// ends the game.
TEST(BopIt, FreePlayReturnsAndTheCheatWords) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.setup.audio = "none";
  s.watch.objects = Watched();
  s.frameLimit = 9000;
  s.steps = minigames::Steps(
      minigames::FromTheBook(SCENE_BOP_IT, 4),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitVisible(kPaddle, 1, 900),
          fixtures::WaitUntil("the first item again",
                              [](fixtures::StepContext& c) {
                                auto* item = dynamic_cast<CSprite*>(c.Object(kItem + 12));
                                if (!item) return false;
                                if (item->visible) c.scratch["seen"] |= c.scratch["hidden"] ? 2 : 1;
                                if (!item->visible && c.scratch["seen"]) c.scratch["hidden"] = 1;
                                return c.scratch["seen"] >= 2 && item->visible && item->y < 300;
                              },
                              3000),
          fixtures::TypeWord("yarblicket"),
          fixtures::WaitObjectFrame(kUnits, 2, 60),
          fixtures::TypeWord("zimpoqu"),
          fixtures::WaitObjectFrame(kTens, 10, 60),
          fixtures::WaitScene(SCENE_MAIN_MENU, 1200),
      });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  // Item 12's first flight and its second go opposite ways.
  std::vector<int> headings;
  bool visible = false;
  for (size_t i = 10; i < r.ticks.size(); ++i) {
    const bool now = r.ticks[i].objects[Slot(kItem + 12)].visible == 1;
    if (now && visible && r.ticks[i - 10].objects[Slot(kItem + 12)].visible == 1 && headings.size() < 8) {
      const int h = Heading(r, i, kItem + 12);
      if (h != 0 && (headings.empty() || headings.back() != h)) headings.push_back(h);
    }
    visible = now;
  }
  ASSERT_GE(headings.size(), 2u);
  EXPECT_NE(headings[0], headings[1]);
  const long cheat = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kTens)].frame == 10; });
  ASSERT_GE(cheat, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(cheat)].objects[Slot(kUnits)].frame, 7u) << "96";
}

// The story: the machine switched on twice through its talk, level 1 lost
// at a wrong basket and started again, a level won by the cheat word with
// its reward flight, the game finished by the other and the prize taken;
// a revisit shows the rewards cycling and neither paddle nor prize.
TEST(BopIt, StoryFromTheMachineToThePrize) {
  // Kinds 0 and 1; the first item of kind 1 thrown left, into the wrong
  // basket.
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{0, 1, 1, 1}, std::vector<int32_t>{1, 0, 3, 2, 5, 4});
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 1;
  s.setup.cheatMode = true;
  s.setup.draws = draws.get();
  auto input = std::make_shared<std::vector<int32_t>>();
  s.setup.beforeRun = [draws, input] {
    draws->Restart();
    input->clear();
  };
  s.watch.objects = Watched();
  s.watch.variables = {kVarLevelsWon, kVarAllWon, kVarPrizeTaken, kVarMachineOn};
  s.frameLimit = 16000;
  auto inputNow = [input](const char* name) {
    return fixtures::Do(name, [input](fixtures::StepContext& c) { input->push_back(c.engine->userInputEnabled); });
  };
  const auto [mx, my] = minigames::MiddleOf("K12", 0x10C34);
  s.steps = {
      fixtures::WaitScene(SCENE_MAP),
      minigames::ClickOnRow("K01", 0xE0102),
      fixtures::WaitScene(SCENE_BOP_IT, 300),
      fixtures::WaitDialogIdle(),
      // The machine's talk, twice.
      fixtures::ChooseAction(542, 255, 1),
      fixtures::ChooseOption(0),
      fixtures::WaitVar(kVarMachineOn, 1, 900),
      fixtures::WaitDialogIdle(),
      inputNow("input after the first switch-on"),
      fixtures::ChooseAction(542, 255, 1),
      fixtures::ChooseOption(0),
      fixtures::WaitUntil("input off for the switch-on", [](fixtures::StepContext& c) { return c.engine->userInputEnabled == 0; }, 900),
      fixtures::WaitUntil("input back", [](fixtures::StepContext& c) { return c.engine->userInputEnabled == 1; }, 900),
      fixtures::WaitDialogIdle(),
      // Level 1: the launcher; the steered paddle sends the item into the
      // wrong basket.
      fixtures::ChooseAction(400, 490, 1),
      fixtures::WaitVisible(kPaddle, 1, 900),
      fixtures::PointAt(kSteerX, 300),
      fixtures::WaitVisible(kPaddle, 0, 1200),
      fixtures::WaitUntil("the comment on the wrong basket",
                          [](fixtures::StepContext& c) { return c.engine->SecondaryDialog()->IsBusy() != 0; }, 120),
      fixtures::WaitDialogIdle(1),
      inputNow("input after the wrong basket"),
      fixtures::ChooseAction(400, 490, 1),
      fixtures::WaitVisible(kPaddle, 1, 900),
      fixtures::WaitFrames(20),
      fixtures::TypeWord("hupskarov"),
      fixtures::WaitVar(kVarLevelsWon, 1, 60),
      fixtures::WaitVisible(kReward, 1, 1800),
      fixtures::WaitVisible(kPaddle, 1, 1800),
      fixtures::WaitFrames(20),
      fixtures::TypeWord("zimpoqu"),
      fixtures::WaitVar(kVarAllWon, 1, 2400),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseAction(mx, my, 1),
      fixtures::WaitVar(kVarPrizeTaken, 1, 300),
      fixtures::WaitDialogIdle(),
      // The revisit.
      minigames::ClickHudButton(true),
      fixtures::WaitScene(SCENE_MAP, 600),
      minigames::ClickOnRow("K01", 0xE0102),
      fixtures::WaitScene(SCENE_BOP_IT, 300),
      fixtures::WaitUntil("a reward after the first", [](fixtures::StepContext& c) {
        auto* second = dynamic_cast<CSprite*>(c.Object(kReward + 1));
        return second && second->frame > 1;
      }, 900),
      fixtures::WaitFrames(10),
  };
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 502));
  EXPECT_TRUE(Said(r, 535)) << "the wrong basket's comment";
  EXPECT_TRUE(Said(r, 545));
  EXPECT_EQ(*input, (std::vector<int32_t>{1, 1}));
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables, (std::vector<int32_t>{5, 1, 1, 1}));
  EXPECT_EQ(last.held, std::vector<ItemId>{kPrizeItem});
  EXPECT_EQ(last.objects[Slot(kPaddle)].present, 0) << "no paddle once finished";
  EXPECT_EQ(last.objects[Slot(kPrize)].visible, 0);
  EXPECT_EQ(last.objects[Slot(kReward + 4)].visible, 1);
}

// The switch-on sound, the fanfare and the first reward animation left out:
// the machine still comes on and the reward flight still ends in level 2.
TEST(BopIt, StoryOnAnArchiveWithoutTheSoundsAndAnimationsItWaitsFor) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.setup.cheatMode = true;
  s.setup.audio = "none";
  const std::vector<DataId> left{0x800C04, 0x800C0A, 0x80C07, 0x800C05};
  s.setup.leftOut["K12"] = left;
  for (DataId d : left) s.expectedMisses.push_back("data " + minigames::HexId(d));
  s.watch.objects = Watched();
  s.watch.variables = {kVarLevelsWon, kVarAllWon, kVarPrizeTaken, kVarMachineOn};
  s.frameLimit = 9000;
  s.steps = {
      fixtures::WaitScene(SCENE_MAP),
      minigames::ClickOnRow("K01", 0xE0102),
      fixtures::WaitScene(SCENE_BOP_IT, 300),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseAction(542, 255, 1),
      fixtures::ChooseOption(0),
      fixtures::WaitVar(kVarMachineOn, 1, 900),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseAction(400, 490, 1),
      fixtures::WaitVisible(kPaddle, 1, 900),
      fixtures::WaitFrames(20),
      fixtures::TypeWord("hupskarov"),
      fixtures::WaitVar(kVarLevelsWon, 1, 60),
      fixtures::WaitVisible(kPaddle, 1, 1800),
      fixtures::WaitFrames(20),
  };
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().variables[0], 1);
}
