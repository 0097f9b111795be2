/*
 * Keeps the state of a wall puzzle apart from any drawing: constant tables describe the bricks,
 * outlines and level layouts, and Game works on copies of them. BuildLevels has to fill the level
 * lists before SetUpLevel can start one. From then on Press, Follow and Click move a single held
 * record between the level list, the tray and the wall. Fit and Free keep the level's outline in
 * step with the placed list, so a brick's cells are taken exactly while its record is there.
 * Positions are in pixels, and CellUnder and the snap functions translate them to the 55-pixel
 * lattice.
 */
#include "scenes/rules/BrickByBrickRules.h"

namespace bricks {
namespace {

// Each cell string is read row by row with the column count given before it, so its length must be
// columns times rows. For example 3, 3, ".####..##" is the rows ".##", "##." and ".##". BrickKind
// indexes by number - 1, so entries must stay in number order.
const std::array<Brick, kBrickKinds> kBricks = {{
    {1, 0x20A02, 0x80A01, {{1, 6, 1, "######"}, {2, 1, 6, "######"}}},
    {2, 0x20A03, 0x80A02,
     {{1, 3, 3, ".####..##"}, {2, 3, 3, ".#.####.#"}, {3, 3, 3, "##..####."}, {4, 3, 3, "#.####.#."}}},
    {3, 0x20A04, 0x80A03,
     {{1, 2, 4, ".#####.#"},
      {2, 4, 2, ".##.####"},
      {3, 2, 4, "#.#####."},
      {4, 4, 2, "####.##."}}},
    {4, 0x20A05, 0x80A04, {{1, 4, 3, "##...##...##"}, {2, 3, 4, "..#.####.#.."}}},
    {5, 0x20A06, 0x80A05, {{1, 4, 3, "..##.##.##.."}, {2, 3, 4, "#..##..##..#"}}},
    {6, 0x20A07, 0x80A06,
     {{1, 5, 2, ".######..."}, {2, 2, 5, "#.##.#.#.#"}, {3, 5, 2, "...######."}, {4, 2, 5, "#.#.#.##.#"}}},
    {7, 0x20A08, 0x80A07,
     {{1, 5, 2, "##....####"}, {2, 2, 5, ".####.#.#."}, {3, 5, 2, "####....##"}, {4, 2, 5, ".#.#.####."}}},
}};

// Every outline has exactly 30 '#' cells, which is five bricks of six cells. A wall is therefore
// full exactly when all five bricks of the level fit into it, and an edited outline has to keep
// that sum.
const char* const kOutlines[kLevels][kRows] = {
    {"....##....", "...####...", "..######..", ".########.", "##########", ".........."},
    {"...####...", "..######..", "...####...", "..######..", "...####...", "..######.."},
    {"...####...", "..######..", "...####...", "....##....", "...####...", "##########"},
    {"....##....", ".########.", "..######..", "...####...", "##########", ".........."},
    {".##....##.", "..######..", "...####...", "..######..", "...####...", "..######.."},
    {".######...", "..######..", "...######.", "..######..", ".######...", ".........."},
    {"..#...#.#.", "..##.####.", "..######..", "..######..", "..##.####.", "..#...#.#."},
    {".#.#.#....", ".######...", "..######..", "..######..", ".######...", ".#.#.#...."},
    {"..........", "..######..", ".######...", "..######..", "...######.", "..######.."},
    {"....##....", "...####...", "..######..", ".########.", "..######..", ".##....##."},
};

// brick, start x, y, solution x, y, orientation, orientation at difficulty 4
const std::array<std::array<LevelBrick, kBricksPerLevel>, kLevels> kLevelBricks = {{
    {{{1, 70, 537, 125, 262, 1, 1},
      {2, 290, 372, 290, 42, 1, 1},
      {3, 125, 427, 180, 152, 2, 1},
      {4, 510, 372, 400, 97, 1, 2},
      {7, 455, 482, 400, 207, 1, 2}}},
    {{{1, 290, 537, 235, 317, 1, 1},
      {2, 455, 372, 400, 97, 1, 1},
      {3, 290, 372, 290, 42, 4, 2},
      {4, 70, 372, 235, 97, 1, 2},
      {7, 235, 427, 235, 207, 1, 2}}},
    {{{1, 345, 537, 345, 317, 1, 1},
      {2, 455, 372, 400, 42, 3, 1},
      {3, 125, 372, 235, 42, 2, 3},
      {4, 290, 372, 290, 152, 1, 1},
      {6, 125, 482, 125, 262, 3, 2}}},
    {{{1, 125, 537, 125, 262, 1, 1},
      {2, 290, 372, 290, 42, 1, 2},
      {3, 455, 372, 400, 97, 4, 2},
      {4, 125, 372, 180, 97, 1, 1},
      {7, 455, 482, 400, 207, 1, 2}}},
    {{{1, 510, 482, 235, 317, 1, 1},
      {2, 235, 482, 235, 152, 1, 2},
      {3, 345, 537, 345, 207, 4, 2},
      {5, 400, 372, 400, 42, 1, 2},
      {7, 180, 372, 180, 42, 1, 3}}},
    {{{1, 400, 537, 180, 42, 1, 1},
      {2, 125, 372, 235, 97, 3, 2},
      {3, 235, 372, 345, 97, 4, 1},
      {5, 290, 427, 400, 152, 1, 2},
      {6, 70, 482, 180, 207, 3, 3}}},
    {{{1, 235, 372, 235, 42, 2, 2},
      {2, 510, 482, 455, 207, 2, 2},
      {3, 290, 427, 290, 97, 3, 4},
      {4, 455, 372, 455, 42, 2, 1},
      {7, 400, 372, 400, 42, 2, 1}}},
    {{{1, 400, 372, 400, 42, 2, 2},
      {2, 180, 372, 180, 42, 4, 3},
      {3, 455, 427, 455, 97, 3, 1},
      {4, 180, 482, 180, 152, 2, 1},
      {7, 290, 427, 290, 97, 4, 2}}},
    {{{1, 235, 372, 235, 97, 1, 1},
      {2, 400, 427, 455, 207, 3, 1},
      {3, 180, 427, 180, 152, 4, 2},
      {5, 235, 482, 290, 152, 1, 2},
      {6, 510, 372, 235, 262, 3, 1}}},
    {{{1, 290, 427, 290, 207, 1, 1},
      {2, 180, 427, 180, 207, 3, 1},
      {3, 15, 427, 235, 97, 2, 1},
      {4, 565, 372, 345, 42, 1, 1},
      {7, 345, 482, 345, 262, 3, 1}}},
}};

int ClampDifficulty(int d) { return d < 1 ? 1 : (d > 4 ? 4 : d); }
int ClampLevel(int level) { return level < 0 ? 0 : (level >= kLevels ? kLevels - 1 : level); }

// Integer division rounding up, also for negative numerators.
int32_t CeilDiv(int32_t n, int32_t d) {
  // C++ division truncates toward zero, which already rounds a negative quotient up: -54 / 55
  // gives 0. Only a positive numerator with a remainder needs the extra 1, so 56 / 55 becomes 2.
  // The divisor must be positive.
  const int32_t q = n / d;
  return (n % d != 0 && n > 0) ? q + 1 : q;
}

// With origin -205, the value 100 is 305 above it; 305 / 55 rounds up to 6, and -205 + 330 gives
// 125. A value already on the lattice stays where it is.
int32_t SnapTo(int32_t value, int32_t origin) {
  return origin + kCellSize * CeilDiv(value - origin, kCellSize);
}

// Calls f with the outline index of each filled cell, or with -1 for a cell outside the wall. A
// false from f ends the walk at once and becomes the result, so callers decide whether an outside
// cell is an error (Fit) or is skipped (Free).
template <typename F>
bool ForEachFilled(const Orientation& o, WallCell at, F&& f) {
  for (int i = 0; i < o.rows; ++i) {
    for (int j = 0; j < o.columns; ++j) {
      if (!o.Filled(i, j)) continue;
      const int column = at.column + j;
      const int index = (at.row + i) * kColumns + column;
      // Beyond the outline, or across its right edge into the next row.
      if (column < 0 || column >= kColumns || index < 0 || index >= kCells) {
        if (!f(-1)) return false;
        continue;
      }
      if (!f(index)) return false;
    }
  }
  return true;
}

}  // namespace

const Brick& BrickKind(int number) {
  return kBricks[number >= 1 && number <= kBrickKinds ? number - 1 : 0];
}

// The result holds only kFree and kNoCell, never kTaken, so a level started from it has no
// leftovers of earlier bricks.
Outline LevelOutline(int level) {
  Outline out{};
  const auto& rows = kOutlines[ClampLevel(level)];
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) out[r * kColumns + c] = rows[r][c] == '#' ? kFree : kNoCell;
  return out;
}

