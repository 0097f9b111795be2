// The balloon game in the running game on the placeholder data: free play
// from the book, the story from the map's first place, played by moving the
// pointer and pressing the button as a player does.
#include <gtest/gtest.h>

#include <memory>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneId.h"
#include "engine/CSprite.h"
#include "scenes/rules/BalloonHelpRules.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameDraws.h"
#include "tests/scenes/MiniGameSteps.h"

using namespace balloon;

namespace {

constexpr StateVarId kVarDemonstration = 0x10B01, kVarPrizeWon = 0x10B02;
constexpr ItemId kPrizeItem = 0xA2B01;
constexpr ObjectId kCharacter = 0x20B06;
// The first walker out of the pool is the last one built.
const std::array<uint32_t, 5> kFirst = WalkerIds(kWalkers - 1);

std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v;
  for (int p = 0; p < 6; ++p) v.push_back(kFigure + static_cast<ObjectId>(p));
  v.insert(v.end(), {kUnits, kTens, kHundreds, kMeter, kLevelDisplay, kPrize, kFirst[0], kFirst[2], kFirst[3], kFirst[4]});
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

// Moves the pointer sideways until the figure stands at the place.
fixtures::SceneStep StepFigureTo(int place, int32_t dx) {
  return {"step the figure to place " + std::to_string(place), 900, [place, dx](fixtures::StepContext& c) {
            auto* figure = dynamic_cast<CSprite*>(c.Object(kFigure + static_cast<ObjectId>(place)));
            if (figure && figure->visible) return true;
            c.Move(dx, 0);
            return false;
          }};
}

fixtures::SceneScenario FreePlay(std::shared_ptr<minigames::PinnedDraws> draws) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.setup.draws = draws.get();
  s.setup.beforeRun = [draws] { draws->Restart(); };
  s.watch.objects = Watched();
  s.frameLimit = 9000;
  return s;
}

// A saved story game on the map at difficulty 1.
fixtures::SceneScenario Story(std::shared_ptr<minigames::PinnedDraws> draws,
                              std::vector<std::pair<StateVarId, int32_t>> variables) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 1;
  s.setup.variables = std::move(variables);
  s.setup.draws = draws.get();
  s.setup.beforeRun = [draws] { draws->Restart(); };
  s.watch.objects = Watched();
  return s;
}

// A region of a captured frame differs between two captures.
bool Differs(const fixtures::CapturedFrame* a, const fixtures::CapturedFrame* b, int x0, int y0, int x1, int y1) {
  if (!a || !b) return false;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a->At(x, y) != b->At(x, y)) return true;
  return false;
}

}  // namespace

// The first walker stops at the figure's place and jumps; a balloon let go
// under it carries it back up, it walks across and the score counts; the
// figure steps by the pointer; the first cheat word ends the game at 500.
TEST(BalloonHelp, FreePlayCatchesAWalkerAndEndsWithTheCheatWord) {
  // Two draws make the first walker stop and jump; then nobody stops.
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{0, 0}, std::vector<int32_t>{99});
  fixtures::SceneScenario s = FreePlay(draws);
  s.steps = minigames::Steps(
      minigames::FromTheBook(SCENE_BALLOON_HELP, 1),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitVisible(kFirst[0], 1, 30),
          fixtures::WaitFrames(2),
          fixtures::Capture("score 0"),
          fixtures::WaitVisible(kFirst[2], 1, 1200),
          fixtures::Press(),
          fixtures::Hold(3),
          fixtures::Release(),
          fixtures::WaitVisible(kFirst[3], 1, 400),
          StepFigureTo(4, -40),
          fixtures::WaitObjectFrame(kUnits, 2, 2400),
          fixtures::WaitFrames(2),
          fixtures::Capture("score 1"),
          fixtures::TypeWord("zimpoqu"),
          fixtures::WaitScene(SCENE_MAIN_MENU, 1200),
      });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  const long entered = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_BALLOON_HELP; });
  ASSERT_GE(entered, 0);
  const long first = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kFirst[0])].visible == 1; });
  EXPECT_LE(first - entered, 5) << "the first walker comes at once";
  const long caught = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kFirst[3])].visible == 1; });
  ASSERT_GT(caught, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(caught)].objects[Slot(kFirst[3])].x, Stop(5).x);
  EXPECT_LT(r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kFirst[4])].visible == 1; }), 0)
      << "nobody splashed";
  EXPECT_TRUE(Said(r, 501));
  const long won = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kHundreds)].frame == 6; });
  EXPECT_GE(won, 0) << "the digits show 500";
  EXPECT_TRUE(Differs(r.Frame("score 0"), r.Frame("score 1"), 733, 222, 749, 246)) << "the units digit on screen";
  EXPECT_TRUE(Differs(r.Frame("score 0"), r.Frame("score 1"), 386, 390, 430, 460)) << "the figure at stop 4";
}

