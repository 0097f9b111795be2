#pragma once
#include <array>
#include <cstdint>
#include <vector>

// The lockout puzzle without its scene: the 5 x 5 board in perspective, the
// forty puzzles, which moves are offered, where a piece comes to rest and
// how its sprite slides there. Cells are numbered row by row from the top
// left; slot 0 is the main piece, slots 1-5 the blockers.
namespace lockout {

constexpr int kCells = 25;
constexpr int kColumns = 5;
constexpr int kTargetCell = 12;
constexpr int kSlots = 6;
constexpr int kEmpty = 6;          // occupant of an empty cell
constexpr int kMainSlot = 0;
constexpr int kPuzzles = 10;       // per difficulty
constexpr int kNoBlocker = 25;     // puzzle entry without a piece
constexpr int kSlideSpeed = 3;     // pixels of the longer axis per step

// Sprites stand left of and above the cell's anchor; a blocker is wider.
constexpr int32_t kMainOffsetX = -18;
constexpr int32_t kBlockerOffsetX = -30;
constexpr int32_t kPieceOffsetY = -22;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// The four moves in the order of their arrows: down, left, right, up. The
// value is the step in cell numbers.
enum Direction : int { kDown = 5, kLeft = -1, kRight = 1, kUp = -5 };
constexpr std::array<Direction, 4> kArrowOrder{kDown, kLeft, kRight, kUp};
int ArrowIndex(Direction d);  // 0-3 in arrow order

Point Anchor(int cell);        // where a piece on the cell is anchored
Point TilePosition(int cell);  // top left of the cell's tile

// Entry 0 the main piece's start cell, 1-5 the blockers', kNoBlocker unused.
using Puzzle = std::array<int, kSlots>;
// The ten puzzles of a difficulty (taken as 1..4).
const std::array<Puzzle, kPuzzles>& Puzzles(int difficulty);
bool BlockersMovable(int difficulty);

struct Cell {
  Point anchor;
  bool rightOpen = false;
  bool downOpen = false;
  bool leftOpen = false;
  bool upOpen = false;
  int occupant = kEmpty;
};

struct Board {
  std::array<Cell, kCells> cells{};
  // Cell of each slot; only slots below `count` are in play, the others
  // keep whatever an earlier puzzle left there.
  std::array<int, kSlots> slotCell{};
  int count = 0;  // pieces in play, the main piece included

  // Rebuilds the cells and puts the puzzle's pieces on them; blockers take
  // the slots from 1 in table order.
  void SetUp(const Puzzle& puzzle);

  bool OnBoard(int cell) const { return cell >= 0 && cell < kCells; }
  bool Empty(int cell) const { return cells[cell].occupant == kEmpty; }
  bool SideOpen(int cell, Direction d) const;

  // A move is offered when the side is open, the neighbour is empty and a
  // piece stands somewhere further along the line to stop the slide.
  bool Offered(int slot, Direction d) const;
  // Where the slot's piece comes to rest moving that way.
  int Destination(int slot, Direction d) const;
  // The piece of `slot` leaves its cell and stands on `destination`.
  void Move(int slot, int destination);
  bool Solved() const { return slotCell[kMainSlot] == kTargetCell; }
};

// The slots a pointer can select, in the order they are tested: the blockers
// in play (when they are movable), then the main piece, so the main piece
// wins when both are hit.
std::vector<int> SelectableSlots(const Board& board, bool blockersMovable);

// Sprite position of a piece standing on a cell.
Point SpritePosition(int slot, int cell);
// Arrow position around a cell's anchor, for the piece in `slot`.
Point ArrowPosition(Direction d, int slot, int cell);

// A slide from the sprite's position to its target, in whole steps of the
// longer axis; positions in between are truncated, the last is the target.
struct Slide {
  Point start;
  Point target;
  float stepX = 0;
  float stepY = 0;
  int count = 0;
  Point At(int step) const;  // step 1..count; the target after the last
};
Slide PlanSlide(Point start, Point target);

}  // namespace lockout
