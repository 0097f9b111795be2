// The board race in the running game on the placeholder data, played as a
// player plays it: the spinner clicked, the task's pictures clicked, the step
// cards picked through the action selector, the host talked to, cheat words
// typed. Draws are pinned where a path must be forced; the others come from
// the shared generator, seeded from the virtual clock, so runs repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndGame.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneId.h"
#include "engine/CAnimation.h"
#include "engine/CMusic.h"
#include "engine/CSoundBase.h"
#include "engine/CSprite.h"
#include "scenes/CTirrick.h"
#include "scenes/rules/BookRules.h"
#include "scenes/rules/MapRules.h"
#include "scenes/rules/TirrickRules.h"
#include "tests/fixtures/PlayerSteps.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

using namespace boardrace;

namespace {

using fixtures::SceneScenario;
using fixtures::SceneStep;
using fixtures::StepContext;
using fixtures::TickRecord;

constexpr uint32_t kSpinner = 0x2073E;
constexpr uint32_t kRightMark = 0x2073F, kWrongMark = 0x20740;
constexpr uint32_t kForwardCards = 0x20701;
constexpr uint32_t kForwardNumbers = 0x20741;
constexpr uint32_t kHostGesture = 0x2070A, kHostIdle = 0x20708;
constexpr uint32_t kPrizes = 0x107F4;
constexpr uint32_t kTick = 0xD070C, kStrikeSound = 0xD0708, kPenaltyLoop = 0xD0709;
constexpr MusicId kHostMusic = 0xC000F, kRaceMusic = 0xC0008;
constexpr StateVarId kWonAlone = 0x10701, kHandicap1 = 0x10702, kHandicap2 = 0x10703;  // watched in this order
constexpr ItemId kPrize = 0xA2701;

const RacePiece& Piece(uint32_t p) { return Tirrick().pieces[p]; }

// What the race did, read at the end of every tick: one line per change of
// its flow, the sounds heard start, the lines said, the pauses.
struct Trace {
  std::vector<std::string> flow;
  std::vector<std::string> sounds;  // "0xd070c" per start heard
  std::map<uint32_t, int32_t> soundState;
  std::vector<int32_t> facings;  // the hero's target facing as it changed
  int32_t lastFacing = -2;
  std::vector<MusicId> tunes;  // as they began to play
  std::map<MusicId, int32_t> musicState;
  std::string last;

  void Note(StepContext& c) {
    const TirrickState& s = Tirrick();
    std::string l = "state " + std::to_string(s.state) + " piece " + std::to_string(s.current) + " task " +
                    std::to_string(s.taskSub) + " spinner " + std::to_string(s.spinnerSub) + " skip " +
                    std::to_string(s.skipActive) + "/" + std::to_string(s.skipTurns) + " squares";
    for (const RacePiece& p : s.pieces)
      l += " " + std::to_string(p.to) + (p.status ? "x" : "") + (p.winner ? "w" : "");
    if (l != last) {
      flow.push_back(l + " at " + std::to_string(c.Frames()));
      last = l;
    }
    for (uint32_t id = 0xD0701; id <= 0xD070C; ++id) {
      auto* sound = dynamic_cast<CSoundBase*>(c.Object(id));
      const int32_t now = sound ? sound->state : 0;
      if (now == SOUND_STATE_PLAYING && soundState[id] != SOUND_STATE_PLAYING) sounds.push_back(Hex(id));
      soundState[id] = now;
    }
    const int32_t facing = c.engine && c.engine->hero ? c.engine->hero->targetFacing : -1;
    if (facing != lastFacing) facings.push_back(facing);
    lastFacing = facing;
    for (MusicId m : {kHostMusic, kRaceMusic}) {
      CMusic* music = c.engine ? c.engine->FindMusic(m) : nullptr;
      const int32_t now = music ? music->state : 0;
      if (now == SOUND_STATE_PLAYING && musicState[m] != SOUND_STATE_PLAYING) tunes.push_back(m);
      musicState[m] = now;
    }
  }
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
  }
  size_t Heard(uint32_t id) const { return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), Hex(id))); }
  // Index of the first flow line containing `what` at or after `from`.
  long FlowAt(const std::string& what, long from = 0) const {
    for (size_t i = static_cast<size_t>(from); i < flow.size(); ++i)
      if (flow[i].find(what) != std::string::npos) return static_cast<long>(i);
    return -1;
  }
};

// Every step of a scenario notes the race first.
void Traced(SceneScenario& s, const std::shared_ptr<Trace>& trace) {
  for (SceneStep& step : s.steps)
    step.run = [trace, run = step.run](StepContext& c) {
      trace->Note(c);
      return run(c);
    };
}

SceneStep Until(std::string name, std::function<bool(const TirrickState&)> done, uint64_t budget = 1500) {
  return fixtures::WaitUntil(std::move(name), [done](StepContext&) { return done(Tirrick()); }, budget);
}

