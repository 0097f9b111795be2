#pragma once
// The home place's rules apart from its threads: what a prize dropped on
// the house, the garden or the machine does, when the house counts as
// decorated, which decorations the story's variables show, and when the
// ending is due.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "adventure/StateVarId.h"
#include "engine/ObjectId.h"

namespace home_rules {

constexpr ObjectId kGarden = 0xE0201;
constexpr ObjectId kBench = 0xE0202;
constexpr ObjectId kHouse = 0xE0203;
constexpr ObjectId kMachine = 0xE0301;

// The home's own variables: the four prizes in place, then all of them.
constexpr StateVarId kBoardRaceDone = 0x10201;
constexpr StateVarId kCrystalBallDone = 0x10202;
constexpr StateVarId kDartsDone = 0x10203;
constexpr StateVarId kDuckRaceDone = 0x10204;
constexpr StateVarId kAllPrizes = 0x10205;
// The machine's, read here.
constexpr StateVarId kWeightFitted = 0x10301;
constexpr StateVarId kHammerFitted = 0x10302;
constexpr StateVarId kBrickLauncherFitted = 0x10304;
constexpr StateVarId kMachineDone = 0x10305;
constexpr StateVarId kPartBrought = 0x10306;

enum class Prize {
  kNone,
  kMachinePart,  // `part` 1-4: the machine opens to fit it
  kGarden,       // the duck race's prize
  kHouse,        // one of the three house prizes
};

struct PrizeRow {
  ItemId item;
  ObjectId target;
  Prize kind;
  int32_t part;  // machine part 1-4
  StateVarId done;  // the variable the drop sets (0: none)
  std::array<ObjectId, 2> shows;  // decorations shown (0: none)
};

const std::array<PrizeRow, 8>& PrizeTable();

// The row for a drop (code 38) with the item and the target in either order;
// null for another code or a pair the table does not hold.
const PrizeRow* FindPrize(int32_t code, uint32_t a, uint32_t b);

// The four home variables, in table order: board race, crystal ball, darts,
// duck race.
struct HomeProgress {
  int32_t boardRace = 0, crystalBall = 0, darts = 0, duckRace = 0;
};
struct Completion {
  bool allPrizes;     // 0x10205 is to be set
  bool houseDone;     // the house's hint node goes off
};
Completion CheckCompletion(const HomeProgress& p);

// The ending plays once every prize is in place and the machine is complete.
bool EndingDue(int32_t allPrizes, int32_t machineDone);

// A decoration, where it stands and the variable that shows it; `atEnter`:
// a variable of the machine's, so it is shown only on arrival.
struct Decoration {
  ObjectId sprite;
  int32_t x, y;
  StateVarId shownBy;
  bool atEnter;
};
const std::array<Decoration, 11>& Decorations();
// The decorations the variables show on arrival, in table order.
std::vector<ObjectId> ShownDecorations(const std::function<int32_t(StateVarId)>& read);

}  // namespace home_rules
