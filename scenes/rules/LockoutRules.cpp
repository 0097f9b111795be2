/*
 * Board logic and screen geometry for a sliding-piece puzzle. SetUp turns one row of the puzzle
 * tables into a Board, which holds each piece twice: by slot in slotCell and by cell in occupant.
 * Offered and Destination only read that state, and Move updates both sides together. Call Offered
 * first, then pass the result of Destination to Move. SpritePosition turns the old and new cells
 * into pixels, from which PlanSlide makes a path that Slide::At samples step by step.
 */
#include "scenes/rules/LockoutRules.h"

#include <cmath>
#include <cstdlib>

namespace lockout {
namespace {

// Five cells to a line, one line per board row. Columns widen toward the bottom, from about 75
// pixels apart in the first row to about 90 in the last, so positions are looked up and not
// computed.
constexpr Point kAnchors[kCells] = {
    {174, 202}, {249, 204}, {323, 205}, {398, 207}, {474, 208},  //
    {163, 252}, {241, 253}, {318, 254}, {397, 256}, {475, 257},  //
    {150, 306}, {232, 307}, {313, 308}, {395, 310}, {477, 311},  //
    {137, 366}, {222, 367}, {307, 368}, {392, 368}, {479, 369},  //
    {122, 432}, {211, 433}, {301, 434}, {390, 434}, {481, 434},
};

constexpr Point kTiles[kCells] = {
    {129, 178}, {208, 179}, {284, 180}, {362, 182}, {438, 183},  //
    {116, 228}, {199, 229}, {279, 230}, {358, 231}, {438, 233},  //
    {101, 279}, {188, 281}, {271, 282}, {355, 283}, {438, 284},  //
    {85, 337},  {175, 338}, {263, 339}, {351, 340}, {438, 341},  //
    {67, 399},  {162, 401}, {254, 402}, {346, 403}, {438, 403},
};

// Indexed by difficulty minus one, then puzzle. The first entry, {14, 1, 11, 24, 4, 25}, puts the
// main piece on cell 14 and blockers on 1, 11, 24 and 4; its last slot is unused.
const std::array<std::array<Puzzle, kPuzzles>, 4> kPuzzleSets = {{
    {{{14, 1, 11, 24, 4, 25},
      {21, 13, 6, 24, 4, 25},
      {24, 19, 7, 15, 21, 25},
      {3, 11, 9, 18, 24, 25},
      {7, 16, 5, 10, 13, 25},
      {4, 16, 7, 0, 24, 25},
      {21, 1, 11, 24, 8, 25},
      {4, 13, 15, 24, 6, 25},
      {5, 8, 20, 19, 11, 25},
      {17, 9, 5, 2, 18, 11}}},
    {{{24, 4, 7, 11, 18, 25},
      {21, 2, 9, 11, 18, 25},
      {4, 24, 3, 17, 6, 25},
      {14, 17, 10, 8, 1, 25},
      {23, 16, 13, 2, 5, 25},
      {3, 6, 15, 22, 13, 25},
      {5, 7, 14, 23, 16, 25},
      {20, 6, 17, 3, 24, 25},
      {23, 20, 17, 3, 6, 25},
      {15, 17, 14, 6, 3, 25}}},
    {{{14, 16, 1, 23, 5, 25},
      {4, 19, 21, 6, 0, 25},
      {24, 3, 6, 18, 21, 25},
      {21, 0, 4, 8, 17, 25},
      {21, 3, 6, 23, 25, 25},
      {2, 0, 19, 21, 25, 25},
      {21, 2, 5, 13, 23, 25},
      {18, 0, 3, 6, 20, 25},
      {2, 4, 12, 16, 23, 25},
      {24, 6, 14, 20, 22, 25}}},
    {{{7, 2, 5, 9, 12, 17},
      {24, 1, 9, 21, 25, 25},
      {18, 1, 8, 15, 22, 25},
      {21, 2, 9, 10, 18, 20},
      {24, 4, 6, 14, 17, 25},
      {2, 0, 11, 14, 21, 25},
      {21, 2, 4, 11, 18, 25},
      {2, 20, 22, 24, 25, 25},
      {24, 1, 7, 13, 15, 22},
      {18, 1, 9, 10, 21, 25}}},
}};

int ClampDifficulty(int d) { return d < 1 ? 1 : (d > 4 ? 4 : d); }

// The next cell that way, or -1 off the board (also across a side edge).
int Neighbour(int cell, Direction d) {
  // The column tests stop a sideways step from wrapping: cell 4 plus 1 is 5, a valid number but
  // the start of the next row. Steps up and down need only the range check below.
  const int column = cell % kColumns;
  if (d == kLeft && column == 0) return -1;
  if (d == kRight && column == kColumns - 1) return -1;
  const int next = cell + d;
  return next >= 0 && next < kCells ? next : -1;
}

}  // namespace

// A value outside the four directions yields 0, the same index as kDown.
int ArrowIndex(Direction d) {
  for (int i = 0; i < 4; ++i)
    if (kArrowOrder[i] == d) return i;
  return 0;
}

Point Anchor(int cell) { return cell >= 0 && cell < kCells ? kAnchors[cell] : Point{}; }
Point TilePosition(int cell) { return cell >= 0 && cell < kCells ? kTiles[cell] : Point{}; }

const std::array<Puzzle, kPuzzles>& Puzzles(int difficulty) {
  return kPuzzleSets[ClampDifficulty(difficulty) - 1];
}

bool BlockersMovable(int difficulty) { return ClampDifficulty(difficulty) >= 3; }

void Board::SetUp(const Puzzle& puzzle) {
  for (int c = 0; c < kCells; ++c) {
    Cell& cell = cells[c];
    const int column = c % kColumns;
    const int row = c / kColumns;
    cell.anchor = kAnchors[c];
    cell.rightOpen = column != kColumns - 1;
    cell.downOpen = row != kColumns - 1;
    cell.leftOpen = column != 0;
    cell.upOpen = row != 0;
    cell.occupant = kEmpty;
  }
  // Slot 0 is reserved for the main piece, so counting starts at 1. Unused entries are skipped
  // without leaving a gap, which keeps the slots in play contiguous below count.
  count = 1;
  for (int k = 1; k < kSlots; ++k) {
    const int at = puzzle[k];
    if (at == kNoBlocker || !OnBoard(at)) continue;
    slotCell[count++] = at;
    // The cell's occupant becomes the real slot number only once Move puts a piece there. Until
    // then use slotCell to identify a blocker; Empty needs no more than a value other than kEmpty.
    cells[at].occupant = 1;  // every blocker starts as "a blocker"
  }
  // Placed last, so the main piece would own the cell if a blocker shared it.
  slotCell[kMainSlot] = puzzle[0];
  if (OnBoard(puzzle[0])) cells[puzzle[0]].occupant = kMainSlot;
}

bool Board::SideOpen(int cell, Direction d) const {
  const Cell& c = cells[cell];
  switch (d) {
    case kDown: return c.downOpen;
    case kLeft: return c.leftOpen;
    case kRight: return c.rightOpen;
    case kUp: return c.upOpen;
  }
  return false;
}

// With the first puzzle of difficulty 1, the main piece on 14 may go left: 13 is empty and the
// blocker on 11 stops it. A clear line to the edge is refused, as is a piece directly alongside.
bool Board::Offered(int slot, Direction d) const {
  if (slot < 0 || slot >= count) return false;
  const int from = slotCell[slot];
  if (!OnBoard(from) || !SideOpen(from, d)) return false;
  int next = Neighbour(from, d);
  if (next < 0 || !Empty(next)) return false;
  for (next = Neighbour(next, d); next >= 0; next = Neighbour(next, d))
    if (!Empty(next)) return true;
  return false;
}

// Stops on the last empty cell before a piece or the edge. It does not repeat Offered's checks, so
// a blocked piece gets its own cell back and an unstopped one runs to the edge. In the example
// above, 14 going left ends on 12, the target cell.
int Board::Destination(int slot, Direction d) const {
  int at = slotCell[slot];
  for (int next = Neighbour(at, d); next >= 0 && Empty(next); next = Neighbour(next, d)) at = next;
  return at;
}

void Board::Move(int slot, int destination) {
  const int from = slotCell[slot];
  // The old cell is cleared before the new one is filled, so a move onto the same cell keeps the
  // piece on the board.
  if (OnBoard(from)) cells[from].occupant = kEmpty;
  slotCell[slot] = destination;
  if (OnBoard(destination)) cells[destination].occupant = slot;
}

std::vector<int> SelectableSlots(const Board& board, bool blockersMovable) {
  std::vector<int> slots;
  if (blockersMovable)
    for (int k = 1; k < board.count; ++k) slots.push_back(k);
  slots.push_back(kMainSlot);
  return slots;
}

// On cell 12, anchored at (313, 308), the main piece is drawn at (295, 286) and a blocker at (283,
// 286).
Point SpritePosition(int slot, int cell) {
  const Point a = Anchor(cell);
  return {a.x + (slot == kMainSlot ? kMainOffsetX : kBlockerOffsetX), a.y + kPieceOffsetY};
}

Point ArrowPosition(Direction d, int slot, int cell) {
  const Point a = Anchor(cell);
  const bool main = slot == kMainSlot;
  switch (d) {
    case kDown: return {a.x - 14, a.y + 24};
    case kLeft: return {a.x - (main ? 42 : 48), a.y - 16};
    case kRight: return {a.x + (main ? 26 : 30), a.y - 16};
    case kUp: return {a.x - 14, a.y - 46};
  }
  return a;
}

Slide PlanSlide(Point start, Point target) {
  Slide s;
  s.start = start;
  s.target = target;
  const int32_t dx = target.x - start.x;
  const int32_t dy = target.y - start.y;
  const int32_t longer = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
  // From cell 14 to 12 the main sprite goes from (459, 289) to (295, 286): dx is -164, so 164 / 3
  // gives 54 steps of about -3.04 pixels. Under 3 pixels the count is 0, which also avoids
  // dividing by zero, and At(1) is already the target.
  s.count = longer / kSlideSpeed;
  if (s.count > 0) {
    s.stepX = static_cast<float>(dx) / static_cast<float>(s.count);
    s.stepY = static_cast<float>(dy) / static_cast<float>(s.count);
  }
  return s;
}

Point Slide::At(int step) const {
  // Returns the exact target, so float rounding and truncation in the steps cannot leave the
  // sprite a pixel off.
  if (step > count) return target;
  return {start.x + static_cast<int32_t>(static_cast<float>(step) * stepX),
          start.y + static_cast<int32_t>(static_cast<float>(step) * stepY)};
}

}  // namespace lockout