using players::ChooseActionWhere;
using players::ClickWhere;
using players::Spot;
Spot Middle(StepContext& c, ObjectId id) { return players::MiddleOf(c, id); }

// The player's turn: the spinner waiting, then clicked where it stands.
void Spin(std::vector<SceneStep>& steps) {
  steps.push_back(fixtures::WaitDialogIdle());
  steps.push_back(Until("the spinner waits", [](const TirrickState& s) {
    return s.state == RACE_SPIN && s.spinnerSub == 0;
  }, 4000));
  steps.push_back(ClickWhere("click the spinner", [](StepContext& c) { return Middle(c, kSpinner); }));
  steps.push_back(Until("the spinner stops", [](const TirrickState& s) { return s.spinnerSub == 2; }, 600));
}

// The task's choices up and the control quiet, then the right (or a wrong)
// picture clicked.
void Answer(std::vector<SceneStep>& steps, bool right) {
  steps.push_back(Until("the choices show", [](const TirrickState& s) { return s.taskSub == TASK_ANSWER; }, 1200));
  steps.push_back(fixtures::WaitDialogIdle());
  steps.push_back(ClickWhere(right ? "the right picture" : "a wrong picture", [right](StepContext& c) {
    const Task& t = Tirrick().task;
    for (uint32_t k = 0; k < t.choiceCount; ++k)
      if ((t.choices[k] == t.rightAnswer) == right) return Middle(c, t.choices[k]);
    return Spot{};
  }));
  steps.push_back(Until("the answer taken", [](const TirrickState& s) { return s.taskSub >= TASK_CLEAR; }, 300));
}

// The next turn is the player's, or the race is over.
SceneStep PlayerTurnOrEnd(uint64_t budget = 5000) {
  return Until("the player's turn", [](const TirrickState& s) {
    return (s.state == RACE_SPIN && s.spinnerSub == 0) || s.gameOver;
  }, budget);
}

// Opponent answers, by the chance drawn: 0 is right for any chance, 99 wrong.
constexpr int32_t kRight = 0, kWrong = 99;
// A layout for every lane: bonus squares on 1, 9 and 13, penalty squares on
// 11 and 15, advance on 17 and 21, retreat on 19 (picks among the squares
// still free, in the order the kinds are placed).
const std::vector<int32_t> kLaneLayout = {20, 18, 16, 0, 12, 10, 8, 6};
std::vector<int32_t> EveryLane(const std::vector<int32_t>& lane) {
  std::vector<int32_t> out;
  for (int i = 0; i < 3; ++i) out.insert(out.end(), lane.begin(), lane.end());
  return out;
}

SceneScenario Race(int32_t story) {
  SceneScenario s;
  s.setup.storyMode = story;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.cheatMode = true;
  s.frameLimit = 30000;
  s.watch.variables = {kWonAlone, kHandicap1, kHandicap2};
  s.watch.objects = {kSpinner, kRightMark, kWrongMark};
  for (uint32_t p = 0; p < 3; ++p) {
    const RacePiece piece = MakePiece(p, 2);
    for (uint32_t id : {piece.container, piece.idle, piece.rightMark, piece.wrongMark, piece.wrongAnswer,
                        piece.winning, piece.pose, piece.overlay, piece.strike})
      s.watch.objects.push_back(id);
  }
  for (uint32_t k = 0; k < 3; ++k) s.watch.objects.push_back(kForwardCards + k);
  for (uint32_t k = 0; k < 3; ++k) s.watch.objects.push_back(kForwardNumbers + k);
  for (uint32_t k = 0; k < 3; ++k) s.watch.objects.push_back(kPrizes + k);
  s.watch.objects.push_back(kHostGesture);
  return s;
}

size_t Slot(const SceneScenario& s, ObjectId id) {
  return static_cast<size_t>(std::find(s.watch.objects.begin(), s.watch.objects.end(), id) - s.watch.objects.begin());
}

SceneScenario Story() {
  SceneScenario s = Race(1);
  s.setup.enter = SCENE_TIRRICK;
  return s;
}

// The dialogue nodes the main control spoke, in order.
std::vector<uint32_t> NodesSaid(const fixtures::SceneRun& r) {
  std::vector<uint32_t> out;
  for (const TickRecord& t : r.ticks)
    if (t.dialog[0].busy && t.dialog[0].node && (out.empty() || out.back() != t.dialog[0].node))
      out.push_back(t.dialog[0].node);
  return out;
}
bool Said(const fixtures::SceneRun& r, uint32_t node) {
  const auto n = NodesSaid(r);
  return std::find(n.begin(), n.end(), node) != n.end();
}
bool EverVisible(const fixtures::SceneRun& r, size_t slot) {
  return r.Find([slot](const TickRecord& t) { return t.objects[slot].visible == 1; }) >= 0;
}

