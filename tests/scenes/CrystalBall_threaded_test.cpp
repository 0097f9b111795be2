// The crystal-ball game in the running game on the placeholder data: free
// play from the book, the story from the map's third place; the player's
// turn taken by clicking its seat and the ball's symbol answered by pressing
// what it shows, as a player does.
#include <gtest/gtest.h>

#include <memory>

#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneId.h"
#include "engine/CCursor.h"
#include "engine/CSprite.h"
#include "scenes/rules/CrystalBallRules.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameDraws.h"
#include "tests/scenes/MiniGameSteps.h"

using namespace crystal;

namespace {

constexpr StateVarId kVarFirstVisit = 0x10801;
constexpr ItemId kPrizeItem = 0xA2801;
constexpr ObjectId kPlayerFirstToken = 0x1080E, kFirstToken1 = 0x1082C;
constexpr ObjectId kPot1 = 0x20803;
constexpr int32_t kSeatX = 220, kSeatY = 420;  // the player's turn region
constexpr int32_t kSeerX = 243, kSeerY = 226;   // participant 1's group

std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v{kPot1, kFirstToken1 + 9, kPlayerFirstToken + 9, kPlayerFirstToken + 10};
  for (int s = 1; s <= 5; ++s) v.push_back(SymbolObject(s));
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

// Where the player presses for a symbol: the ball, or the prop it shows.
std::pair<int32_t, int32_t> AnswerFor(int32_t symbol) {
  switch (symbol) {
    case 1: return {378, 326};
    case 2: return minigames::MiddleOf("K08", 0x10802);
    case 3: return minigames::MiddleOf("K08", 0x10804);
    case 4: return minigames::MiddleOf("K08", 0x10803);
    default: return minigames::MiddleOf("K08", 0x10801);
  }
}

// The player's turn: the pointer on the seat until it shows the turn is
// the player's, then a click.
std::vector<fixtures::SceneStep> TakeTurn(uint64_t budget = 3000) {
  return {fixtures::PointAt(kSeatX, kSeatY),
          fixtures::WaitUntil("the player's turn",
                              [](fixtures::StepContext& c) { return c.engine->cursor && c.engine->cursor->GetKind() == 2; },
                              budget),
          fixtures::Click()};
}

// Once a symbol shows, a press on what it asks for.
fixtures::SceneStep AnswerTheBall() {
  return {"answer the ball", 600, [](fixtures::StepContext& c) {
            int64_t& phase = c.scratch["phase"];
            if (phase == 0) {
              for (int s = 1; s <= 5; ++s)
                if (auto* sprite = dynamic_cast<CSprite*>(c.Object(SymbolObject(s))); sprite && sprite->visible) {
                  const auto [x, y] = AnswerFor(s);
                  c.scratch["x"] = x;
                  c.scratch["y"] = y;
                  phase = 1;
                }
              return false;
            }
            if (phase == 1) {
              int32_t sx, sy;
              c.Scroll(&sx, &sy);
              if (!c.MoveTowards(static_cast<int32_t>(c.scratch["x"]) - sx, static_cast<int32_t>(c.scratch["y"]) - sy))
                return false;
              c.Button(false, true);
              phase = 2;
              return false;
            }
            if (phase < 6) {
              ++phase;
              return false;
            }
            c.Button(false, false);
            return true;
          }};
}

// A cheat word typed again every second until it shows (a word typed while
// the game waits for an animation or a line may be read only later).
fixtures::SceneStep TypeUntil(const std::string& word, std::function<bool(fixtures::StepContext&)> done,
                              uint64_t budget = 1200) {
  return {"type " + word + " until it acts", budget, [word, done](fixtures::StepContext& c) {
            if (done(c)) return true;
            if (c.tick % 60 == 0) fixtures::TypeWord(word).run(c);
            return false;
          }};
}

// Until the condition holds, the player takes each of its turns (a click on
// the seat whenever it shows the turn is the player's) and answers nothing.
fixtures::SceneStep PlayUntil(std::string name, std::function<bool(fixtures::StepContext&)> done, uint64_t budget = 4000) {
  return {std::move(name), budget, [done](fixtures::StepContext& c) {
            if (done(c)) return true;
            int64_t& clicking = c.scratch["clicking"];
            if (!clicking) {
              int32_t sx, sy;
              c.Scroll(&sx, &sy);
              if (!c.MoveTowards(kSeatX - sx, kSeatY - sy)) return false;
              if (c.engine->cursor && c.engine->cursor->GetKind() == 2) clicking = 1;
              return false;
            }
            // Down, up, then a pause so the next click is not a double one.
            if (clicking == 1) c.Button(false, true);
            if (clicking == 3) c.Button(false, false);
            if (++clicking > 40) clicking = 0;
            return false;
          }};
}

bool TokenShown(fixtures::StepContext& c, ObjectId token) {
  auto* s = dynamic_cast<CSprite*>(c.Object(token));
  return s && s->visible;
}

// The player down to one token: the two computer participants take one each.
std::vector<fixtures::SceneStep> Drain() {
  std::vector<fixtures::SceneStep> v;
  for (int n = 9; n >= 1; --n)
    v.push_back(TypeUntil(n % 2 ? "yq" : "wx", [n](fixtures::StepContext& c) {
      return !TokenShown(c, kPlayerFirstToken + static_cast<ObjectId>(n));
    }));
  return v;
}

fixtures::SceneScenario FreePlay() {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.watch.objects = Watched();
  s.frameLimit = 12000;
  return s;
}

}  // namespace

