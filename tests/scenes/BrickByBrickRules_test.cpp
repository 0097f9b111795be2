#include <gtest/gtest.h>

#include <cstring>

#include "scenes/rules/BrickByBrickRules.h"

using namespace bricks;

namespace {

int Count(const Outline& o, int32_t value) {
  int n = 0;
  for (int32_t v : o) n += v == value;
  return n;
}

// Puts the level's bricks in their solution places, in list order.
bool SolveLevel(int level, Outline& outline) {
  for (const LevelBrick& lb : LevelBricks(level)) {
    const auto cell = CellUnder(lb.solutionX, lb.solutionY);
    if (!cell) return false;
    const Orientation& o = BrickKind(lb.brick).orientations.at(lb.orientation - 1);
    if (!Fit(outline, o, *cell)) return false;
  }
  return true;
}

// Holds a brick of the current level at a position, as the pointer leaves it.
void HoldAt(Game& g, uint32_t id, int32_t x, int32_t y) {
  ASSERT_EQ(g.Click(id), ClickResult::kPickedUp);
  g.held.x = x;
  g.held.y = y;
}

}  // namespace

TEST(BrickByBrickRules, EveryOrientationHasSixCellsInItsTabledSize) {
  const int counts[kBrickKinds] = {2, 4, 4, 2, 2, 4, 4};
  for (int b = 1; b <= kBrickKinds; ++b) {
    const Brick& brick = BrickKind(b);
    EXPECT_EQ(brick.number, b);
    EXPECT_EQ(brick.objectId, 0x20A01u + b);
    EXPECT_EQ(brick.dataId, 0x80A00u + b);
    ASSERT_EQ(static_cast<int>(brick.orientations.size()), counts[b - 1]);
    for (size_t i = 0; i < brick.orientations.size(); ++i) {
      const Orientation& o = brick.orientations[i];
      SCOPED_TRACE(testing::Message() << "brick " << b << " orientation " << o.number);
      EXPECT_EQ(o.number, static_cast<int>(i) + 1);
      ASSERT_EQ(std::strlen(o.cells), static_cast<size_t>(o.columns * o.rows));
      int filled = 0;
      for (int r = 0; r < o.rows; ++r)
        for (int c = 0; c < o.columns; ++c) filled += o.Filled(r, c);
      EXPECT_EQ(filled, 6);
    }
  }
  // Sizes as drawn: a turned long brick is one column wide.
  EXPECT_EQ(BrickKind(1).orientations[1].columns, 1);
  EXPECT_EQ(BrickKind(1).orientations[1].rows, 6);
  EXPECT_EQ(BrickKind(6).orientations[2].columns, 5);
  EXPECT_TRUE(BrickKind(6).orientations[2].Filled(0, 3));
  EXPECT_FALSE(BrickKind(6).orientations[2].Filled(1, 4));
}

TEST(BrickByBrickRules, EveryLevelsSolutionTilesItsOutlineExactly) {
  for (int level = 0; level < kLevels; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    Outline outline = LevelOutline(level);
    EXPECT_EQ(Count(outline, kFree), 30);
    EXPECT_TRUE(SolveLevel(level, outline));
    EXPECT_EQ(Count(outline, kFree), 0);
    EXPECT_EQ(Count(outline, kTaken), 30);
    // Every level uses bricks 1 and 2.
    EXPECT_EQ(LevelBricks(level)[0].brick, 1);
    EXPECT_EQ(LevelBricks(level)[1].brick, 2);
  }
}

TEST(BrickByBrickRules, WallCellUnderAPosition) {
  struct Case {
    int32_t x, y;
    bool cell;
    int column, row;
  } const cases[] = {
      {70, 42, false, 0, 0},   {71, 42, true, 0, 0},    {125, 42, true, 0, 0},  {126, 42, true, 1, 0},
      {549, 42, true, 8, 0},   {565, 42, false, 0, 0},  {125, -13, false, 0, 0}, {125, -12, true, 0, 0},
      {125, 317, true, 0, 5},  {125, 329, true, 0, 6},  {125, 372, false, 0, 0}, {400, 207, true, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const auto cell = CellUnder(c.x, c.y);
    ASSERT_EQ(cell.has_value(), c.cell);
    if (cell) {
      EXPECT_EQ(*cell, (WallCell{c.column, c.row}));
    }
  }
}

TEST(BrickByBrickRules, SnapRaisesToTheLatticeAlsoBelowZero) {
  struct Case {
    int32_t in, x, y;
  } const cases[] = {
      {125, 125, 152},   {124, 125, 152},   {126, 180, 152}, {42, 70, 42},       {41, 70, 42},
      {0, 15, 42},       {-1, 15, 42},      {-40, -40, -13}, {-39, 15, -13},     {-205, -205, -178},
      {-206, -205, -178}, {-261, -260, -233}, {-289, -260, -288}, {-344, -315, -343},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SnapX(c.in), c.x) << c.in;
    EXPECT_EQ(SnapY(c.in), c.y) << c.in;
  }
}