// Puts a piece on a square as a race left there would have it.
void PutPiece(StepContext& c, uint32_t p, uint32_t square) {
  RacePiece& piece = Tirrick().pieces[p];
  piece.to = piece.from = square;
  piece.x = piece.targetX = piece.laneX[square];
  piece.y = LaneY(piece, piece.x);
  if (auto* box = dynamic_cast<CSprite*>(c.Object(piece.container))) box->SetPosition(piece.x, piece.y);
}

// Talks to the host through the selector's first action.
SceneStep TalkToHost() {
  return ChooseActionWhere("talk to the host", [](StepContext& c) { return Middle(c, kHostIdle); }, 1, 600);
}

// ---- free play ---------------------------------------------------------------------

// Entered from the book: the board set up behind a blank screen, a yes/no
// task answered right, the opponents answering right and wrong, a bonus
// square's forward card picked through the selector, a cheat word, the
// player's win alone, and back to the main menu.
struct FreePlayLook {
  int32_t blankedAtArrival = -1;
  int32_t blankedOnBoard = -1;
  uint64_t spinStopped = 0;
  int32_t scrollOnSquare1 = -1;
  uint32_t cardPicked = 99;
  uint32_t squareAfterCard = 99;
};

// The race's entry on the book's mini-game page, as a player reaches it:
// the mini-games, the entry, a difficulty.
void FromTheBook(SceneScenario& s) {
  s.setup.enter = SCENE_MAIN_MENU;
  int entry = 0;
  while (entry < book::kMiniGames && book::SceneOfEntry(entry) != SCENE_TIRRICK) ++entry;
  const ObjectId entryId = book::kFirstEntry + static_cast<ObjectId>(entry);
  for (ObjectId id : {book::kMiniGamesButton, entryId, book::kDifficultyButtons[1]}) {
    s.steps.push_back(fixtures::WaitVisible(id, 1, 600));
    s.steps.push_back(fixtures::WaitFrames(5));
    s.steps.push_back(ClickWhere("click " + Trace::Hex(id), [id](StepContext& c) { return Middle(c, id); }));
  }
}

SceneScenario FreePlayRace(const std::shared_ptr<Trace>& trace, const std::shared_ptr<FreePlayLook>& look) {
  SceneScenario s = Race(0);
  FromTheBook(s);
  s.setup.more = [](CGameEngine&) {
    RaceDraws& d = Tirrick().draws;
    d.Pin(Draw::Layout, EveryLane(kLaneLayout));
    d.Pin(Draw::Spin, {0, 0});  // segment 1: yes or no, twice
    d.Pin(Draw::StepOrder, {2, 0, 1});
    // Round 1: the first opponent right (to square 1), the second wrong;
    // round 2: the first right on its bonus square, picking 2 squares, the
    // second wrong; after the cheat word both wrong.
    d.Pin(Draw::OpponentAnswer, {kRight, kWrong, kRight, kWrong, kWrong, kWrong});
    d.Pin(Draw::OpponentPick, {1});
  };
  // The tick the race is entered in, before its first message.
  s.steps.push_back(fixtures::WaitUntil("the race entered", [look](StepContext& c) {
    if (c.CurrentScene() != SCENE_TIRRICK) return false;
    look->blankedAtArrival = c.engine->client ? c.engine->client->blanked : -1;
    return true;
  }));
  Spin(s.steps);
  s.steps.push_back(fixtures::Do("blank on the board", [look](StepContext& c) {
    look->blankedOnBoard = c.engine->client ? c.engine->client->blanked : -1;
    look->spinStopped = c.Frames();
  }));
  s.steps.push_back(fixtures::Capture("board"));
  Answer(s.steps, true);
  s.steps.push_back(PlayerTurnOrEnd());
  s.steps.push_back(fixtures::WaitFrames(5));
  s.steps.push_back(fixtures::Do("scroll", [look](StepContext& c) {
    int32_t x, y;
    c.Scroll(&x, &y);
    look->scrollOnSquare1 = x;
  }));
  s.steps.push_back(fixtures::Capture("on square 1"));
  Spin(s.steps);
  Answer(s.steps, true);
  // Right on a bonus square: the three forward cards, placed 2, 0, 1.
  s.steps.push_back(Until("the cards", [](const TirrickState& st) { return st.taskSub == TASK_PICK_CARD; }));
  s.steps.push_back(fixtures::WaitDialogIdle());
  s.steps.push_back(ChooseActionWhere("the leftmost card", [look](StepContext& c) {
    look->cardPicked = Tirrick().stepOrder[0];
    return Middle(c, kForwardCards + Tirrick().stepOrder[0]);
  }, 1));
  s.steps.push_back(PlayerTurnOrEnd());
  s.steps.push_back(fixtures::Do("square", [look](StepContext&) { look->squareAfterCard = Piece(0).to; }));
  s.steps.push_back(fixtures::TypeWord("zimpoqu"));
  s.steps.push_back(Until("the race is over", [](const TirrickState& st) { return st.gameOver != 0; }, 4000));
  s.steps.push_back(fixtures::WaitScene(SCENE_MAIN_MENU, 1200));
  s.steps.push_back(fixtures::WaitVisible(book::kFirstEntry, 1, 600));
  Traced(s, trace);
  return s;
}

