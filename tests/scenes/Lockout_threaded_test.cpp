// The lockout puzzle in the running game on the placeholder data: entered
// from the book in free play and from the dart place in the story, played by
// pointing at pieces and clicking their arrows as a player does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "adventure/SceneId.h"
#include "engine/CSprite.h"
#include "scenes/rules/LockoutRules.h"
#include "tests/fixtures/LockoutPlayer.h"
#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/PlaceholderPaint.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

using namespace lockout;
using minigames::HexId;

namespace {

constexpr ObjectId kSolvedMark = 0x1060B;
constexpr ObjectId kProgress = 0x20606;
constexpr ObjectId kResetButton = 0x20607;
constexpr StateVarId kVarWon = 0x10601, kVarPuzzle = 0x10602;
constexpr ItemId kPrize = 0xA2601;

using lockout_play::Arrow;
using lockout_play::Blocker;
using lockout_play::MainPiece;
using lockout_play::Move;
using lockout_play::Solution;

// Watched objects, in record order.
std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v;
  for (int k = 0; k < kPuzzles; ++k) v.push_back(MainPiece(k));
  for (int slot = 1; slot < kSlots; ++slot) v.push_back(Blocker(slot));
  for (Direction d : kArrowOrder) v.push_back(Arrow(d));
  v.insert(v.end(), {kSolvedMark, kProgress, kResetButton});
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

// The middle of a cell's tile, where the player points at its piece.
std::pair<int32_t, int32_t> TileMiddle(int cell) { return minigames::MiddleOf("K06", 0x10611 + static_cast<uint32_t>(cell)); }

// One move as a player makes it: the pointer on the piece's tile (arrows
// offered), then a click on the arrow; done when the piece came to rest.
// `board` follows the moves the steps make.
std::vector<fixtures::SceneStep> PlayMove(Board& board, int puzzle, Move m) {
  const int cell = board.slotCell[m.slot];
  const auto [tx, ty] = TileMiddle(cell);
  const Point arrow = ArrowPosition(m.d, m.slot, cell);
  const int destination = board.Destination(m.slot, m.d);
  const Point rest = SpritePosition(m.slot, destination);
  const ObjectId sprite = m.slot == kMainSlot ? MainPiece(puzzle) : Blocker(m.slot);
  board.Move(m.slot, destination);
  return {fixtures::PointAt(tx, ty), fixtures::WaitVisible(Arrow(m.d), 1, 30),
          fixtures::ClickAt(arrow.x + 14, arrow.y + 14),
          fixtures::WaitUntil("slide of " + HexId(sprite) + " to cell " + std::to_string(destination),
                              [sprite, rest](fixtures::StepContext& c) {
                                auto* s = dynamic_cast<CSprite*>(c.Object(sprite));
                                return s && s->x == rest.x && s->y == rest.y;
                              })};
}

std::vector<fixtures::SceneStep> PlayMoves(Board& board, int puzzle, const std::vector<Move>& moves) {
  std::vector<fixtures::SceneStep> out;
  for (const Move& m : moves) {
    auto steps = PlayMove(board, puzzle, m);
    out.insert(out.end(), steps.begin(), steps.end());
  }
  return out;
}

Board BoardOf(int difficulty, int puzzle) {
  Board b;
  b.SetUp(Puzzles(difficulty)[static_cast<size_t>(puzzle)]);
  return b;
}

bool Said(const fixtures::SceneRun& r, uint32_t node) {
  return r.Find([node](const fixtures::TickRecord& t) { return t.dialog[0].busy && t.dialog[0].node == node; }) >= 0;
}

fixtures::SceneStep WaitPuzzle(int puzzle) {
  return fixtures::WaitVisible(MainPiece(puzzle), 1, 1500);
}

}  // namespace

