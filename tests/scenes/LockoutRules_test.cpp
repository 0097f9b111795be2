#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <set>

#include "scenes/rules/LockoutRules.h"

using namespace lockout;

namespace {

Board BoardOf(int difficulty, int puzzle) {
  Board b;
  b.SetUp(Puzzles(difficulty)[puzzle - 1]);
  return b;
}

std::set<Direction> OfferedMoves(const Board& b, int slot) {
  std::set<Direction> out;
  for (Direction d : kArrowOrder)
    if (b.Offered(slot, d)) out.insert(d);
  return out;
}

// A puzzle given directly: the main piece and the blockers' cells.
Board BoardWith(int main, std::initializer_list<int> blockers) {
  Puzzle p{main, kNoBlocker, kNoBlocker, kNoBlocker, kNoBlocker, kNoBlocker};
  int k = 1;
  for (int c : blockers) p[k++] = c;
  Board b;
  b.SetUp(p);
  return b;
}

}  // namespace

TEST(LockoutRules, SetUpNumbersThePiecesInTableOrderAndSkipsUnusedEntries) {
  Board b = BoardOf(1, 1);  // 14 | 1, 11, 24, 4, none
  EXPECT_EQ(b.count, 5);
  EXPECT_EQ(b.slotCell[0], 14);
  EXPECT_EQ(b.slotCell[1], 1);
  EXPECT_EQ(b.slotCell[4], 4);
  EXPECT_EQ(b.cells[14].occupant, kMainSlot);
  EXPECT_EQ(b.cells[11].occupant, 1);
  EXPECT_EQ(b.cells[12].occupant, kEmpty);

  Board gap = BoardOf(3, 5);  // 21 | 3, 6, 23, none, none
  EXPECT_EQ(gap.count, 4);
  Board full = BoardOf(4, 1);  // five blockers, one of them on the target
  EXPECT_EQ(full.count, 6);
  EXPECT_EQ(full.cells[kTargetCell].occupant, 1);

  // Open sides follow the board's edges.
  EXPECT_FALSE(b.cells[4].rightOpen);
  EXPECT_FALSE(b.cells[4].upOpen);
  EXPECT_TRUE(b.cells[4].leftOpen);
  EXPECT_FALSE(b.cells[20].leftOpen);
  EXPECT_FALSE(b.cells[20].downOpen);
  EXPECT_EQ(b.cells[7].anchor, (Point{318, 254}));
  EXPECT_EQ(TilePosition(15), (Point{85, 337}));
}