TEST(BrickByBrickRules, FitTakesFreeCellsOnlyAndStaysInsideTheOutline) {
  Outline all{};
  all.fill(kFree);
  const Orientation& flat = BrickKind(1).orientations[0];   // 6 x 1
  const Orientation& upright = BrickKind(1).orientations[1];  // 1 x 6

  Outline o = all;
  EXPECT_TRUE(Fit(o, flat, {4, 0}));  // columns 4-9: the last column still fits
  EXPECT_EQ(o[9], kTaken);
  EXPECT_FALSE(Fit(o, flat, {4, 0}));  // taken now
  o = all;
  EXPECT_FALSE(Fit(o, flat, {5, 0}));  // column 10 would wrap into the next row
  EXPECT_EQ(Count(o, kTaken), 0);      // nothing changed on failure
  EXPECT_TRUE(Fit(o, upright, {3, 0}));
  EXPECT_FALSE(Fit(o, upright, {4, 1}));  // reaches index 64
  EXPECT_FALSE(Fit(o, flat, {0, 6}));     // starts at index 60
  EXPECT_TRUE(Fit(o, flat, {4, 5}));

  Outline level0 = LevelOutline(0);
  EXPECT_FALSE(Fit(level0, flat, {0, 0}));  // outside the outline
  Free(o, upright, {3, 0});
  EXPECT_EQ(o[3], kFree);
  EXPECT_EQ(o[53], kFree);
  EXPECT_EQ(o[54], kTaken);  // the flat brick's cells are left alone
}

TEST(BrickByBrickRules, TurnsWrapBothWays) {
  EXPECT_EQ(TurnedOn(1, 2), 2);
  EXPECT_EQ(TurnedOn(2, 2), 1);
  EXPECT_EQ(TurnedBack(1, 2), 2);
  EXPECT_EQ(TurnedOn(4, 4), 1);
  EXPECT_EQ(TurnedOn(3, 4), 4);
  EXPECT_EQ(TurnedBack(1, 4), 4);
  EXPECT_EQ(TurnedBack(3, 4), 2);
}