const std::array<LevelBrick, kBricksPerLevel>& LevelBricks(int level) {
  return kLevelBricks[ClampLevel(level)];
}

bool PrePlaced(int difficulty, int brick) {
  switch (ClampDifficulty(difficulty)) {
    case 1: return brick == 1 || brick == 2;
    case 2: return brick == 2;
    default: return false;
  }
}

std::optional<WallCell> CellUnder(int32_t x, int32_t y) {
  // The lower bounds are 54 below the origin of cell (0, 0), because rounding up sends 71 to 125
  // all to column 0, and 126 to column 1. Row 6 can come out for y from 318 to 329; ForEachFilled
  // then reports its cells as outside.
  if (x < 71 || x > 549 || y < -12 || y > 329) return std::nullopt;
  return WallCell{CeilDiv(x - kWallLeft, kCellSize), CeilDiv(y - kWallTop, kCellSize)};
}

// Both origins lie six cells before the wall's own origin (125 - 330 and 42 - 330), so snapped
// positions fall on cell corners: y runs 42, 97 and so on to 317, then 372, which is already below
// the tray line.
int32_t SnapX(int32_t x) { return SnapTo(x, -205); }
int32_t SnapY(int32_t y) { return SnapTo(y, -288); }

// Orientations count from 1, so with four of them 4 goes on to 1 and 1 goes back to 4.
int TurnedOn(int orientation, int count) { return orientation >= count ? 1 : orientation + 1; }
int TurnedBack(int orientation, int count) { return orientation <= 1 ? count : orientation - 1; }