// The player's piece's feet on a square, on the screen.
Point Feet(uint32_t square, int32_t scroll) {
  const RacePiece p = MakePiece(0, 2);
  const int32_t x = p.laneX[square];
  return {x + p.squareOffset.x + 25 - scroll, LaneY(p, x) + p.squareOffset.y - 20};
}

TEST(TirrickInGame, FreePlayRaceToAWinAloneAndTheSameTraceTwice) {
  auto trace = std::make_shared<Trace>(), again = std::make_shared<Trace>();
  auto look = std::make_shared<FreePlayLook>(), look2 = std::make_shared<FreePlayLook>();
  SceneScenario s = FreePlayRace(trace, look);
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  SceneScenario s2 = FreePlayRace(again, look2);
  s2.tag = "again";
  fixtures::SceneRun r2 = fixtures::RunScene(s2);
  ASSERT_TRUE(r2.ok()) << r2.failure;
  // The same race on the virtual clock: states, squares, lines, frames.
  EXPECT_EQ(trace->flow, again->flow);
  EXPECT_EQ(trace->sounds, again->sounds);
  EXPECT_TRUE(r.ticks == r2.ticks) << "tick records differ";
  EXPECT_EQ(r.frameHashes, r2.frameHashes);

  // Nothing shows until the board is set up; then the board and spinner.
  EXPECT_EQ(look->blankedAtArrival, 1);
  EXPECT_EQ(look->blankedOnBoard, 0);
  const fixtures::CapturedFrame* board = r.Frame("board");
  ASSERT_TRUE(board);
  EXPECT_GT(std::count_if(board->pixels.begin(), board->pixels.end(), [](uint16_t p) { return p != 0; }), 100000);

  // The spin: the tick sound at its steps, stopping on segment 1's first frame.
  const size_t spinner = Slot(s, kSpinner);
  int changes = 0;
  for (size_t i = 1; i < r.ticks.size() && r.ticks[i].frame <= look->spinStopped; ++i)
    changes += r.ticks[i - 1].scene == SCENE_TIRRICK &&
               r.ticks[i].objects[spinner].frame != r.ticks[i - 1].objects[spinner].frame;
  EXPECT_EQ(changes, 72) << "three laps to the frame it started on";
  EXPECT_GE(trace->Heard(kTick), 10u);
  EXPECT_TRUE(EverVisible(r, Slot(s, kRightMark)));
  EXPECT_GE(trace->Heard(0xD0703), 1u);
  EXPECT_TRUE(Said(r, 139));
  EXPECT_TRUE(Said(r, 172));
  EXPECT_FALSE(Said(r, 174));

  // The piece moved from square 0 to square 1 on the screen.
  const fixtures::CapturedFrame* moved = r.Frame("on square 1");
  ASSERT_TRUE(moved);
  EXPECT_EQ(look->scrollOnSquare1, 0);
  const Point was = Feet(0, 0), now = Feet(1, 0);
  EXPECT_NE(board->At(now.x, now.y), moved->At(now.x, now.y)) << "the piece is on square 1";
  EXPECT_NE(board->At(was.x, was.y), moved->At(was.x, was.y)) << "and left square 0";

  // The opponents: the first right with its mark, the second wrong with its
  // mark and its wrong-answer animation.
  const RacePiece one = MakePiece(1, 2), two = MakePiece(2, 2);
  EXPECT_TRUE(EverVisible(r, Slot(s, one.rightMark)));
  EXPECT_TRUE(EverVisible(r, Slot(s, two.wrongMark)));
  EXPECT_TRUE(EverVisible(r, Slot(s, two.wrongAnswer)));
  EXPECT_GE(trace->Heard(0xD0705), 1u);

  // The bonus square: three cards shown, the leftmost picked (card 2: three
  // squares), its number and sound, the walk from square 1 to 4.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(EverVisible(r, Slot(s, kForwardCards + k))) << k;
  EXPECT_TRUE(Said(r, 149));
  EXPECT_EQ(look->cardPicked, 2u);
  EXPECT_EQ(look->squareAfterCard, 1u + look->cardPicked + 1u);
  EXPECT_TRUE(EverVisible(r, Slot(s, kForwardNumbers + look->cardPicked)));
  EXPECT_GE(trace->Heard(0xD0707), 1u);

  // The cheat word, the win alone, line 165, the main menu; the story's
  // variables untouched.
  EXPECT_GE(trace->FlowAt("squares 23w 3 0"), 0);
  EXPECT_TRUE(Said(r, 165));
  EXPECT_GE(trace->Heard(0xD0702), 1u);
  EXPECT_EQ(r.ticks.back().scene, SCENE_MAIN_MENU);
  EXPECT_EQ(r.ticks.back().variables, (std::vector<int32_t>{0, 0, 0}));
}