// Free play at difficulty 1 from the book: the first puzzle solved by one
// move, the reset button, the cheat word to the tenth puzzle, a slide over
// the centre that does not solve, the tenth solved and the book again.
TEST(Lockout, FreePlayFromTheBookToItsEnd) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.watch.objects = Watched();
  s.watch.variables = {kVarWon, kVarPuzzle};
  s.frameLimit = 12000;

  Board first = BoardOf(1, 0);
  const auto [px, py] = TileMiddle(14);
  const Point left = ArrowPosition(kLeft, kMainSlot, 14);
  Board tenth = BoardOf(1, 9);
  const std::vector<Move> overTheCentre{{kMainSlot, kUp}};
  std::vector<fixtures::SceneStep> overSteps = PlayMoves(tenth, 9, overTheCentre);
  const std::vector<fixtures::SceneStep> rest = PlayMoves(tenth, 9, Solution(tenth, false));
  const auto [rx, ry] = minigames::MiddleOf("K06", kResetButton);
  const auto [p2x, p2y] = TileMiddle(21);
  const Point up2 = ArrowPosition(kUp, kMainSlot, 21);
  const auto [p3x, p3y] = TileMiddle(24);

  s.steps = minigames::Steps(
      minigames::FromTheBook(SCENE_LOCKOUT, 1),
      std::vector<fixtures::SceneStep>{
          WaitPuzzle(0),
          // Hovering the main piece offers its arrows; the left one lit.
          fixtures::PointAt(px, py),
          fixtures::WaitVisible(Arrow(kLeft), 1, 30),
          fixtures::PointAt(left.x + 14, left.y + 14),
          fixtures::WaitObjectFrame(Arrow(kLeft), 2, 30),
          fixtures::Capture("lit arrow"),
          fixtures::WaitFrames(2),
      },
      PlayMoves(first, 0, {{kMainSlot, kLeft}}),
      std::vector<fixtures::SceneStep>{
          WaitPuzzle(1),
          fixtures::WaitDialogIdle(),
          // The reset button pressed and let go elsewhere: nothing; let go over
          // it: the puzzle starts again.
          fixtures::PointAt(rx, ry),
          fixtures::Press(),
          fixtures::WaitObjectFrame(kResetButton, 2, 30),
          fixtures::PointAt(rx - 200, ry),
          fixtures::Release(),
          fixtures::WaitObjectFrame(kResetButton, 1, 30),
          fixtures::WaitFrames(30),
          fixtures::Do("mark: released elsewhere", [](fixtures::StepContext&) {}),
          fixtures::PointAt(rx, ry),
          fixtures::Click(),
          WaitPuzzle(1),
          fixtures::WaitFrames(5),
          // A cheat word while a piece slides: the next puzzle comes and
          // takes input at once, the old piece stays where it was.
          fixtures::PointAt(p2x, p2y),
          fixtures::WaitVisible(Arrow(kUp), 1, 30),
          fixtures::ClickAt(up2.x + 14, up2.y + 14),
          fixtures::WaitUntil("the slide runs",
                              [&](fixtures::StepContext& c) {
                                auto* piece = dynamic_cast<CSprite*>(c.Object(MainPiece(1)));
                                return piece && piece->y < SpritePosition(kMainSlot, 21).y - 10;
                              }),
          fixtures::TypeWord("hupskarov"),
          WaitPuzzle(2),
          fixtures::PointAt(p3x, p3y),
          fixtures::WaitVisible(Arrow(kLeft), 1, 10),
          fixtures::TypeWord("yarblicket"),
          WaitPuzzle(9),
      },
      overSteps, rest,
      std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_MAIN_MENU, 1500), fixtures::WaitFrames(10)});

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_FALSE(Said(r, 109)) << "its node is off in free play";
  EXPECT_TRUE(Said(r, 116));
  EXPECT_TRUE(Said(r, 123));
  EXPECT_FALSE(Said(r, 121));

  // The first puzzle: arrows down, left and up offered, not right.
  const long hover = r.Find([](const fixtures::TickRecord& t) { return Rec(t, Arrow(kLeft)).visible; });
  ASSERT_GE(hover, 0);
  const fixtures::TickRecord& h = r.ticks[static_cast<size_t>(hover)];
  EXPECT_TRUE(Rec(h, Arrow(kDown)).visible);
  EXPECT_TRUE(Rec(h, Arrow(kUp)).visible);
  EXPECT_FALSE(Rec(h, Arrow(kRight)).visible);
  const Point leftAt = ArrowPosition(kLeft, kMainSlot, 14);
  EXPECT_EQ(Rec(h, Arrow(kLeft)).x, leftAt.x);
  EXPECT_EQ(Rec(h, Arrow(kLeft)).y, leftAt.y);

  // The slide ends on the centre, the mark blinks, the second puzzle comes
  // with its pieces on their anchors and the progress on frame 3.
  const Point centre = SpritePosition(kMainSlot, kTargetCell);
  const long solved = r.Find([&](const fixtures::TickRecord& t) {
    return Rec(t, MainPiece(0)).x == centre.x && Rec(t, MainPiece(0)).y == centre.y;
  });
  ASSERT_GT(solved, hover);
  int blinks = 0;
  bool shown = false;
  long second = -1;
  for (size_t i = static_cast<size_t>(solved); i < r.ticks.size(); ++i) {
    const bool now = Rec(r.ticks[i], kSolvedMark).visible != 0;
    if (now && !shown) ++blinks;
    shown = now;
    if (Rec(r.ticks[i], MainPiece(1)).visible) {
      second = static_cast<long>(i);
      break;
    }
  }
  EXPECT_EQ(blinks, 3) << "shown, hidden, shown, hidden, shown";
  ASSERT_GT(second, solved);
  const fixtures::TickRecord& p2 = r.ticks[static_cast<size_t>(second)];
  const Board b2 = BoardOf(1, 1);
  EXPECT_EQ(Rec(p2, MainPiece(1)).x, SpritePosition(kMainSlot, b2.slotCell[0]).x);
  EXPECT_EQ(Rec(p2, MainPiece(1)).y, SpritePosition(kMainSlot, b2.slotCell[0]).y);
  for (int slot = 1; slot < kSlots; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(Rec(p2, Blocker(slot)).visible != 0, slot < b2.count);
    if (slot < b2.count) {
      EXPECT_EQ(Rec(p2, Blocker(slot)).x, SpritePosition(slot, b2.slotCell[slot]).x);
    }
  }
  EXPECT_FALSE(Rec(p2, MainPiece(0)).visible);
  EXPECT_EQ(Rec(p2, kProgress).frame, 3u);

  // Released elsewhere the puzzle stays; released over the button it starts
  // again (its piece hidden for a message, then back on its cell).
  long firstHide = -1;
  for (size_t i = static_cast<size_t>(second); i < r.ticks.size(); ++i)
    if (!Rec(r.ticks[i], MainPiece(1)).visible) {
      firstHide = static_cast<long>(i);
      break;
    }
  ASSERT_GT(firstHide, second);
  const long pressed = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kResetButton).frame == 2; }, static_cast<size_t>(second));
  const long again = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kResetButton).frame == 2; },
                            static_cast<size_t>(r.Find([](const fixtures::TickRecord& t) { return Rec(t, kResetButton).frame == 1; },
                                                       static_cast<size_t>(pressed))));
  ASSERT_GT(pressed, 0);
  ASSERT_GT(again, pressed);
  EXPECT_GT(firstHide, again) << "the release elsewhere restarted nothing";

  // The piece that slid when the word came stays put under the next puzzle.
  const long third = r.Find([](const fixtures::TickRecord& t) { return Rec(t, MainPiece(2)).visible != 0; });
  ASSERT_GT(third, again);
  const fixtures::ObjectRecord left2 = Rec(r.ticks[static_cast<size_t>(third)], MainPiece(1));
  EXPECT_FALSE(left2.visible);
  for (size_t i = static_cast<size_t>(third); i < r.ticks.size() && r.ticks[i].scene == SCENE_LOCKOUT; ++i) {
    ASSERT_EQ(Rec(r.ticks[i], MainPiece(1)).y, left2.y) << "tick " << i;
  }

  // The tenth: up from 17 passes over the centre and rests on 7, unsolved.
  const Point seven = SpritePosition(kMainSlot, 7);
  const long up = r.Find([&](const fixtures::TickRecord& t) {
    return Rec(t, MainPiece(9)).visible && Rec(t, MainPiece(9)).x == seven.x && Rec(t, MainPiece(9)).y == seven.y;
  });
  ASSERT_GT(up, 0);
  EXPECT_FALSE(Rec(r.ticks[static_cast<size_t>(up)], kSolvedMark).visible);

  // The captured frame: the piece on its cell, the lit arrow.
  const fixtures::CapturedFrame* frame = r.Frame("lit arrow");
  ASSERT_NE(frame, nullptr);
  const fixtures::Rgb white = fixtures::PlaceholderPalette()[fixtures::PH_WHITE];
  auto isWhite = [&white](uint16_t px) {
    return std::abs(static_cast<int>((px >> 11) << 3) - white.r) <= 8 &&
           std::abs(static_cast<int>(((px >> 5) & 0x3F) << 2) - white.g) <= 4;
  };
  int whites = 0;
  for (int32_t y = leftAt.y; y < leftAt.y + 28; ++y)
    for (int32_t x = leftAt.x; x < leftAt.x + 28; ++x) whites += isWhite(frame->At(x, y));
  EXPECT_GT(whites, 200) << "the arrow shows its last, lit frame";
  const Point piece = SpritePosition(kMainSlot, 14);
  const uint16_t ground = frame->At(700, 560);
  EXPECT_NE(frame->At(piece.x + 18, piece.y + 22), ground) << "the piece stands on its cell";
  EXPECT_NE(frame->At(piece.x + 18, piece.y + 22), frame->At(piece.x + 18, piece.y + 60));
}

