// The dart place in the running game on the placeholder data: darts thrown
// by stopping the two markers with the button as a player does, the
// opponent's turns, legs and the match, in free play from the book and in
// the story through the world map.
#include <gtest/gtest.h>

#include <algorithm>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/CCursor.h"
#include "engine/CSprite.h"
#include "scenes/rules/DartThrowingRules.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

using minigames::HexId;

namespace {

constexpr ObjectId kVerticalMarker = 0x10501, kHorizontalMarker = 0x10504;
constexpr ObjectId kPlayerCounter = 0x2050B, kOpponentCounter = 0x20519;
constexpr ObjectId kPlayerUnits = 0x2052B, kPlayerTens = 0x2052C;
constexpr ObjectId kPlayerWins = 0x20516, kOpponentWins = 0x20526;
constexpr ObjectId kHeroThrow = 0x20517, kOpponentThrow = 0x2052A;
constexpr ObjectId kPartnerIdle = 0x2051A, kOnlookerIdle = 0x20501;
constexpr StateVarId kVarItemGiven = 0x10501, kVarPlayerWins = 0x10502, kVarOpponentWins = 0x10503,
                     kVarMatchWon = 0x10504, kVarFirstVisit = 0x10505, kVarLockoutWon = 0x10601;
ObjectId PlayerDart(int n) { return 0x2052E + static_cast<ObjectId>(n); }
ObjectId OpponentDart(int n) { return 0x20533 + static_cast<ObjectId>(n); }

std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v = {kVerticalMarker, kHorizontalMarker, kPlayerCounter, kOpponentCounter, kPlayerUnits,
                             kPlayerTens,     kPlayerWins,       kOpponentWins,  kHeroThrow,      kOpponentThrow,
                             kPartnerIdle,    kOnlookerIdle};
  for (int n = 1; n <= 5; ++n) v.push_back(PlayerDart(n));
  for (int n = 1; n <= 5; ++n) v.push_back(OpponentDart(n));
  return v;
}
const fixtures::ObjectRecord& Rec(const fixtures::TickRecord& t, ObjectId id) {
  static const std::vector<ObjectId> watched = Watched();
  for (size_t i = 0; i < watched.size(); ++i)
    if (watched[i] == id) return t.objects[i];
  static const fixtures::ObjectRecord none;
  ADD_FAILURE() << "not watched: " << HexId(id);
  return none;
}

// The marker of one axis shown within a few pixels past the offset.
fixtures::SceneStep WaitMarker(ObjectId marker, int32_t offset, uint64_t budget = 900) {
  const bool horizontal = marker == kHorizontalMarker;
  return fixtures::WaitUntil(std::string(horizontal ? "horizontal" : "vertical") + " marker at " + std::to_string(offset),
                             [marker, offset, horizontal](fixtures::StepContext& c) {
                               auto* s = dynamic_cast<CSprite*>(c.Object(marker));
                               if (!s || !s->visible) return false;
                               const int32_t at = horizontal ? s->x - darts::kBoardLeft : s->y - darts::kBoardTop;
                               return at >= offset && at <= offset + 6;
                             },
                             budget);
}

fixtures::SceneStep WaitFrameOf(ObjectId id, uint32_t frame, uint64_t budget = 900) {
  return fixtures::WaitObjectFrame(id, frame, budget);
}

// One throw: the button stops the horizontal marker near h and, after a
// release, the vertical one near v; done when the dart counter shows it.
std::vector<fixtures::SceneStep> Throw(int dart, int32_t h, int32_t v) {
  return {WaitMarker(kHorizontalMarker, h), fixtures::Press(), fixtures::WaitFrames(2), fixtures::Release(),
          WaitMarker(kVerticalMarker, v),   fixtures::Press(), fixtures::WaitFrames(2), fixtures::Release(),
          WaitFrameOf(kPlayerCounter, static_cast<uint32_t>(dart + 1))};
}

std::vector<fixtures::SceneStep> Words(std::initializer_list<const char*> words) {
  std::vector<fixtures::SceneStep> out;
  for (const char* w : words) {
    // A word that changes the wins waits for its sound before the next.
    out.push_back(fixtures::TypeWord(w));
    out.push_back(fixtures::WaitFrames(30));
  }
  return out;
}

bool Said(const fixtures::SceneRun& r, uint32_t node, int control = 0) {
  return r.Find([node, control](const fixtures::TickRecord& t) {
           return t.dialog[control].busy && t.dialog[control].node == node;
         }) >= 0;
}

}  // namespace