// Nobody catches the first walker: it lands, the closing line for a score
// below 50 is said and the book follows. Without a sound device.
TEST(BalloonHelp, FreePlayEndsWhenAWalkerLands) {
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{0});
  fixtures::SceneScenario s = FreePlay(draws);
  s.setup.audio = "none";
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_BALLOON_HELP, 2),
                             std::vector<fixtures::SceneStep>{
                                 fixtures::WaitVisible(kFirst[4], 1, 2400),
                                 fixtures::WaitScene(SCENE_MAIN_MENU, 1200),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 494));
}

// A new story: the demonstration with the input off to line 474, a game at
// level 1 lost and started again at the same level, the cheat word to the
// last level, the prize caught at stop point 1, and no game after it.
TEST(BalloonHelp, StoryFromTheDemonstrationToThePrize) {
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{0});
  fixtures::SceneScenario s = Story(draws, {{kVarDemonstration, 1}, {kVarLevel, 1}});
  s.setup.cheatMode = true;
  s.watch.variables = {kVarDemonstration, kVarPrizeWon, kVarLevel};
  s.frameLimit = 14000;
  struct Looked {
    int32_t inputDuringDemo = -1, node493 = -1;
  };
  auto looked = std::make_shared<Looked>();
  s.steps = {
      fixtures::WaitScene(SCENE_MAP),
      minigames::ClickOnRow("K01", 0xE0101),
      fixtures::WaitScene(SCENE_BALLOON_HELP, 300),
      fixtures::WaitVisible(kFirst[0], 1, 1200),
      fixtures::Do("input during the demonstration",
                   [looked](fixtures::StepContext& c) { looked->inputDuringDemo = c.engine->userInputEnabled; }),
      fixtures::WaitVar(kVarDemonstration, 0, 2400),
      fixtures::WaitDialogIdle(),
      // A game at level 1, lost: the level stays.
      fixtures::ChooseAction(20, 250, 1),
      fixtures::WaitVisible(kFigure + 5, 1, 300),
      fixtures::WaitVisible(kFigure + 5, 0, 2400),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseAction(20, 250, 1),
      fixtures::WaitVisible(kFigure + 5, 1, 300),
      fixtures::WaitFrames(45),
      fixtures::TypeWord("zimpoqu"),
      fixtures::WaitObjectFrame(kLevelDisplay, 6, 300),
      StepFigureTo(1, -40),
      fixtures::WaitVar(kVarPrizeWon, 1, 2400),
      // The game's end: a fade, then line 500.
      fixtures::WaitUntil("line 500 begins", [](fixtures::StepContext& c) { return c.engine->MainDialog()->IsBusy() != 0; },
                          600),
      fixtures::WaitDialogIdle(),
      fixtures::Do("node 493",
                   [looked](fixtures::StepContext& c) { looked->node493 = c.frame->dialogEngine->IsNodeEnabled(0x1ED); }),
      fixtures::ChooseAction(20, 250, 1),
      fixtures::WaitFrames(90),
  };
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(looked->inputDuringDemo, 0);
  EXPECT_TRUE(Said(r, 473));
  EXPECT_TRUE(Said(r, 474));
  EXPECT_TRUE(Said(r, 476)) << "the lost game";
  EXPECT_TRUE(Said(r, 483));
  EXPECT_TRUE(Said(r, 500));
  const long lost = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kFirst[4])].visible == 1; });
  ASSERT_GE(lost, 0);
  EXPECT_EQ(looked->node493, 1);
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[2], 1) << "the cheat words do not write the level";
  EXPECT_EQ(last.held, std::vector<ItemId>{kPrizeItem});
  EXPECT_EQ(last.objects[Slot(kFigure + 5)].visible, 0) << "no game after the prize";
  EXPECT_EQ(last.objects[Slot(kMeter)].visible, 0);
}