TEST(BrickByBrickRules, PrePlacedBricksByDifficulty) {
  struct Case {
    int difficulty;
    std::vector<uint32_t> prePlaced;
  } const cases[] = {{1, {0x20A02, 0x20A03}}, {2, {0x20A03}}, {3, {}}, {4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    Game g;
    g.BuildLevels(c.difficulty);
    g.levelIndex = 3;
    const Game::LevelStart start = g.SetUpLevel(c.difficulty);
    EXPECT_EQ(start.prePlaced, c.prePlaced);
    EXPECT_EQ(start.markCells.size(), 30u);  // marks go on every cell of the outline
    EXPECT_EQ(start.markCells.front(), 4);
    EXPECT_EQ(g.placed.size(), c.prePlaced.size());
    EXPECT_EQ(Count(g.Current().outline, kTaken), 6 * static_cast<int>(c.prePlaced.size()));
    EXPECT_FALSE(g.Holding());
    EXPECT_TRUE(g.pressed);
    for (uint32_t id : c.prePlaced) EXPECT_EQ(g.Click(id), ClickResult::kNothing);  // not movable
    EXPECT_EQ(g.turnByMoving, c.difficulty == 4);
  }
}

TEST(BrickByBrickRules, PickUpCarryAndLayDown) {
  Game g;
  g.BuildLevels(3);
  g.levelIndex = 0;
  g.SetUpLevel(3);
  const uint32_t brick3 = 0x20A04;  // upright at level 0, solution (180, 152)

  EXPECT_EQ(g.Click(0x12345), ClickResult::kNothing);
  HoldAt(g, brick3, 70, 152);
  EXPECT_EQ(g.Click(0), ClickResult::kKept);  // no wall cell at x 70: still held
  EXPECT_TRUE(g.Holding());
  g.held.y = 372;
  EXPECT_EQ(g.Click(0), ClickResult::kInTray);  // the tray takes it whatever the fit
  EXPECT_EQ(g.tray.size(), 1u);

  HoldAt(g, brick3, 125, 152);  // picked from the tray
  EXPECT_TRUE(g.tray.empty());
  EXPECT_EQ(g.Click(0), ClickResult::kKept);  // does not fit there
  g.held.x = 180;
  EXPECT_EQ(g.Click(0), ClickResult::kInWall);
  EXPECT_EQ(g.placed.size(), 1u);
  EXPECT_EQ(g.Current().outline[2 * 10 + 2], kTaken);

  // Picking it up again frees its cells; laid elsewhere it takes the new ones.
  HoldAt(g, brick3, 180, 152);
  EXPECT_TRUE(g.placed.empty());
  EXPECT_EQ(Count(g.Current().outline, kTaken), 0);
  g.held.x = 345;
  g.held.y = 97;
  EXPECT_EQ(g.Click(0), ClickResult::kInWall);
  EXPECT_EQ(g.placed.back().column, 4);
  EXPECT_EQ(g.placed.back().row, 1);
  EXPECT_EQ(Count(g.Current().outline, kTaken), 6);
  EXPECT_FALSE(g.pressed);
}

TEST(BrickByBrickRules, FollowingThePointerCentresSnapsAndTurnsAtTheHardest) {
  Game g;
  g.BuildLevels(4);
  g.levelIndex = 0;
  g.SetUpLevel(4);
  const uint32_t brick3 = 0x20A04;  // lies flat (orientation 1: 2 x 4) at difficulty 4
  ASSERT_EQ(g.Click(brick3), ClickResult::kPickedUp);
  EXPECT_FALSE(g.Follow(300, 200, 110, 220));  // not pressed: no turn
  EXPECT_EQ(g.held.x, 290);                   // 245 raised onto the lattice
  EXPECT_EQ(g.held.y, 97);                    // 90 raised

  g.Press(300, 200);
  EXPECT_FALSE(g.Follow(330, 200, 110, 220));  // 30 pixels: nothing yet
  EXPECT_TRUE(g.Follow(331, 200, 110, 220));
  EXPECT_EQ(g.held.orientation, 2);
  EXPECT_EQ(g.pressX, 331);
  EXPECT_TRUE(g.Follow(300, 200, 220, 110));  // back 31: turned back
  EXPECT_EQ(g.held.orientation, 1);
  EXPECT_TRUE(g.turned);
  EXPECT_EQ(g.Click(0), ClickResult::kNothing);  // the click ending a turning press keeps it
  EXPECT_TRUE(g.Holding());
  EXPECT_FALSE(g.pressed);

  g.Press(100, 100);  // a fresh press clears the turn
  EXPECT_FALSE(g.turned);
  g.held.x = 180;
  g.held.y = 152;
  g.held.orientation = 2;
  EXPECT_EQ(g.Click(0), ClickResult::kInWall);

  Game easy;
  easy.BuildLevels(3);
  easy.SetUpLevel(3);
  ASSERT_EQ(easy.Click(brick3), ClickResult::kPickedUp);
  easy.Press(300, 200);
  EXPECT_FALSE(easy.Follow(400, 200, 110, 220));  // no turning below the hardest
}

TEST(BrickByBrickRules, LevelSetUpForgetsTheTrayAndCheatsOnlyAppend) {
  Game g;
  g.BuildLevels(4);
  g.SetUpLevel(4);
  ASSERT_EQ(g.Click(0x20A02), ClickResult::kPickedUp);
  g.held.orientation = 2;
  g.held.y = 400;
  ASSERT_EQ(g.Click(0), ClickResult::kInTray);

  g.levelIndex = 1;
  g.SetUpLevel(4);
  EXPECT_TRUE(g.tray.empty());
  ASSERT_EQ(g.Click(0x20A02), ClickResult::kPickedUp);
  EXPECT_EQ(g.held.orientation, 1);  // the level's own start, not the tray's

  Game c;
  c.BuildLevels(1);
  c.SetUpLevel(1);  // two pre-placed
  c.levelIndex = 9;
  c.FillPlacedFrom(9);
  EXPECT_EQ(c.placed.size(), 5u);
  EXPECT_TRUE(c.LevelDone());
  EXPECT_EQ(c.placed[2].brick, 1);  // level 9's first records fill up the list
  EXPECT_EQ(Count(c.levels[0].outline, kTaken), 12);  // the outline is left as it was
  c.FillPlacedFrom(9);
  EXPECT_EQ(c.placed.size(), 5u);
}