namespace {

constexpr StateVarId kVarBalloonGiven = 0x10501;
constexpr ItemId kBalloon = 0xA2B01;
constexpr ObjectId kOnlooker = 0x20501;  // the onlooker's picture in the dart place

bool Holds(const fixtures::TickRecord& t, ItemId item) {
  return std::find(t.held.begin(), t.held.end(), item) != t.held.end();
}

// The four arrows as they stand now.
std::vector<fixtures::ObjectRecord> Arrows(fixtures::StepContext& c) {
  std::vector<fixtures::ObjectRecord> out;
  for (Direction d : kArrowOrder) {
    auto* a = dynamic_cast<CSprite*>(c.Object(Arrow(d)));
    out.push_back(a ? fixtures::ObjectRecord{1, a->visible, a->frame, a->x, a->y, a->order} : fixtures::ObjectRecord{});
  }
  return out;
}

// The pointer on a piece's cell; done once the arrows of a move it is
// offered stand around it.
std::vector<fixtures::SceneStep> Select(const Board& board, int slot) {
  const int cell = board.slotCell[slot];
  Direction offered = kDown;
  for (Direction d : kArrowOrder)
    if (board.Offered(slot, d)) offered = d;
  const auto [tx, ty] = TileMiddle(cell);
  const Point at = ArrowPosition(offered, slot, cell);
  return {fixtures::PointAt(tx, ty),
          fixtures::WaitUntil("arrows around slot " + std::to_string(slot), [offered, at](fixtures::StepContext& c) {
            auto* a = dynamic_cast<CSprite*>(c.Object(Arrow(offered)));
            return a && a->visible && a->x == at.x && a->y == at.y;
          }, 30)};
}

// In the dart place once its line is over: action 1 on the onlooker.
std::vector<fixtures::SceneStep> AskTheOnlooker() {
  return {fixtures::WaitScene(SCENE_DART_THROWING, 900), fixtures::WaitFrames(5), fixtures::WaitDialogIdle(0, 1500),
          fixtures::ChooseActionOn(kOnlooker, 1)};
}

}  // namespace