// Free play at difficulty 1 at 60 Hz: a throw stopped for 4 points after a
// button held down that throws nothing, a miss that leaves no dart, the
// opponent's five throws, the leg's end, the next leg by a click on the
// opponent, cheat words and a won leg: the match is won and the book comes.
TEST(DartThrowing, FreePlayFromTheBookToItsEnd) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.watch.objects = Watched();
  s.frameLimit = 20000;
  bool heldThrew = true;
  s.steps = minigames::Steps(
      minigames::FromTheBook(SCENE_DART_THROWING, 1),
      std::vector<fixtures::SceneStep>{
          fixtures::PointAt(100, 100),
          // The first throw: the button stays down after the first marker.
          WaitMarker(kHorizontalMarker, 86),
          fixtures::Press(),
          fixtures::WaitUntil("the vertical marker moves",
                              [](fixtures::StepContext& c) {
                                auto* m = dynamic_cast<CSprite*>(c.Object(kVerticalMarker));
                                return m && m->visible && m->y > darts::kBoardTop + 20;
                              }),
          fixtures::Hold(60),
          fixtures::Do("nothing thrown while held",
                       [&heldThrew](fixtures::StepContext& c) {
                         auto* t = dynamic_cast<CSprite*>(c.Object(kPlayerCounter));
                         heldThrew = !t || t->frame != 1;
                       }),
          fixtures::Release(),
          WaitMarker(kVerticalMarker, 64),
          fixtures::Press(),
          fixtures::WaitFrames(2),
          fixtures::Release(),
          WaitFrameOf(kPlayerCounter, 2),
      },
      // The second: both markers stopped at once, far off the board's middle.
      Throw(2, 0, 0), Throw(3, 66, 66), Throw(4, 66, 66), Throw(5, 66, 66),
      std::vector<fixtures::SceneStep>{
          WaitFrameOf(kOpponentCounter, 6, 1500),
          fixtures::WaitUntil("between legs",
                              [](fixtures::StepContext& c) { return c.engine->cursor && c.engine->cursor->visible; }, 2400),
          fixtures::WaitDialogIdle(),
          minigames::ClickOnSprite(kOpponentThrow),
          WaitMarker(kHorizontalMarker, 10),
      },
      Words({"yarblicket", "kolumbix", "vretsnag", "vretsnag", "vretsnag", "vretsnag", "vretsnag"}),
      Throw(5, 66, 66),
      std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAIN_MENU, 3000), fixtures::WaitFrames(10)});

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_FALSE(heldThrew) << "a press still held from the first marker throws nothing";

  // The horizontal marker moves 2 pixels a tick at 60 Hz (difficulty 1).
  long moving = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kHorizontalMarker).visible && Rec(t, kHorizontalMarker).x > 340; });
  ASSERT_GT(moving, 0);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(moving)], kHorizontalMarker).x -
                Rec(r.ticks[static_cast<size_t>(moving - 1)], kHorizontalMarker).x,
            2);

  // The first dart scored 4 and stands in the board; the second missed and
  // left none.
  const long first = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kPlayerCounter).frame == 2; });
  ASSERT_GT(first, 0);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(first)], kPlayerUnits).frame, 5u);
  EXPECT_TRUE(Rec(r.ticks[static_cast<size_t>(first)], PlayerDart(1)).visible);
  const long second = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kPlayerCounter).frame == 3; });
  ASSERT_GT(second, first);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(second)], kPlayerUnits).frame, 5u) << "no points";
  EXPECT_FALSE(Rec(r.ticks[static_cast<size_t>(second)], PlayerDart(2)).visible);

  // The leg ended with its lines; the second one was won and the match with it.
  EXPECT_TRUE(Said(r, 94) || Said(r, 77) || Said(r, 93));
  EXPECT_TRUE(Said(r, 76));
  EXPECT_TRUE(Said(r, 104));
  EXPECT_FALSE(Said(r, 72)) << "the opening line is the story's";
  const long won = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kPlayerWins).frame == 6; });
  EXPECT_GT(won, second);
}

// At 85 Hz the markers move a pixel a tick at difficulty 1.
TEST(DartThrowing, AtEightyFiveHertzTheMarkerStepsOnePixel) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_DART_THROWING;
  s.setup.storyMode = 0;
  s.setup.difficulty = 1;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.refreshRate = 85;
  s.watch.objects = Watched();
  s.steps = {WaitMarker(kHorizontalMarker, 20), fixtures::WaitFrames(5)};
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  const long moving = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kHorizontalMarker).visible && Rec(t, kHorizontalMarker).x > 340; });
  ASSERT_GT(moving, 0);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(moving)], kHorizontalMarker).x -
                Rec(r.ticks[static_cast<size_t>(moving - 1)], kHorizontalMarker).x,
            1);
}