// ---- story ---------------------------------------------------------------------------

TEST(TirrickInGame, StoryFromTheMapWithThePenaltyAndAWinForThePrize) {
  auto trace = std::make_shared<Trace>();
  SceneScenario s = Race(1);
  s.setup.enter = SCENE_MAP;
  s.setup.more = [](CGameEngine&) {
    RaceDraws& d = Tirrick().draws;
    d.Pin(Draw::Layout, EveryLane(kLaneLayout));
    d.Pin(Draw::Spin, {1, 0, 0});  // the penalty, then yes or no
    d.Pin(Draw::PenaltyPieces, {1, 2});
    d.Pin(Draw::OpponentAnswer, {kWrong, kWrong});
  };
  struct Arrival {
    int32_t x = 0, y = 0, visible = 0, facing = 0;
  };
  auto arrival = std::make_shared<Arrival>(), after = std::make_shared<Arrival>();
  auto nodes = std::make_shared<std::vector<int>>();
  const map_rules::Place& six = map_rules::Places()[6];
  s.steps.push_back(fixtures::WaitScene(SCENE_MAP));
  s.steps.push_back(fixtures::ClickAt(six.region.x + six.width / 2, six.region.y + six.height / 2));
  s.steps.push_back(fixtures::WaitScene(SCENE_TIRRICK));
  s.steps.push_back(fixtures::WaitFrames(2));
  s.steps.push_back(fixtures::Do("the hero", [arrival](StepContext& c) {
    arrival->x = c.engine->hero->x;
    arrival->y = c.engine->hero->y;
    arrival->visible = c.engine->hero->visible;
    arrival->facing = c.engine->hero->targetFacing;
  }));
  s.steps.push_back(fixtures::WaitDialogIdle(0, 2000));
  s.steps.push_back(TalkToHost());
  s.steps.push_back(Until("the race starts", [](const TirrickState& st) { return st.state == RACE_SPIN; }, 2000));
  Spin(s.steps);
  s.steps.push_back(Until("the penalty", [](const TirrickState& st) { return st.state == RACE_SKIP; }));
  // The player spins on while both opponents miss their turns.
  for (int i = 0; i < 2; ++i) {
    Spin(s.steps);
    Answer(s.steps, false);
    s.steps.push_back(PlayerTurnOrEnd());
  }
  s.steps.push_back(fixtures::TypeWord("zimpoqu"));
  s.steps.push_back(Until("the race is over", [](const TirrickState& st) { return st.gameOver != 0; }, 4000));
  s.steps.push_back(fixtures::WaitUntil("the prize", [](StepContext& c) {
    const auto& held = c.frame->stateMachine->GetHeldList();
    return std::find(held.begin(), held.end(), kPrize) != held.end();
  }, 3000));
  s.steps.push_back(fixtures::WaitDialogIdle(0, 3000));
  s.steps.push_back(fixtures::Do("after", [after, nodes](StepContext& c) {
    after->x = c.engine->hero->x;
    after->y = c.engine->hero->y;
    after->visible = c.engine->hero->visible;
    for (uint32_t n : {132u, 134u, 159u}) nodes->push_back(c.frame->dialogEngine->IsNodeEnabled(n));
    int sprites = 0;
    for (uint32_t i = 0; i < 24; ++i) sprites += c.Object(kSquareSpriteBase + i) != nullptr;
    nodes->push_back(sprites);
  }));
  Traced(s, trace);
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // Arrival: the hero by the host, facing the board; line 125.
  EXPECT_EQ(arrival->x, 1200);
  EXPECT_EQ(arrival->y, 472);
  EXPECT_EQ(arrival->visible, 1);
  EXPECT_EQ(arrival->facing, 225);
  EXPECT_TRUE(Said(r, 125));
  EXPECT_TRUE(Said(r, 131));
  // Talking to the host: the offer, the hero's answer that starts the race,
  // the fade, the race's music, line 137.
  EXPECT_TRUE(Said(r, 132));
  EXPECT_TRUE(Said(r, 133));
  const long faded = r.Find([](const TickRecord& t) { return t.screenState == 1; });
  EXPECT_GE(faded, 0);
  EXPECT_TRUE(Said(r, 137));
  EXPECT_NE(std::find(trace->tunes.begin(), trace->tunes.end(), kRaceMusic), trace->tunes.end());

  // The penalty on pieces 1 and 2: strikes with their sound, then poses,
  // overlays and the loop; the player spins three times before either
  // opponent plays again; then everyone is free.
  EXPECT_TRUE(Said(r, 145));
  for (uint32_t p : {1u, 2u}) {
    const RacePiece piece = MakePiece(p, 2);
    EXPECT_TRUE(EverVisible(r, Slot(s, piece.strike))) << p;
    EXPECT_TRUE(EverVisible(r, Slot(s, piece.pose))) << p;
    EXPECT_TRUE(EverVisible(r, Slot(s, piece.overlay))) << p;
  }
  EXPECT_FALSE(EverVisible(r, Slot(s, MakePiece(0, 2).strike)));
  EXPECT_GE(trace->Heard(kStrikeSound), 1u);
  EXPECT_GE(trace->Heard(kPenaltyLoop), 1u);
  const long penalty = trace->FlowAt("state 5");
  ASSERT_GE(penalty, 0);
  const long firstOpponent = trace->FlowAt("state 3", penalty);
  int spins = 0;
  for (long i = penalty; i < (firstOpponent < 0 ? static_cast<long>(trace->flow.size()) : firstOpponent); ++i)
    spins += trace->flow[i].find("state 1 piece 0 task 0 spinner 0") != std::string::npos;
  EXPECT_EQ(spins, 3) << "the player's three spins";
  EXPECT_GE(trace->FlowAt("skip 0/1 squares 0 0 0"), penalty) << "the penalty ended";

  // The win alone: the prize, its nodes closed, the view back at the host.
  EXPECT_EQ(r.ticks.back().variables[0], 1);
  EXPECT_TRUE(Said(r, 165));
  EXPECT_TRUE(Said(r, 168));
  EXPECT_EQ(*nodes, (std::vector<int>{0, 0, 1, 0})) << "nodes 132, 134 off, 159 on, no square sprite";
  EXPECT_EQ(after->x, 1200);
  EXPECT_EQ(after->y, 472);
  EXPECT_EQ(after->visible, 1);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(r.ticks.back().objects[Slot(s, kPrizes + k)].visible, 1) << k;
  EXPECT_EQ(r.ticks.back().objects[Slot(s, kSpinner)].visible, 0);
  EXPECT_EQ(trace->tunes.back(), kHostMusic);
  // Nodes 131 (at arrival), 166 and 168 (after the win) each turn the hero
  // to the player before their first line and back to the board after.
  int turns = 0;
  for (size_t i = 1; i < trace->facings.size(); ++i)
    turns += trace->facings[i - 1] == 315 && trace->facings[i] == 225;
  EXPECT_EQ(turns, 3);
  EXPECT_EQ(trace->facings.back(), 225);
}

