/*
 * Two fixed tables and the stateless questions asked of them. A drop event goes through FindPrize
 * to a row that names the variable to set and the decorations to show, and the stored variables
 * then feed CheckCompletion and EndingDue. ShownDecorations runs from stored variables back to
 * sprites.
 */
#include "scenes/rules/HomeRules.h"

#include "adventure/GameEventCode.h"

namespace home_rules {

const std::array<PrizeRow, 8>& PrizeTable() {
  static const std::array<PrizeRow, 8> table = {{
      {0xA2C01, kMachine, Prize::kMachinePart, 1, 0, {0, 0}},
      {0xA2601, kMachine, Prize::kMachinePart, 2, 0, {0, 0}},
      {0xA2201, kMachine, Prize::kMachinePart, 3, 0, {0, 0}},
      {0xA2A01, kMachine, Prize::kMachinePart, 4, 0, {0, 0}},
      {0xA2401, kGarden, Prize::kGarden, 0, kDuckRaceDone, {0x10205, 0}},
      {0xA2501, kHouse, Prize::kHouse, 0, kDartsDone, {0x1020A, 0x1020B}},
      {0xA2701, kHouse, Prize::kHouse, 0, kBoardRaceDone, {0x10202, 0x10203}},
      {0xA2801, kHouse, Prize::kHouse, 0, kCrystalBallDone, {0x10207, 0x10208}},
  }};
  return table;
}

// The row belongs to a function-local static table, so the returned pointer stays valid and must
// not be freed.
const PrizeRow* FindPrize(int32_t code, uint32_t a, uint32_t b) {
  if (code != EVENT_ITEM_DROPPED) return nullptr;
  for (const PrizeRow& row : PrizeTable())
    if ((a == row.item && b == row.target) || (b == row.item && a == row.target)) return &row;
  return nullptr;
}

Completion CheckCompletion(const HomeProgress& p) {
  const bool house = p.boardRace != 0 && p.crystalBall != 0 && p.darts != 0;
  return {house && p.duckRace != 0, house};
}

bool EndingDue(int32_t allPrizes, int32_t machineDone) { return allPrizes != 0 && machineDone != 0; }

const std::array<Decoration, 11>& Decorations() {
  // Sprite and variable numbers overlap: 0x10202 here is a sprite shown by kBoardRaceDone, while
  // kCrystalBallDone has that same value as a variable.
  static const std::array<Decoration, 11> table = {{
      {0x10201, 152, 374, kWeightFitted, true},
      {0x10202, 636, 198, kBoardRaceDone, false},
      {0x10203, 152, 397, kBoardRaceDone, false},
      {0x10204, 157, 414, kBrickLauncherFitted, true},
      {0x10205, 205, 342, kDuckRaceDone, false},
      {0x10206, 237, 331, kMachineDone, true},
      {0x10207, 572, 231, kCrystalBallDone, false},
      {0x10208, 175, 358, kCrystalBallDone, false},
      {0x10209, 192, 383, kHammerFitted, true},
      {0x1020A, 701, 278, kDartsDone, false},
      {0x1020B, 212, 400, kDartsDone, false},
  }};
  return table;
}

std::vector<ObjectId> ShownDecorations(const std::function<int32_t(StateVarId)>& read) {
  std::vector<ObjectId> shown;
  // The value must be exactly 1, whereas CheckCompletion accepts any nonzero value. A variable
  // with two sprites is read twice.
  for (const Decoration& d : Decorations())
    if (read(d.shownBy) == 1) shown.push_back(d.sprite);
  return shown;
}

}  // namespace home_rules
