#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Building a wall out of six-cell bricks, without the scene: the seven
// bricks and their orientations, the ten wall outlines and the bricks of each
// level, which wall cell lies under a position, whether a brick fits there,
// and the game state of picking bricks up, carrying and laying them down.
namespace bricks {

constexpr int kColumns = 10;
constexpr int kRows = 6;
constexpr int kCells = kColumns * kRows;
constexpr int kLevels = 10;
constexpr int kBricksPerLevel = 5;
constexpr int kBrickKinds = 7;
constexpr int32_t kCellSize = 55;
constexpr int32_t kWallLeft = 125;  // top left of cell (0, 0)
constexpr int32_t kWallTop = 42;
constexpr int32_t kTrayTop = 351;  // from here down a brick is laid in the tray
constexpr int32_t kTurnDistance = 30;

// Outline cells: 0 not part of the wall, 1 free, 2 taken by a brick.
using Outline = std::array<int32_t, kCells>;
constexpr int32_t kNoCell = 0;
constexpr int32_t kFree = 1;
constexpr int32_t kTaken = 2;

struct Orientation {
  int number = 1;      // 1-based, also the animation frame
  int columns = 0;
  int rows = 0;
  const char* cells;   // rows top first, '#' filled
  bool Filled(int row, int column) const { return cells[row * columns + column] == '#'; }
};

struct Brick {
  int number = 0;  // 1-7
  uint32_t objectId = 0;
  uint32_t dataId = 0;
  std::vector<Orientation> orientations;
};
const Brick& BrickKind(int number);  // 1-7 (others give brick 1)

// The outline of a level, fresh from the table.
Outline LevelOutline(int level);

struct LevelBrick {
  int brick;
  int32_t startX, startY;
  int32_t solutionX, solutionY;
  int orientation;         // start at difficulty 1-3, and the solution's
  int hardOrientation;     // start at difficulty 4
};
const std::array<LevelBrick, kBricksPerLevel>& LevelBricks(int level);

// Bricks standing in the wall from the start: 1 and 2 at difficulty 1, 2 at
// difficulty 2, none above.
bool PrePlaced(int difficulty, int brick);

struct WallCell {
  int column = 0;
  int row = 0;
  bool operator==(const WallCell& o) const { return column == o.column && row == o.row; }
};
// The wall cell a brick whose top left is at (x, y) would take as its own
// top left: none outside 71..549 x -12..329.
std::optional<WallCell> CellUnder(int32_t x, int32_t y);

// Raised to the next point of the lattices the wall cells lie on.
int32_t SnapX(int32_t x);
int32_t SnapY(int32_t y);

// The next and the previous orientation, wrapping.
int TurnedOn(int orientation, int count);
int TurnedBack(int orientation, int count);

// Takes the brick's cells in `outline` when every filled cell of the
// orientation lies on a free cell; the outline is unchanged otherwise.
bool Fit(Outline& outline, const Orientation& o, WallCell at);
void Free(Outline& outline, const Orientation& o, WallCell at);

struct BrickRecord {
  uint32_t objectId = 0;  // 0: no brick
  int brick = 0;
  const std::vector<Orientation>* orientations = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  int orientation = 1;
  int column = 0;
  int row = 0;
  bool movable = true;
  int32_t solutionX = 0;
  int32_t solutionY = 0;
  int solutionOrientation = 1;

  const Orientation& Current() const;
  int OrientationCount() const;
};

struct Level {
  Outline outline{};
  std::vector<BrickRecord> bricks;
};

// What a click did.
enum class ClickResult {
  kNothing,   // no movable brick there, or the held brick was turned in this press
  kPickedUp,
  kKept,      // over the wall where it does not fit: still held
  kInWall,    // put down standing in the wall
  kInTray,    // put down in the tray
};

// Everything the puzzle keeps between messages (and between visits).
struct Game {
  BrickRecord held;
  bool turnByMoving = false;
  bool turned = false;
  bool pressed = false;
  int32_t pressX = 0;
  int32_t pressY = 0;
  std::vector<BrickRecord> tray;
  std::vector<BrickRecord> placed;
  int levelIndex = 0;
  bool setUp = false;
  std::array<Level, kLevels> levels;

  bool Holding() const { return held.objectId != 0; }
  Level& Current();

  // Fills every level's brick list from the table for a difficulty.
  void BuildLevels(int difficulty);
  // Starts the current level: nothing held, both lists emptied, the outline
  // fresh from the table, pressed with the press point 0. The bricks that
  // stand in the wall from the start are then put there and made unmovable.
  struct LevelStart {
    std::vector<int> markCells;      // the free cells in row order, one mark each
    std::vector<uint32_t> prePlaced;  // object ids, in list order
  };
  LevelStart SetUpLevel(int difficulty);

  // A left press: takes the press point when no press is in progress.
  void Press(int32_t worldX, int32_t worldY);
  // A click: picks a brick up when none is held, else lays the held one down
  // unless it was turned during this press; ends the press in either case.
  ClickResult Click(uint32_t objectId);
  // The held brick follows the pointer: centred on it with the halves of its
  // present frame, turned by a sideways move while pressed (when turning by
  // moving), snapped to the wall's lattice. True when it turned.
  bool Follow(int32_t worldX, int32_t worldY, int32_t frameWidth, int32_t frameHeight);

  bool LevelDone() const { return placed.size() >= static_cast<size_t>(kBricksPerLevel); }
  // Appends the records of a level's list to the placed list while it
  // holds fewer than five (the outline is left as it is).
  void FillPlacedFrom(int level);

 private:
  bool PickUp(uint32_t objectId);
  ClickResult Drop();
};

}  // namespace bricks