bool Fit(Outline& outline, const Orientation& o, WallCell at) {
  // Cells are marked in a copy while the test is still running, so a brick that fails at its last
  // cell leaves no half-taken cells behind.
  Outline copy = outline;
  const bool fits = ForEachFilled(o, at, [&](int index) {
    if (index < 0 || copy[index] != kFree) return false;
    copy[index] = kTaken;
    return true;
  });
  if (fits) outline = copy;
  return fits;
}

void Free(Outline& outline, const Orientation& o, WallCell at) {
  ForEachFilled(o, at, [&](int index) {
    // Only taken cells are reset, so cells that are not part of the wall can never become free
    // here.
    if (index >= 0 && outline[index] == kTaken) outline[index] = kFree;
    return true;
  });
}

const Orientation& BrickRecord::Current() const {
  const std::vector<Orientation>& all = orientations ? *orientations : BrickKind(brick).orientations;
  // An orientation outside the list falls back to the first one instead of reading past the
  // vector.
  const int i = orientation >= 1 && orientation <= static_cast<int>(all.size()) ? orientation - 1 : 0;
  return all[i];
}

int BrickRecord::OrientationCount() const {
  return static_cast<int>(orientations ? orientations->size() : BrickKind(brick).orientations.size());
}

Level& Game::Current() { return levels[ClampLevel(levelIndex)]; }

void Game::BuildLevels(int difficulty) {
  // Only difficulty 4 uses the hard start orientations, and only there does turnByMoving let
  // Follow turn a brick. Below that a brick already starts in its solution's orientation, so it
  // never needs turning.
  const bool hard = ClampDifficulty(difficulty) == 4;
  turnByMoving = hard;
  for (int level = 0; level < kLevels; ++level) {
    std::vector<BrickRecord>& list = levels[level].bricks;
    list.clear();
    for (const LevelBrick& lb : kLevelBricks[level]) {
      const Brick& kind = BrickKind(lb.brick);
      BrickRecord r;
      r.objectId = kind.objectId;
      r.brick = kind.number;
      r.orientations = &kind.orientations;
      r.x = lb.startX;
      r.y = lb.startY;
      r.orientation = hard ? lb.hardOrientation : lb.orientation;
      r.movable = true;
      r.solutionX = lb.solutionX;
      r.solutionY = lb.solutionY;
      r.solutionOrientation = lb.orientation;
      list.push_back(r);
    }
  }
}

Game::LevelStart Game::SetUpLevel(int difficulty) {
  LevelStart start;
  setUp = true;
  held = BrickRecord{};
  turned = false;
  // Counting as pressed from the start makes Press ignore calls until the first Click has ended
  // this press.
  pressed = true;
  pressX = 0;
  pressY = 0;
  placed.clear();
  // A brick left in the tray would hand its orientation to the same brick of
  // this level; at difficulties 1-3 it could then never be turned back.
  tray.clear();
  Level& level = Current();
  level.outline = LevelOutline(levelIndex);
  for (int i = 0; i < kCells; ++i) {
    if (level.outline[i] == kTaken) level.outline[i] = kFree;
    // Collected before the pre-placed bricks are dropped, so the cells they are about to cover are
    // in the list too.
    if (level.outline[i] == kFree) start.markCells.push_back(i);
  }
  // The reference matters: position and movable are changed in the level's own list, which PickUp
  // searches, so a pre-placed brick can't be lifted later.
  for (BrickRecord& r : level.bricks) {
    if (!PrePlaced(difficulty, r.brick)) continue;
    r.x = r.solutionX;
    r.y = r.solutionY;
    r.orientation = r.solutionOrientation;
    r.movable = false;
    held = r;
    // Drop works on held and empties it on success. It needs the fresh outline from above, and as
    // solution positions lie above the tray line it takes the wall branch.
    Drop();
    start.prePlaced.push_back(r.objectId);
  }
  return start;
}