// ---- story, preset states ---------------------------------------------------------

// A story race started by talking to the host, on the board of every test,
// one yes/no task; the first opponent answers right, the second wrong.
SceneScenario PresetRace() {
  SceneScenario s = Story();
  s.setup.more = [](CGameEngine&) {
    RaceDraws& d = Tirrick().draws;
    d.Pin(Draw::Layout, EveryLane(kLaneLayout));
    d.Pin(Draw::Spin, {0});
    d.Pin(Draw::OpponentAnswer, {kRight, kWrong});
  };
  s.steps.push_back(fixtures::WaitScene(SCENE_TIRRICK));
  s.steps.push_back(fixtures::WaitDialogIdle(0, 2000));
  s.steps.push_back(TalkToHost());
  s.steps.push_back(Until("the race starts", [](const TirrickState& st) { return st.state == RACE_SPIN; }, 2000));
  return s;
}

// An opponent one square from the end wins alone: both handicaps grow, line
// 169, node 170 turns the hero; talking to the host again starts a second
// race whose square sprites show their new kinds.
TEST(TirrickInGame, AnOpponentWinsAloneAndTheNextRaceIsLaidOutAfresh) {
  auto trace = std::make_shared<Trace>();
  SceneScenario s = PresetRace();
  auto firstKinds = std::make_shared<std::vector<int32_t>>();
  struct Sprite {
    int32_t kind = 0, visible = 0;
    const void* bitmap = nullptr;
  };
  auto second = std::make_shared<std::vector<Sprite>>();
  auto facingsAtEnd = std::make_shared<size_t>(0);
  s.steps.push_back(fixtures::Do("the first opponent near the end", [firstKinds](StepContext& c) {
    PutPiece(c, 1, 22);
    const TirrickState& st = Tirrick();
    firstKinds->clear();
    for (uint32_t lane = 0; lane < 3; ++lane)
      for (uint32_t q = 0; q < 24; ++q)
        if (st.board.sprite[lane][q]) firstKinds->push_back(st.board.kind[lane][q]);
  }));
  Spin(s.steps);
  Answer(s.steps, false);
  s.steps.push_back(Until("the race is over", [](const TirrickState& st) { return st.gameOver != 0; }, 3000));
  s.steps.push_back(fixtures::WaitVar(kHandicap1, 20, 600));
  s.steps.push_back(fixtures::WaitDialogIdle(0, 3000));
  s.steps.push_back(fixtures::WaitFrames(30));
  s.steps.push_back(fixtures::Do("facings", [trace, facingsAtEnd](StepContext&) {
    *facingsAtEnd = trace->facings.size();
  }));
  s.steps.push_back(TalkToHost());
  s.steps.push_back(Until("the second race", [](const TirrickState& st) {
    return st.state == RACE_SPIN && st.spinnerSub == 0 && !st.gameOver;
  }, 2000));
  s.steps.push_back(fixtures::WaitFrames(5));
  s.steps.push_back(fixtures::Do("the new board", [second](StepContext& c) {
    const TirrickState& st = Tirrick();
    second->clear();
    for (uint32_t lane = 0; lane < 3; ++lane)
      for (uint32_t q = 0; q < 24; ++q) {
        if (!st.board.sprite[lane][q]) continue;
        auto* sprite = dynamic_cast<CSprite*>(c.Object(st.board.sprite[lane][q]));
        second->push_back({st.board.kind[lane][q], sprite ? sprite->visible : -1,
                           sprite ? static_cast<const void*>(sprite->bitmap) : nullptr});
      }
  }));
  Traced(s, trace);
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_GE(trace->FlowAt("squares 0 23w 0"), 0);
  EXPECT_EQ(r.ticks.back().variables, (std::vector<int32_t>{0, 20, 20}));
  EXPECT_TRUE(Said(r, 169));
  EXPECT_TRUE(Said(r, 170));
  EXPECT_FALSE(Said(r, 165));
  // Node 170: to the player before it is said, back to the board after.
  ASSERT_GE(*facingsAtEnd, 2u);
  EXPECT_EQ(trace->facings[*facingsAtEnd - 2], 315);
  EXPECT_EQ(trace->facings[*facingsAtEnd - 1], 225);
  // The second race came through the later offer: 132 had closed itself.
  EXPECT_TRUE(Said(r, 134));

  // 24 sprites again, under the same ids: each shows its new kind's picture,
  // the same picture for one kind and a different one for each other kind,
  // although ids changed kind from the first race.
  ASSERT_EQ(second->size(), 24u);
  ASSERT_EQ(firstKinds->size(), 24u);
  int changed = 0;
  std::map<int32_t, const void*> sheetOf;
  for (size_t i = 0; i < second->size(); ++i) {
    const Sprite& sp = (*second)[i];
    EXPECT_EQ(sp.visible, 1) << i;
    changed += sp.kind != (*firstKinds)[i];
    auto it = sheetOf.emplace(sp.kind, sp.bitmap).first;
    EXPECT_EQ(it->second, sp.bitmap) << "sprite " << i << " shows another kind's picture";
  }
  EXPECT_GT(changed, 0);
  std::set<const void*> distinct;
  for (const auto& [kind, sheet] : sheetOf) distinct.insert(sheet);
  EXPECT_EQ(distinct.size(), sheetOf.size());
}