TEST(LockoutRules, OfferedMovesAndWhereThePieceComesToRest) {
  struct Case {
    const char* what;
    Board board;
    int slot;
    std::set<Direction> offered;
    std::map<Direction, int> destination;
  };
  const Case cases[] = {
      {"first easy puzzle: down, left and up, the right edge closed", BoardOf(1, 1), 0,
       {kDown, kLeft, kUp},
       {{kDown, 19}, {kLeft, 12}, {kUp, 9}}},
      {"nothing in the path: no arrow", BoardWith(12, {}), 0, {}, {}},
      {"between two neighbours: none that way", BoardWith(12, {11, 13, 2}), 0, {kUp}, {{kUp, 7}}},
      {"a piece further along the row but across the edge does not stop it", BoardWith(8, {10}), 0,
       {}, {}},
      {"stopped by the far cell of a column", BoardWith(2, {22}), 0, {kDown}, {{kDown, 17}}},
      {"a blocker moves like the main piece", BoardWith(0, {3, 23}), 2, {kUp}, {{kUp, 8}}},
      {"a corner piece sees only into the board", BoardWith(24, {4, 20}), 0, {kLeft, kUp},
       {{kLeft, 21}, {kUp, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OfferedMoves(c.board, c.slot), c.offered);
    for (const auto& [d, to] : c.destination) EXPECT_EQ(c.board.Destination(c.slot, d), to) << d;
  }
}

TEST(LockoutRules, SlidingOverTheCentreDoesNotSolve) {
  Board b = BoardOf(1, 10);  // main on 17, blockers 9, 5, 2, 18, 11
  ASSERT_TRUE(b.Offered(0, kUp));
  const int to = b.Destination(0, kUp);
  EXPECT_EQ(to, 7);
  b.Move(0, to);
  EXPECT_FALSE(b.Solved());
  EXPECT_EQ(b.cells[17].occupant, kEmpty);
  EXPECT_EQ(b.cells[7].occupant, kMainSlot);

  Board first = BoardOf(1, 1);
  first.Move(0, first.Destination(0, kLeft));
  EXPECT_TRUE(first.Solved());
}

TEST(LockoutRules, SelectionOrderAndThePhantomBlocker) {
  Board b = BoardOf(3, 1);
  EXPECT_EQ(SelectableSlots(b, false), std::vector<int>{0});  // difficulties 1 and 2
  EXPECT_EQ(SelectableSlots(b, true), (std::vector<int>{1, 2, 3, 4, 0}));  // main tested last
  EXPECT_FALSE(BlockersMovable(2));
  EXPECT_TRUE(BlockersMovable(3));

  // Puzzle 4 of the hardest set fills all five slots; puzzle 5 uses four and
  // slot 5 still names cell 20 from before. It is not in play: nothing can
  // select it or move it.
  Board board;
  board.SetUp(Puzzles(4)[3]);
  ASSERT_EQ(board.slotCell[5], 20);
  board.SetUp(Puzzles(4)[4]);
  EXPECT_EQ(board.count, 5);
  EXPECT_EQ(board.slotCell[5], 20);
  EXPECT_TRUE(board.Empty(20));
  EXPECT_EQ(SelectableSlots(board, true), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_FALSE(board.Offered(5, kRight));
}

TEST(LockoutRules, SpriteAndArrowPositions) {
  // Anchor of cell 14 is (477, 311).
  EXPECT_EQ(SpritePosition(0, 14), (Point{459, 289}));
  EXPECT_EQ(SpritePosition(3, 14), (Point{447, 289}));
  struct Case {
    Direction d;
    int slot;
    Point at;
  } const cases[] = {
      {kDown, 0, {463, 335}}, {kLeft, 0, {435, 295}}, {kRight, 0, {503, 295}}, {kUp, 0, {463, 265}},
      {kDown, 2, {463, 335}}, {kLeft, 2, {429, 295}}, {kRight, 2, {507, 295}}, {kUp, 2, {463, 265}},
  };
  for (const Case& c : cases) EXPECT_EQ(ArrowPosition(c.d, c.slot, 14), c.at) << c.d << " " << c.slot;
  EXPECT_EQ(ArrowIndex(kDown), 0);
  EXPECT_EQ(ArrowIndex(kUp), 3);
}

TEST(LockoutRules, SlidePlanInWholeStepsOfTheLongerAxis) {
  const Slide s = PlanSlide(SpritePosition(0, 14), SpritePosition(0, 12));
  EXPECT_EQ(s.count, 54);  // 164 pixels / 3
  EXPECT_EQ(s.At(1), (Point{456, 289}));  // y moves by less than a pixel per step
  EXPECT_EQ(s.At(55), (Point{295, 286}));
  EXPECT_EQ(s.target, (Point{295, 286}));
  for (int n = 1; n < s.count; ++n) {
    EXPECT_LE(s.At(n + 1).x, s.At(n).x);
    EXPECT_GE(s.At(n).x, 295);
  }

  // A vertical slide of a blocker: the y axis is the longer one.
  const Slide down = PlanSlide(SpritePosition(1, 2), SpritePosition(1, 22));
  EXPECT_EQ(down.count, (434 - 205) / 3);
  EXPECT_EQ(down.At(down.count + 1), SpritePosition(1, 22));

  // The cheat's slide has no steps: nothing is divided, the target comes at once.
  const Slide none = PlanSlide(SpritePosition(0, 12), SpritePosition(0, 12));
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.At(1), SpritePosition(0, 12));
}

// Every puzzle can be solved by the moves the board offers: a mistyped table
// entry would make one unsolvable.
TEST(LockoutRules, EveryPuzzleIsSolvableWithTheOfferedMoves) {
  for (int difficulty = 1; difficulty <= 4; ++difficulty) {
    for (int puzzle = 1; puzzle <= kPuzzles; ++puzzle) {
      SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " puzzle " << puzzle);
      const Board start = BoardOf(difficulty, puzzle);
      const std::vector<int> movable = SelectableSlots(start, BlockersMovable(difficulty));
      std::set<std::array<int, kSlots>> seen{start.slotCell};
      std::queue<Board> open;
      open.push(start);
      bool solved = false;
      while (!open.empty() && !solved) {
        const Board b = open.front();
        open.pop();
        for (int slot : movable) {
          for (Direction d : kArrowOrder) {
            if (!b.Offered(slot, d)) continue;
            Board next = b;
            next.Move(slot, b.Destination(slot, d));
            if (slot == kMainSlot && next.Solved()) solved = true;
            if (seen.insert(next.slotCell).second) open.push(next);
          }
        }
      }
      EXPECT_TRUE(solved);
    }
  }
}