// Participant 1 begins and pays; the player takes its turn and answers the
// ball first: the pot is the player's. Then the first cheat word empties
// both others: their drop-out lines, the player's win and the book.
TEST(CrystalBall, FreePlayAPotWonAndTheCheatWord) {
  // Every symbol asks for the ball.
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{0});
  fixtures::SceneScenario s = FreePlay();
  s.setup.draws = draws.get();
  s.setup.beforeRun = [draws] { draws->Restart(); };
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_CRYSTAL_BALL, 1),
                             TakeTurn(),
                             std::vector<fixtures::SceneStep>{
                                 AnswerTheBall(),
                                 fixtures::WaitVisible(kPlayerFirstToken + 9, 1, 900),
                                 // While the pot's line is said, before the next turn's payment.
                                 fixtures::TypeWord("zimpoqu"),
                                 fixtures::WaitDialogIdle(),
                                 fixtures::Capture("after the pot"),
                                 PlayUntil("the match's end", [](fixtures::StepContext& c) {
                                   return c.CurrentScene() == SCENE_MAIN_MENU;
                                 }),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  // Participant 1's first token left its pile and its pot pile shows one.
  const long paid = r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(kPot1)].visible == 1; });
  ASSERT_GE(paid, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(paid)].objects[Slot(kPot1)].frame, 1u);
  EXPECT_EQ(r.ticks[static_cast<size_t>(paid)].objects[Slot(kFirstToken1 + 9)].visible, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(paid)].objects[Slot(kPlayerFirstToken + 9)].visible, 1) << "the player pays later";
  EXPECT_TRUE(Said(r, 373));
  EXPECT_TRUE(Said(r, 419));
  EXPECT_TRUE(Said(r, 437));
  EXPECT_TRUE(Said(r, 381));
  // The player's pile on screen: its tenth token against the background
  // below the piles.
  const fixtures::CapturedFrame* b = r.Frame("after the pot");
  ASSERT_TRUE(b);
  const Point token = TokenAt(0, 9), none{728, 160};
  int differ = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) differ += b->At(token.x + x, token.y + y) != b->At(none.x + x, none.y + y);
  EXPECT_GT(differ, 20);
}

// Every turn's symbol asks for the wand: the player's press on that prop,
// not on the ball, takes the pot; the hero's wand reaction hides the prop
// while it is in the hero's hand and puts it back.
TEST(CrystalBall, FreePlayAPotWonAtTheWand) {
  constexpr ObjectId kWand = 0x10804, kHeroWand = 0x20808;
  // 3 everywhere: the symbol draw gives 3 (the wand) while the pot holds one
  // token; the others answer it too, 1.2 s later.
  auto draws = std::make_shared<minigames::PinnedDraws>(std::vector<int32_t>{}, std::vector<int32_t>{3});
  fixtures::SceneScenario s = FreePlay();
  s.setup.draws = draws.get();
  s.setup.beforeRun = [draws] { draws->Restart(); };
  s.watch.objects.insert(s.watch.objects.end(), {kWand, kHeroWand});
  const size_t wand = s.watch.objects.size() - 2, heroWand = wand + 1;
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_CRYSTAL_BALL, 1), TakeTurn(),
                             std::vector<fixtures::SceneStep>{
                                 AnswerTheBall(),
                                 fixtures::WaitVisible(kPlayerFirstToken + 9, 1, 900),
                                 fixtures::WaitDialogIdle(),
                             });
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 373)) << "the player took the pot";
  EXPECT_LT(r.Find([](const fixtures::TickRecord& t) { return t.objects[Slot(SymbolObject(1))].visible == 1; }), 0)
      << "the ball's own symbol never showed";
  const long reacted = r.Find([heroWand](const fixtures::TickRecord& t) { return t.objects[heroWand].visible == 1; });
  ASSERT_GE(reacted, 0) << "the hero's wand reaction";
  EXPECT_EQ(r.ticks[static_cast<size_t>(reacted)].objects[Slot(SymbolObject(3))].visible, 1);
  const long taken = r.Find([wand](const fixtures::TickRecord& t) { return t.objects[wand].visible == 0; },
                            static_cast<size_t>(reacted));
  ASSERT_GE(taken, 0) << "the wand in the hero's hand";
  EXPECT_GE(r.Find([wand](const fixtures::TickRecord& t) { return t.objects[wand].visible == 1; }, static_cast<size_t>(taken)),
            0)
      << "and back on the table";
}