// The story from the world map: the greeting once, the partner's offer (the
// screen fades out and in, the opening line once), a leg won and stored, the
// place left by the map between legs and entered again with the stored wins,
// then the cheat word: the match won, the prize, the offer closed; the
// stored wins are the last leg's, not the cheat's.
TEST(DartThrowing, StoryThroughTheMap) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 1;
  s.setup.cheatMode = true;
  s.setup.variables = {{kVarFirstVisit, 1}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarPlayerWins, kVarOpponentWins, kVarMatchWon, kVarFirstVisit};
  s.frameLimit = 20000;
  constexpr ItemId kPrize = 0xA2501;
  bool offerOpen = false;
  std::vector<fixtures::SceneStep> tenPoints;
  for (int i = 0; i < 10; ++i) {
    tenPoints.push_back(fixtures::TypeWord("vretsnag"));
    tenPoints.push_back(fixtures::WaitFrames(2));
  }
  // In the place: its line over, the partner's offer taken, the match on.
  const std::vector<fixtures::SceneStep> intoTheMatch{
      fixtures::WaitScene(SCENE_DART_THROWING),
      fixtures::WaitFrames(5),
      fixtures::WaitDialogIdle(0, 1500),
      fixtures::ChooseActionOn(kPartnerIdle, 1),  // the partner, by its picture
      WaitMarker(kHorizontalMarker, 10, 1500),
      fixtures::WaitDialogIdle(0, 1500),
  };
  s.steps = minigames::Steps(
      minigames::OnTheMapTo(SCENE_DART_THROWING), intoTheMatch,
      std::vector<fixtures::SceneStep>{
          // The last dart of the leg each, with the player well ahead.
          fixtures::TypeWord("kolumbix"),
          fixtures::WaitFrames(5),
      },
      tenPoints, Throw(5, 66, 66),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitUntil("between legs",
                              [](fixtures::StepContext& c) { return c.engine->cursor && c.engine->cursor->visible; }, 2400),
          fixtures::WaitDialogIdle(0, 1500),
      },
      minigames::ByTheMapTo(SCENE_DART_THROWING), intoTheMatch,
      std::vector<fixtures::SceneStep>{
          fixtures::TypeWord("zimpoqu"),
          fixtures::WaitVar(kVarMatchWon, 1, 3000),
          fixtures::WaitDialogIdle(0, 1500),
          fixtures::Do("the offer", [&offerOpen](fixtures::StepContext& c) {
            offerOpen = c.frame->dialogEngine->IsNodeEnabled(64) != 0;
          }),
          fixtures::WaitFrames(10),
      });

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // Times the main control comes to a line in ticks [from, to).
  auto count = [&r](uint32_t node, size_t from = 0, size_t to = SIZE_MAX) {
    int n = 0;
    for (size_t i = from; i < r.ticks.size() && i < to; ++i)
      if (r.ticks[i].dialog[0].busy && r.ticks[i].dialog[0].node == node && (i == 0 || r.ticks[i - 1].dialog[0].node != node))
        ++n;
    return n;
  };
  EXPECT_EQ(count(47), 1) << "the greeting on the first visit only";
  EXPECT_EQ(count(64), 2) << "the partner answers the action with the offer at each visit";
  EXPECT_TRUE(Said(r, 104));
  EXPECT_TRUE(Said(r, 106));
  EXPECT_FALSE(offerOpen) << "the partner's offer is closed after the match";

  // The won leg stored, shown again after the return.
  const long stored = r.Find([](const fixtures::TickRecord& t) { return t.variables[0] == 1; });
  ASSERT_GT(stored, 0);
  const long back = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_MAP; }, static_cast<size_t>(stored));
  ASSERT_GT(back, stored);
  const long again = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_DART_THROWING; }, static_cast<size_t>(back));
  ASSERT_GT(again, back);
  const long shown = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kPlayerWins).visible; }, static_cast<size_t>(again));
  ASSERT_GE(shown, again);
  EXPECT_EQ(count(72, 0, static_cast<size_t>(back)), 1) << "the opening line once a visit";
  EXPECT_EQ(count(47, static_cast<size_t>(back)), 0) << "no greeting on the second visit";
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(shown)], kPlayerWins).frame, 2u);

  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[2], 1) << "the match won";
  EXPECT_EQ(last.variables[0], 1) << "the cheat leaves the stored wins";
  EXPECT_EQ(last.variables[1], r.ticks[static_cast<size_t>(stored)].variables[1]);
  EXPECT_EQ(last.variables[3], 0);
  EXPECT_NE(std::find(last.held.begin(), last.held.end(), kPrize), last.held.end()) << "the prize";
}

// The story's player back in the place with legs of an earlier visit
// stored: one leg thrown wins the match, the prize, the map. Once: the
// free-play table shows the player repeats.
TEST(DartThrowing, TheStorysPlayerWinsOnFromLegsWonBefore) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.setup.variables = {{kVarPlayerWins, 4}, {kVarOpponentWins, 3}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarPlayerWins, kVarOpponentWins, kVarMatchWon};
  s.frameLimit = 20000;
  s.steps = minigames::PlayedFromTheMap(SCENE_DART_THROWING, 2);
  ASSERT_FALSE(s.steps.empty());
  const fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(minigames::OnTheMapHolding(r, 0xA2501));
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[2], 1) << "the match won";
  EXPECT_EQ(last.variables[0], 5) << "the fifth leg stored";
  // Five darts of the one leg, each in the board's middle.
  const long fifth = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kPlayerCounter).frame == 6; });
  ASSERT_GT(fifth, 0);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(fifth)], kPlayerTens).frame, 3u) << "25 points";
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(fifth)], kPlayerUnits).frame, 6u);
  EXPECT_TRUE(Said(r, 94));
  EXPECT_TRUE(Said(r, 104));
}