// A saved game that has the prize: a story visit (the level from the game,
// the last one), then the same game's book and the balloons in free play,
// where the level stays the story's and the first walker passes the prize's
// stop point with the figure standing there: nothing drops, nothing is given.
TEST(BalloonHelp, FreePlayAfterTheStoryDropsNoPrize) {
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{99});
  fixtures::SceneScenario s = Story(draws, {{kVarLevel, kLastLevel}, {kVarPrizeWon, 1}});
  s.watch.variables = {kVarPrizeWon};
  s.frameLimit = 4000;
  const auto passedStopOne = [](fixtures::StepContext& c) {
    auto* walker = dynamic_cast<CSprite*>(c.Object(kFirst[0]));
    return walker && walker->visible && walker->x < Stop(1).x - 20;
  };
  s.steps = minigames::Steps(
      std::vector<fixtures::SceneStep>{
          fixtures::WaitScene(SCENE_MAP),
          minigames::ClickOnRow("K01", 0xE0101),
          fixtures::WaitScene(SCENE_BALLOON_HELP, 300),
          fixtures::WaitDialogIdle(),
          minigames::ClickHudButton(false),
      },
      minigames::FromTheBook(SCENE_BALLOON_HELP, 1),
      std::vector<fixtures::SceneStep>{
          StepFigureTo(1, -40),
          fixtures::WaitUntil("the first walker past stop point 1", passedStopOne, 900),
      });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  const long story = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_BALLOON_HELP; });
  ASSERT_GE(story, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(story)].objects[Slot(kLevelDisplay)].frame, static_cast<uint32_t>(kLastLevel));
  const long menu = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_MAIN_MENU; }, static_cast<size_t>(story));
  ASSERT_GT(menu, story);
  EXPECT_LT(r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kPrize)].visible == 1; }), 0) << "a prize";
  EXPECT_EQ(r.ticks.back().scene, SCENE_BALLOON_HELP);
  EXPECT_EQ(r.ticks.back().objects[Slot(kFigure + 1)].visible, 1) << "the figure waited at stop point 1";
  // The book's free play begins with nothing held and the variables cleared.
  EXPECT_TRUE(r.ticks.back().held.empty());
  EXPECT_EQ(r.ticks.back().variables[0], 0);
}

// The splash, the jump sounds and the walkers' wait animation left out of
// the archive: the game still ends when the walker lands.
TEST(BalloonHelp, FreePlayEndsOnAnArchiveWithoutTheSplash) {
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{0});
  fixtures::SceneScenario s = FreePlay(draws);
  const std::vector<DataId> left{0x80B0B, 0x80B07, 0x800B05, 0x800B09, 0x800B0A};
  s.setup.leftOut["K11"] = left;
  for (DataId d : left) s.expectedMisses.push_back("data " + minigames::HexId(d));
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_BALLOON_HELP, 2),
                             std::vector<fixtures::SceneStep>{
                                 fixtures::WaitVisible(kFirst[2], 1, 2400),
                                 fixtures::WaitScene(SCENE_MAIN_MENU, 1200),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 494));
}