// The player drained to one token pays it at its turn and drops out first:
// line 392 and the book. Without a sound device.
TEST(CrystalBall, FreePlayThePlayerDrainedDropsOut) {
  fixtures::SceneScenario s = FreePlay();
  s.setup.audio = "none";
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_CRYSTAL_BALL, 2),
                             std::vector<fixtures::SceneStep>{fixtures::WaitFrames(20)}, Drain(),
                             std::vector<fixtures::SceneStep>{
                                 fixtures::WaitUntil("one token left",
                                                     [](fixtures::StepContext& c) {
                                                       auto* second = dynamic_cast<CSprite*>(c.Object(kPlayerFirstToken + 1));
                                                       auto* first = dynamic_cast<CSprite*>(c.Object(kPlayerFirstToken));
                                                       return first && second && first->visible && !second->visible;
                                                     },
                                                     300),
                             },
                             TakeTurn(6000),
                             std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAIN_MENU, 3000)});
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 392));
}

// The story: line 356 on the first visit, a match from the talk, won by
// the cheat word (line 377, the talk's nodes switched, the participants
// hot again), the prize from the talk, and a second match in which the
// player drops out and goes to the map.
TEST(CrystalBall, StoryFromTheWelcomeToTheMap) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 3;
  s.setup.cheatMode = true;
  s.setup.variables = {{kVarFirstVisit, 1}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarFirstVisit};
  s.frameLimit = 16000;
  struct Looked {
    int32_t n365 = -1, n368 = -1, n370 = -1;
  };
  auto looked = std::make_shared<Looked>();
  s.steps = minigames::Steps(
      std::vector<fixtures::SceneStep>{
          fixtures::WaitScene(SCENE_MAP),
          minigames::ClickOnRow("K01", 0xE0103),
          fixtures::WaitScene(SCENE_CRYSTAL_BALL, 300),
          fixtures::WaitVar(kVarFirstVisit, 0, 60),
          // Line 356: the hero turns to the others for it, and back after it.
          fixtures::WaitUntil("the hero turns to the others",
                              [](fixtures::StepContext& c) { return c.engine->hero && c.engine->hero->targetFacing == 315; }, 300),
          fixtures::WaitUntil("the hero turns back",
                              [](fixtures::StepContext& c) { return c.engine->hero && c.engine->hero->targetFacing == 225; }, 900),
          fixtures::WaitDialogIdle(),
          fixtures::ChooseAction(kSeerX, kSeerY, 1),
          fixtures::ChooseOption(0),
          fixtures::WaitVisible(0x10805, 1, 900),
          // Before the first payment.
          fixtures::TypeWord("zimpoqu"),
          PlayUntil("the talk's nodes switched",
                    [](fixtures::StepContext& c) { return c.frame->dialogEngine->IsNodeEnabled(368) != 0; }),
          fixtures::WaitDialogIdle(),
          fixtures::Do("nodes",
                       [looked](fixtures::StepContext& c) {
                         looked->n365 = c.frame->dialogEngine->IsNodeEnabled(365);
                         looked->n368 = c.frame->dialogEngine->IsNodeEnabled(368);
                         looked->n370 = c.frame->dialogEngine->IsNodeEnabled(370);
                       }),
          // The prize from the talk.
          fixtures::ChooseAction(kSeerX, kSeerY, 1),
          fixtures::ChooseOption(0),
          fixtures::WaitUntil("the prize",
                              [](fixtures::StepContext& c) {
                                for (ItemId i : c.frame->stateMachine->GetHeldList())
                                  if (i == kPrizeItem) return true;
                                return false;
                              },
                              900),
          fixtures::WaitDialogIdle(),
          // Another match: the player drained drops out.
          fixtures::ChooseAction(kSeerX, kSeerY, 1),
          fixtures::ChooseOption(1),
          fixtures::WaitFrames(30),
      },
      Drain(), TakeTurn(6000), std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAP, 3000)});
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 356));
  EXPECT_TRUE(Said(r, 377));
  EXPECT_TRUE(Said(r, 392));
  EXPECT_EQ(looked->n365, 0);
  EXPECT_EQ(looked->n368, 1);
  EXPECT_EQ(looked->n370, 1);
  EXPECT_EQ(r.ticks.back().held, std::vector<ItemId>{kPrizeItem});
}

// The pay and ball animations, the symbol-0 animation and the reaction
// sounds left out: the drained player's drop-out still comes.
TEST(CrystalBall, FreePlayOnAnArchiveWithoutTheAnimationsItWaitsFor) {
  fixtures::SceneScenario s = FreePlay();
  const std::vector<DataId> left{0x80810, 0x80811, 0x80812, 0x8080E, 0x8080F, 0x80814, 0x800802, 0x800803, 0x800804};
  s.setup.leftOut["K08"] = left;
  for (DataId d : left) s.expectedMisses.push_back("data " + minigames::HexId(d));
  s.steps = minigames::Steps(minigames::FromTheBook(SCENE_CRYSTAL_BALL, 2),
                             std::vector<fixtures::SceneStep>{fixtures::WaitFrames(20)}, Drain(), TakeTurn(6000),
                             std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAIN_MENU, 3000)});
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 392));
}