void Game::Press(int32_t worldX, int32_t worldY) {
  // Repeated calls during one press keep the first press point, from which Follow measures the
  // sideways distance.
  if (pressed) return;
  turned = false;
  pressed = true;
  pressX = worldX;
  pressY = worldY;
}

ClickResult Game::Click(uint32_t objectId) {
  ClickResult result = ClickResult::kNothing;
  // While a brick is held the object id plays no part. If Follow turned the brick during this
  // press, the click only ends the press; the next Press clears turned, and the click after it can
  // lay the brick down.
  if (!Holding())
    result = PickUp(objectId) ? ClickResult::kPickedUp : ClickResult::kNothing;
  else if (!turned)
    result = Drop();
  pressed = false;
  return result;
}

bool Game::PickUp(uint32_t objectId) {
  Level& level = Current();
  const BrickRecord* found = nullptr;
  for (const BrickRecord& r : level.bricks) {
    if (r.objectId == objectId && r.movable) {
      found = &r;
      break;
    }
  }
  if (!found) return false;
  // The copy comes from the level list, which keeps the starting orientation, so the loops below
  // replace it with the orientation the brick was last laid down in.
  held = *found;
  for (auto it = placed.begin(); it != placed.end(); ++it) {
    if (it->objectId != objectId) continue;
    // The cells are freed with the placed record's own orientation, column and row, and before the
    // erase that invalidates the iterator.
    Free(level.outline, it->Current(), WallCell{it->column, it->row});
    held.orientation = it->orientation;
    placed.erase(it);
    break;
  }
  for (auto it = tray.begin(); it != tray.end(); ++it) {
    if (it->objectId != objectId) continue;
    held.orientation = it->orientation;
    tray.erase(it);
    break;
  }
  return true;
}

ClickResult Game::Drop() {
  Level& level = Current();
  const std::optional<WallCell> cell = CellUnder(held.x, held.y);
  // Fitting is tried on a copy, and the level's outline changes only once the wall branch accepts
  // the brick.
  Outline copy = level.outline;
  bool fits = false;
  if (cell) {
    held.column = cell->column;
    held.row = cell->row;
    fits = Fit(copy, held.Current(), *cell);
  }
  ClickResult result;
  if (held.y < kTrayTop) {
    // Above the tray line a brick has to fit or it stays in hand. That includes y from 330 to 350,
    // where CellUnder gives no cell at all.
    if (!fits) return ClickResult::kKept;
    level.outline = copy;
    placed.push_back(held);
    result = ClickResult::kInWall;
  } else {
    tray.push_back(held);
    result = ClickResult::kInTray;
  }
  // An empty record has object id 0, which is what Holding tests.
  held = BrickRecord{};
  return result;
}

bool Game::Follow(int32_t worldX, int32_t worldY, int32_t frameWidth, int32_t frameHeight) {
  if (!Holding()) return false;
  held.x = worldX - frameWidth / 2;
  held.y = worldY - frameHeight / 2;
  bool turnedNow = false;
  if (turnByMoving && pressed) {
    // The distance must be exceeded, not just reached: pressed at 200, the brick turns at 231, not
    // at 230.
    if (worldX > pressX + kTurnDistance) {
      held.orientation = TurnedOn(held.orientation, held.OrientationCount());
      turnedNow = true;
    } else if (worldX < pressX - kTurnDistance) {
      held.orientation = TurnedBack(held.orientation, held.OrientationCount());
      turnedNow = true;
    }
    if (turnedNow) {
      // Moving the press point here makes each further turn need another full distance; after a
      // turn at 231 the next one to the right comes at 262.
      pressX = worldX;
      turned = true;
    }
  }
  held.x = SnapX(held.x);
  held.y = SnapY(held.y);
  return turnedNow;
}

void Game::FillPlacedFrom(int level) {
  for (const BrickRecord& r : levels[ClampLevel(level)].bricks) {
    // The limit keeps the placed list at the count LevelDone asks for, so bricks already there
    // reduce how many records are added.
    if (placed.size() >= static_cast<size_t>(kBricksPerLevel)) break;
    placed.push_back(r);
  }
}

}  // namespace bricks