// The player and an opponent reach the end in one cycle: a tie, line 171,
// nothing won and no handicap raised.
TEST(TirrickInGame, ATieWithThePlayerWinsNothing) {
  auto trace = std::make_shared<Trace>();
  SceneScenario s = PresetRace();
  s.steps.push_back(fixtures::Do("both near the end", [](StepContext& c) {
    PutPiece(c, 0, 22);
    PutPiece(c, 1, 22);
  }));
  Spin(s.steps);
  Answer(s.steps, true);
  s.steps.push_back(Until("the race is over", [](const TirrickState& st) { return st.gameOver != 0; }, 3000));
  s.steps.push_back(Until("the result", [](const TirrickState& st) { return !st.startRequest; }, 600));
  s.steps.push_back(fixtures::WaitUntil("the result's line", [](StepContext& c) {
    return c.engine->MainDialog() && c.engine->MainDialog()->IsBusy();
  }, 600));
  s.steps.push_back(fixtures::WaitDialogIdle(0, 3000));
  Traced(s, trace);
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_GE(trace->FlowAt("squares 23w 23w 0"), 0);
  EXPECT_TRUE(Said(r, 171));
  EXPECT_FALSE(Said(r, 165));
  EXPECT_FALSE(Said(r, 169));
  EXPECT_EQ(r.ticks.back().variables, (std::vector<int32_t>{0, 0, 0}));
}