// The story at difficulty 4 through the dart place, three puzzles solved on
// earlier visits: the onlooker asks for the balloon, takes it and sends the
// hero to the puzzle; the fourth puzzle solved and stored; on the fifth the
// cell a blocker of the fourth still names selects nothing; a way round by
// the map resumes the fifth; the cheat word with a blocker selected solves
// the tenth with the main piece, the closing lines give the prize and the
// dart place comes back, where the onlooker now only talks.
TEST(Lockout, StoryThroughTheDartPlace) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 4;
  s.setup.variables = {{kVarPuzzle, 3}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarWon, kVarPuzzle, kVarBalloonGiven};
  s.frameLimit = 30000;

  Board board = BoardOf(4, 3);
  const std::vector<fixtures::SceneStep> fourth = PlayMoves(board, 3, Solution(board, true));
  // The fifth puzzle has four blockers: slot 5 still names its cell on the
  // fourth board.
  board.SetUp(Puzzles(4)[4]);
  ASSERT_EQ(board.count, 5);
  const int phantom = board.slotCell[5];
  ASSERT_TRUE(board.OnBoard(phantom) && board.Empty(phantom));
  int blocker = 1;
  while (blocker < board.count && !board.Offered(blocker, kDown) && !board.Offered(blocker, kLeft) &&
         !board.Offered(blocker, kRight) && !board.Offered(blocker, kUp))
    ++blocker;
  ASSERT_LT(blocker, board.count) << "a blocker of the fifth puzzle that can move";
  const auto [ox, oy] = minigames::MiddleOf("K05", kOnlooker);
  const auto [fx, fy] = TileMiddle(phantom);

  std::vector<fixtures::ObjectRecord> aroundMain, afterPhantom;
  bool stayed = false;
  s.steps = minigames::Steps(
      minigames::OnTheMapTo(SCENE_DART_THROWING), AskTheOnlooker(),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitDialogIdle(0, 1500),
          fixtures::TypeWord("pluvok"),
          fixtures::WaitFrames(2),
          fixtures::TypeWord("tassorbin"),
          fixtures::WaitUntil("the balloon held",
                              [](fixtures::StepContext& c) { return c.Object(kBalloon) != nullptr && c.CurrentScene() == SCENE_DART_THROWING; }),
          fixtures::DragItem(kBalloon, ox, oy),
          fixtures::WaitVar(kVarBalloonGiven, 1),
      },
      AskTheOnlooker(),
      std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_LOCKOUT, 1500), WaitPuzzle(3), fixtures::WaitDialogIdle(0, 1500)},
      fourth,
      std::vector<fixtures::SceneStep>{WaitPuzzle(4), fixtures::WaitDialogIdle(0, 1500)}, Select(board, kMainSlot),
      std::vector<fixtures::SceneStep>{
          fixtures::Do("arrows around the main piece", [&aroundMain](fixtures::StepContext& c) { aroundMain = Arrows(c); }),
          fixtures::PointAt(fx, fy),
          fixtures::WaitFrames(5),
          fixtures::Do("arrows after the phantom's cell", [&afterPhantom](fixtures::StepContext& c) { afterPhantom = Arrows(c); }),
      },
      minigames::ByTheMapTo(SCENE_DART_THROWING), AskTheOnlooker(),
      std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_LOCKOUT, 1500), WaitPuzzle(4), fixtures::WaitDialogIdle(0, 1500)},
      Select(board, blocker),
      std::vector<fixtures::SceneStep>{
          fixtures::TypeWord("zimpoqu"),
          fixtures::WaitUntil("the prize", [](fixtures::StepContext& c) { return c.Var(kVarWon) == 1; }, 1500),
      },
      AskTheOnlooker(),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitDialogIdle(0, 1500),
          fixtures::WaitFrames(60),
          fixtures::Do("still in the dart place", [&stayed](fixtures::StepContext& c) {
            stayed = c.CurrentScene() == SCENE_DART_THROWING;
          }),
      });

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // The onlooker's answers: the balloon asked for, thanks and the hint, and
  // after the puzzle only talk.
  EXPECT_TRUE(Said(r, 66));
  EXPECT_TRUE(Said(r, 67));
  EXPECT_TRUE(Said(r, 70));
  EXPECT_TRUE(Said(r, 112));
  EXPECT_FALSE(Said(r, 109));

  // The fourth puzzle solved and stored before the fifth showed.
  const long stored = r.Find([](const fixtures::TickRecord& t) { return t.variables[1] == 4; });
  ASSERT_GT(stored, 0);
  const Point centre = SpritePosition(kMainSlot, kTargetCell);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(stored)], MainPiece(3)).x, centre.x);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(stored)], MainPiece(3)).y, centre.y);

  // Pointing at the phantom's cell selected nothing: the arrows stayed.
  ASSERT_EQ(aroundMain.size(), 4u);
  EXPECT_EQ(afterPhantom, aroundMain);
  EXPECT_TRUE(std::any_of(aroundMain.begin(), aroundMain.end(), [](const fixtures::ObjectRecord& a) { return a.visible; }));

  // Back from the map the fifth puzzle again, set up from its table.
  const long away = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_MAP; }, static_cast<size_t>(stored));
  ASSERT_GT(away, stored);
  const long resumed = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_LOCKOUT && Rec(t, MainPiece(4)).visible; },
                              static_cast<size_t>(away));
  ASSERT_GT(resumed, away);
  const Board fifth = BoardOf(4, 4);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(resumed)], MainPiece(4)).x, SpritePosition(kMainSlot, fifth.slotCell[0]).x);
  EXPECT_EQ(r.ticks[static_cast<size_t>(resumed)].variables[1], 4);

  // The cheat word took the tenth's main piece to the centre, whatever was
  // selected; its blockers stayed on their cells.
  const Board tenth = BoardOf(4, 9);
  const long solved = r.Find([&](const fixtures::TickRecord& t) {
    return Rec(t, MainPiece(9)).visible && Rec(t, MainPiece(9)).x == centre.x && Rec(t, MainPiece(9)).y == centre.y;
  });
  ASSERT_GT(solved, resumed);
  for (int slot = 1; slot < tenth.count; ++slot) {
    SCOPED_TRACE(slot);
    const Point at = SpritePosition(slot, tenth.slotCell[slot]);
    EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(solved)], Blocker(slot)).x, at.x);
    EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(solved)], Blocker(slot)).y, at.y);
  }
  EXPECT_TRUE(Said(r, 121));
  EXPECT_TRUE(Said(r, 122));
  const long given = r.Find([](const fixtures::TickRecord& t) { return Holds(t, kPrize); });
  ASSERT_GT(given, solved);
  EXPECT_EQ(r.ticks[static_cast<size_t>(given)].scene, SCENE_LOCKOUT) << "given as line 122 ends";
  EXPECT_EQ(r.ticks[static_cast<size_t>(given)].variables[0], 1);

  EXPECT_TRUE(stayed) << "with the puzzle solved the onlooker's action leads nowhere";
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.scene, SCENE_DART_THROWING);
  EXPECT_EQ(last.variables[0], 1);
  EXPECT_TRUE(Holds(last, kPrize));
}

// The player of the whole-story tests, in the story at difficulty 2 where
// earlier visits left off at the eighth puzzle: it plays the last three
// with the main piece alone and is done once the prize is held and the dart
// place is back.
TEST(Lockout, ThePlayerFinishesAStoryResumedAtTheEighthPuzzle) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_DART_THROWING;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.setup.variables = {{kVarPuzzle, 7}, {kVarBalloonGiven, 1}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarWon, kVarPuzzle};
  s.frameLimit = 20000;
  const players::Steps play = players::PlayLockout({SCENE_LOCKOUT, players::Mode::Story, 2});
  ASSERT_TRUE(play);
  s.steps = minigames::Steps(AskTheOnlooker(), std::vector<fixtures::SceneStep>{fixtures::WaitScene(SCENE_LOCKOUT, 1500)}, *play,
                             std::vector<fixtures::SceneStep>{fixtures::WaitFrames(5)});

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 109));
  EXPECT_TRUE(Said(r, 121));
  EXPECT_FALSE(Rec(r.ticks[static_cast<size_t>(r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_LOCKOUT; }))],
                   MainPiece(6))
                   .visible)
      << "the story went on where it was left";
  for (int puzzle : {7, 8, 9}) {
    SCOPED_TRACE(puzzle);
    const Point centre = SpritePosition(kMainSlot, kTargetCell);
    EXPECT_GE(r.Find([&](const fixtures::TickRecord& t) {
      return Rec(t, MainPiece(puzzle)).visible && Rec(t, MainPiece(puzzle)).x == centre.x && Rec(t, MainPiece(puzzle)).y == centre.y;
    }),
              0);
  }
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.scene, SCENE_DART_THROWING);
  EXPECT_EQ(last.variables[0], 1);
  EXPECT_TRUE(Holds(last, kPrize));
}