// With the board scrolled to the host the penalty starts with his gesture;
// the player struck, the one opponent left plays twice, each turn 1000 ms
// longer than its turn before the penalty, and the player spins next.
TEST(TirrickInGame, TheHostPointsWhenInViewAndAStruckPlayerWaits) {
  auto trace = std::make_shared<Trace>();
  SceneScenario s = PresetRace();
  s.setup.more = [](CGameEngine&) {
    RaceDraws& d = Tirrick().draws;
    d.Pin(Draw::Layout, EveryLane(kLaneLayout));
    d.Pin(Draw::Spin, {1});
    d.Pin(Draw::PenaltyPieces, {0, 1});
    d.Pin(Draw::OpponentAnswer, {kWrong, kWrong, kWrong, kWrong});
  };
  auto times = std::make_shared<std::vector<std::pair<std::string, int64_t>>>();
  auto scroll = std::make_shared<int32_t>(0);
  auto stamp = [times](StepContext& c) {
    const TirrickState& st = Tirrick();
    const std::string key = std::to_string(st.state) + "/" + std::to_string(st.current);
    if (times->empty() || times->back().first != key) times->push_back({key, c.NowMs()});
  };
  s.steps.push_back(fixtures::TypeWord("yarblicket"));
  s.steps.push_back(fixtures::WaitUntil("the opponents' turns", [stamp](StepContext& c) {
    stamp(c);
    const TirrickState& st = Tirrick();
    return st.state == RACE_SPIN && st.spinnerSub == 0 && Piece(0).to == 22;
  }, 4000));
  s.steps.push_back(fixtures::Do("scroll", [scroll](StepContext& c) {
    int32_t y;
    c.Scroll(scroll.get(), &y);
  }));
  Spin(s.steps);
  s.steps.push_back(fixtures::WaitUntil("the penalty's turns", [stamp](StepContext& c) {
    stamp(c);
    const TirrickState& st = Tirrick();
    return st.state == RACE_SPIN && st.spinnerSub == 0 && !st.skipActive;
  }, 4000));
  Traced(s, trace);
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_GT(*scroll, 750);
  EXPECT_TRUE(EverVisible(r, Slot(s, kHostGesture)));
  EXPECT_FALSE(r.ticks.back().objects[Slot(s, kHostGesture)].visible) << "back to idle once played";
  EXPECT_TRUE(EverVisible(r, Slot(s, MakePiece(0, 2).strike)));
  EXPECT_TRUE(EverVisible(r, Slot(s, MakePiece(1, 2).strike)));
  EXPECT_FALSE(EverVisible(r, Slot(s, MakePiece(2, 2).strike)));

  // The opponent's turns: from its turn's start to its walk.
  std::vector<int64_t> turns;
  for (size_t i = 0; i + 1 < times->size(); ++i)
    if ((*times)[i].first == "3/2" && (*times)[i + 1].first == "4/2")
      turns.push_back((*times)[i + 1].second - (*times)[i].second);
  ASSERT_EQ(turns.size(), 3u) << "once before the penalty, twice under it";
  EXPECT_NEAR(turns[1] - turns[0], 1000, 40);
  EXPECT_NEAR(turns[2] - turns[0], 1000, 40);
  // No turn of the struck opponent, and the player spins next.
  bool struck = false;
  for (const auto& [key, at] : *times) {
    struck = struck || key[0] == '5';
    if (struck) {
      EXPECT_NE(key, "3/1") << "at " << at;
    }
  }
  EXPECT_TRUE(struck);
  EXPECT_EQ(Piece(0).status, 0);
}

}  // namespace

// The story's player from the map: the host asked for a race, which the
// test starts near its end (the player three squares off, the opponents
// five), the tasks answered, the win alone, the prize, the map. Once: the
// free-play table shows the player repeats.
TEST(TirrickInGame, TheStorysPlayerWinsTheRaceForThePrize) {
  SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.watch.variables = {kWonAlone, kHandicap1, kHandicap2};
  s.frameLimit = 30000;
  s.steps = minigames::PlayedFromTheMap(SCENE_TIRRICK, 2);
  const auto play = std::find_if(s.steps.begin(), s.steps.end(),
                                 [](const SceneStep& step) { return step.name == "the board race played"; });
  ASSERT_NE(play, s.steps.end());
  // At the race's start the pieces go near the end, the hidden hero that
  // leads the camera with them; the player waits until the camera and the
  // spinner stand where a race that went there would have them.
  struct Preset {
    int phase = 0;
    int32_t scroll = -1;
    int still = 0;
  };
  play->run = [run = play->run, preset = std::make_shared<Preset>()](StepContext& c) {
    if (c.tick == 0) *preset = Preset{};
    if (preset->phase == 0 && c.CurrentScene() == SCENE_TIRRICK && Tirrick().state == RACE_SPIN) {
      PutPiece(c, 0, 20);
      PutPiece(c, 1, 18);
      PutPiece(c, 2, 18);
      const RacePiece& me = Piece(0);
      c.engine->hero->SetPosition(me.x + 52, me.y);
      preset->phase = 1;
    }
    if (preset->phase == 1) {
      const int32_t scroll = c.engine->scrollX;
      preset->still = scroll == preset->scroll ? preset->still + 1 : 0;
      preset->scroll = scroll;
      if (preset->still < 10) return false;
      Tirrick().notedScroll = scroll;
      if (auto* spinner = dynamic_cast<CSprite*>(c.Object(kSpinner))) spinner->SetPosition(400 + scroll, 130);
      preset->phase = 2;
    }
    return run(c);
  };
  const fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(minigames::OnTheMapHolding(r, kPrize));
  EXPECT_EQ(r.ticks.back().variables[0], 1) << "won alone";
  EXPECT_TRUE(Said(r, 165));
  EXPECT_FALSE(Said(r, 174)) << "every task answered right";
}
