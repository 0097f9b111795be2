/*
 * Computes the outcomes of a three-piece board race from tables and draws, while the state lives
 * in structs the caller owns. Before a race the working tables are copied for the difficulty, the
 * deck is shuffled, the board laid out and the pieces made; the square sprites need both board and
 * pieces, so they come last. A turn runs from spin segment to outcome, to a task taken from the
 * deck, to a target square and a walk in single steps. Board is shared by layout, sprites and
 * walk: the walk wipes special squares and reports the sprite ids stored there. Turn changes are
 * planned first and applied in a second call, so the plan can be read before any field changes.
 */
#include "scenes/rules/TirrickRules.h"

#include <algorithm>

namespace boardrace {
namespace {

// Yes/no answers by difficulty set, row 0 first.
constexpr uint8_t kYesNo[3][25] = {
    {0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0},
    {0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
    {0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0},
};

// Picture tables by difficulty set, row and column; column 0 is the right
// picture, the others the wrong ones (only three at the easiest set).
constexpr uint8_t kPictures1[3][20][5] = {
    {
        {1, 5, 27, 0, 0},
        {16, 11, 58, 0, 0},
        {20, 8, 146, 0, 0},
        {42, 49, 50, 0, 0},
        {48, 43, 60, 0, 0},
        {56, 46, 55, 0, 0},
        {66, 73, 62, 0, 0},
        {76, 67, 64, 0, 0},
        {85, 82, 78, 0, 0},
        {81, 83, 87, 0, 0},
        {107, 95, 103, 0, 0},
        {117, 122, 110, 0, 0},
        {123, 111, 157, 0, 0},
        {138, 131, 124, 0, 0},
        {127, 139, 131, 0, 0},
        {145, 140, 132, 0, 0},
        {146, 158, 156, 0, 0},
        {164, 162, 167, 0, 0},
        {166, 169, 165, 0, 0},
        {162, 161, 163, 0, 0},
    },
    {
        {18, 11, 23, 9, 40},
        {2, 5, 21, 3, 32},
        {32, 8, 20, 16, 130},
        {43, 57, 44, 61, 46},
        {44, 50, 53, 61, 58},
        {46, 55, 58, 44, 51},
        {67, 65, 73, 76, 62},
        {68, 75, 69, 62, 64},
        {98, 97, 93, 101, 104},
        {63, 65, 66, 74, 70},
        {80, 89, 91, 77, 83},
        {91, 88, 81, 77, 87},
        {129, 131, 124, 140, 139},
        {141, 134, 144, 133, 127},
        {131, 140, 129, 137, 145},
        {146, 156, 157, 148, 147},
        {152, 134, 137, 138, 158},
        {163, 161, 162, 165, 167},
        {81, 79, 83, 88, 89},
        {161, 159, 163, 168, 169},
    },
    {
        {11, 2, 3, 7, 18},
        {32, 40, 18, 27, 20},
        {9, 16, 3, 33, 4},
        {27, 36, 34, 21, 11},
        {23, 2, 7, 16, 5},
        {33, 57, 58, 61, 46},
        {52, 53, 46, 59, 44},
        {45, 55, 57, 44, 43},
        {53, 41, 45, 44, 54},
        {47, 48, 53, 45, 42},
        {65, 62, 76, 70, 64},
        {67, 63, 73, 72, 69},
        {89, 88, 84, 80, 77},
        {80, 77, 79, 81, 88},
        {90, 86, 82, 78, 85},
        {113, 158, 150, 130, 31},
        {111, 117, 122, 121, 114},
        {146, 154, 115, 101, 55},
        {159, 164, 168, 169, 166},
        {169, 160, 167, 161, 159},
    },
};
constexpr uint8_t kPictures2[3][15][5] = {
    {
        {41, 2, 15, 0, 0},
        {11, 120, 110, 0, 0},
        {3, 50, 51, 0, 0},
        {27, 149, 147, 0, 0},
        {73, 58, 52, 0, 0},
        {145, 124, 125, 0, 0},
        {117, 23, 21, 0, 0},
        {156, 6, 18, 0, 0},
        {134, 131, 135, 0, 0},
        {154, 64, 73, 0, 0},
        {61, 43, 45, 0, 0},
        {145, 137, 141, 0, 0},
        {104, 117, 120, 0, 0},
        {52, 126, 144, 0, 0},
        {94, 101, 97, 0, 0},
    },
    {
        {12, 2, 3, 6, 10},
        {54, 53, 51, 47, 49},
        {45, 44, 52, 50, 61},
        {136, 127, 129, 135, 145},
        {128, 124, 125, 152, 153},
        {150, 110, 115, 117, 120},
        {140, 129, 134, 143, 144},
        {93, 92, 96, 99, 102},
        {59, 47, 42, 49, 54},
        {135, 137, 140, 141, 152},
        {110, 111, 114, 123, 120},
        {16, 3, 4, 81, 134},
        {152, 20, 21, 23, 31},
        {127, 95, 94, 46, 100},
        {50, 48, 54, 60, 61},
    },
    {
        {160, 161, 167, 165, 163},
        {150, 110, 115, 120, 122},
        {82, 2, 151, 78, 159},
        {8, 6, 15, 17, 18},
        {90, 89, 79, 82, 155},
        {20, 21, 23, 31, 22},
        {144, 130, 132, 136, 142},
        {77, 81, 84, 87, 88},
        {12, 5, 15, 18, 19},
        {131, 137, 140, 141, 152},
        {56, 50, 52, 55, 49},
        {151, 12, 16, 139, 160},
        {98, 96, 102, 103, 104},
        {161, 162, 164, 166, 168},
        {134, 15, 80, 148, 159},
    },
};
constexpr uint8_t kPictures3[3][15][5] = {
    {
        {4, 5, 9, 0, 0},
        {20, 154, 157, 0, 0},
        {48, 47, 53, 0, 0},
        {2, 3, 15, 0, 0},
        {56, 44, 51, 0, 0},
        {92, 93, 154, 0, 0},
        {111, 121, 115, 0, 0},
        {129, 124, 136, 0, 0},
        {160, 161, 167, 0, 0},
        {39, 156, 157, 0, 0},
        {127, 123, 158, 0, 0},
        {57, 49, 60, 0, 0},
        {89, 81, 80, 0, 0},
        {23, 20, 28, 0, 0},
        {46, 11, 13, 0, 0},
    },
    {
        {157, 137, 32, 101, 113},
        {112, 127, 135, 140, 145},
        {135, 57, 128, 146, 152},
        {58, 42, 46, 54, 60},
        {121, 10, 59, 122, 150},
        {54, 47, 49, 55, 56},
        {3, 28, 109, 121, 154},
        {105, 94, 97, 101, 104},
        {41, 43, 45, 57, 58},
        {91, 79, 87, 88, 89},
        {89, 88, 83, 77, 91},
        {85, 78, 82, 86, 90},
        {47, 14, 25, 32, 34},
        {107, 2, 7, 38, 126},
        {8, 10, 20, 27, 32},
    },
    {
        {66, 64, 69, 72, 73},
        {2, 4, 33, 100, 106},
        {88, 77, 79, 83, 89},
        {52, 44, 48, 53, 57},
        {60, 50, 51, 53, 43},
        {138, 131, 139, 140, 145},
        {85, 78, 82, 86, 90},
        {137, 35, 100, 134, 144},
        {155, 12, 20, 148, 135},
        {110, 111, 114, 120, 123},
        {77, 81, 84, 87, 88},
        {44, 46, 50, 52, 61},
        {56, 53, 55, 57, 58},
        {10, 4, 8, 26, 40},
        {154, 21, 151, 138, 145},
    },
};

// Row counts by outcome. They have to agree with the array sizes above and with the row limits in
// TaskTables::Row, since the deck deals row numbers below these counts.
constexpr uint32_t kRows[kTables] = {25, 20, 15, 15};
// First question line by table and difficulty set; the row is added to it. The blocks join without
// gaps: 25 yes/no rows from 176 end at 200 and the next set starts at 201. A 0 means the table has
// no question lines, as for the second picture table.
constexpr uint32_t kQuestionBase[kTables][3] = {{176, 201, 226}, {251, 271, 291}, {0, 0, 0}, {311, 326, 341}};
constexpr uint32_t kOutcomeLines[5] = {139, 140, 141, 144, 145};
// Outcome of each of the 12 segments, stored one higher than SpinOutcome; OutcomeOfFrame takes the
// 1 off again. The 5 in second place is the skip penalty, the only one on the wheel.
constexpr uint32_t kSegmentOutcome[12] = {1, 5, 2, 3, 1, 2, 1, 4, 2, 3, 1, 4};
// Opponents' base chance in percent: the row is the opponent, the column the difficulty set.
constexpr uint32_t kSkills[2][3] = {{85, 90, 95}, {80, 85, 90}};

struct LayoutGeometry {
  // The frame and picture origins belong to choice 0; step is the distance in x to the next
  // choice.
  int32_t frameX, frameY, pictureX, pictureY, step;
};
// The yes/no task has no frames: its frame row is the picture row.
constexpr LayoutGeometry kLayouts[3] = {
    {327, 524, 327, 524, 80},
    {291, 523, 297, 531, 76},
    {215, 523, 221, 531, 76},
};
// A layout above 2 gets the five-choice geometry instead of reading past the table.
const LayoutGeometry& LayoutOf(uint32_t layout) { return kLayouts[std::min<uint32_t>(layout, 2)]; }

// Per lane: the x of the 24 squares on the background, then startY, endY, xOffset and yOffset. The
// x values must rise from square to square, because a forward walk finds the squares behind a
// piece by comparing x.
const Lane kLanes[kPieces] = {
    {{94, 156, 210, 265, 323, 381, 441, 502, 561, 619, 677, 732, 786, 841, 897, 953, 1008, 1066, 1129, 1188,
      1245, 1305, 1362, 1427},
     309, 326, 7, 0},
    {{148, 210, 262, 317, 373, 429, 487, 543, 600, 657, 712, 766, 818, 871, 925, 979, 1032, 1088, 1144, 1193,
      1243, 1293, 1342, 1396},
     249, 270, 5, 3},
    {{188, 244, 297, 351, 406, 461, 516, 570, 624, 680, 735, 785, 835, 883, 937, 990, 1042, 1095, 1142, 1185,
      1228, 1270, 1315, 1373},
     156, 180, 77, 2},
};

struct PieceConstants {
  // Data id of the piece's first animation; the next five follow it in sequence, in the order
  // PieceAnimations lists them.
  uint32_t firstData;
  Point number, square, rightMark, wrongMark, overlay, strike;
};
constexpr PieceConstants kPieceConstants[kPieces] = {
    {0x80709, {40, -25}, {37, 124}, {47, -20}, {42, -22}, {51, -29}, {30, -8}},
    {0x8071F, {21, -23}, {19, 121}, {35, -22}, {33, -22}, {36, -30}, {10, -11}},
    {0x80719, {84, 1}, {16, 157}, {99, 0}, {94, -2}, {99, -8}, {65, -10}},
};

// Maps an outcome without a table, the skip penalty included, to the yes/no table, so that the
// result can index the deck.
uint32_t TableIndex(int32_t outcome) {
  return outcome >= SPIN_YES_NO && outcome <= SPIN_PICTURES_3 ? static_cast<uint32_t>(outcome) : 0;
}

}  // namespace

// Two advance, one retreat, three bonus and two penalty squares. The order matters for pinned
// layout draws and for the fixed layout, which puts entry i on square 1 + 2 * i.
const std::array<SquareKind, 8> kSpecialOrder = {SQUARE_ADVANCE,    SQUARE_RETREAT,      SQUARE_ADVANCE,
                                                 SQUARE_BONUS_PICK, SQUARE_PENALTY_PICK, SQUARE_BONUS_PICK,
                                                 SQUARE_PENALTY_PICK, SQUARE_BONUS_PICK};

// Word, whether the value counts from the piece's own square, and the value. The first two name
// squares 23 and 22 outright, the others move 1 to 3 squares on.
const std::array<CheatWord, 5> kCheatWords = {{
    {"zimpoqu", false, 23},
    {"yarblicket", false, 22},
    {"fennoly", true, 1},
    {"quibrat", true, 2},
    {"oxtampled", true, 3},
}};

// ---- random numbers -----------------------------------------------------------

int32_t RaceDraws::Modulo(Draw purpose, int32_t n) {
  // Leaves before the count and the pins are touched, so a draw from nothing neither shows up in
  // Taken nor uses up a pin. It also keeps the modulo below from dividing by zero.
  if (n < 1) return 0;
  ++taken_[Index(purpose)];
  auto& pins = pins_[Index(purpose)];
  if (!pins.empty()) {
    int32_t v = pins.front();
    pins.pop_front();
    // Brings a pinned value into 0..n-1 even when it is negative: -1 with n = 5 gives -1, then 4.
    return ((v % n) + n) % n;
  }
  return (source_ ? *source_ : SceneDraws()).Modulo(n);
}

void RaceDraws::Pin(Draw purpose, std::vector<int32_t> draws) {
  // New pins queue up behind those still waiting for the same purpose; they don't replace them.
  auto& pins = pins_[Index(purpose)];
  pins.insert(pins.end(), draws.begin(), draws.end());
}

void RaceDraws::ClearPins() {
  for (auto& p : pins_) p.clear();
  taken_.fill(0);
}

std::vector<uint32_t> DrawDistinct(RaceDraws& draws, Draw purpose, uint32_t n, uint32_t count) {
  std::vector<uint32_t> out;
  std::vector<bool> taken(n, false);
  // More than n distinct numbers don't exist. The cap also guarantees that the search for a free
  // number below finds one.
  count = std::min(count, n);
  for (uint32_t i = 0; i < count; ++i) {
    auto v = static_cast<uint32_t>(draws.Modulo(purpose, static_cast<int32_t>(n)));
    for (int tries = 0; taken[v]; ++tries) {
      // A source that returns 0 forever, with n = 3, still ends: 0 is taken at once, then after
      // 1000 redraws 1, and after 1000 more 2.
      if (tries >= kRedrawLimit) {
        v = static_cast<uint32_t>(std::find(taken.begin(), taken.end(), false) - taken.begin());
        break;
      }
      v = static_cast<uint32_t>(draws.Modulo(purpose, static_cast<int32_t>(n)));
    }
    taken[v] = true;
    out.push_back(v);
  }
  return out;
}

// ---- tasks ----------------------------------------------------------------------

int32_t ClampDifficulty(int32_t difficulty) { return std::clamp(difficulty, 1, 4); }

// The clamp comes first, so a difficulty of 0 or less uses set 0; 3 and 4 both end at set 2.
int DifficultySet(int32_t difficulty) { return std::min(ClampDifficulty(difficulty), 3) - 1; }

uint32_t TableRows(int32_t outcome) {
  return outcome >= SPIN_YES_NO && outcome <= SPIN_PICTURES_3 ? kRows[outcome] : 0;
}

uint32_t QuestionLine(int32_t outcome, int32_t difficulty, uint32_t row) {
  if (outcome < SPIN_YES_NO || outcome > SPIN_PICTURES_3) return 0;
  uint32_t base = kQuestionBase[outcome][DifficultySet(difficulty)];
  return base ? base + row : 0;
}

uint32_t OutcomeLine(int32_t outcome) {
  // Unlike the question lines, this covers the skip penalty too; any other outcome gives 0.
  return outcome >= SPIN_YES_NO && outcome <= SPIN_SKIP_TWO ? kOutcomeLines[outcome] : 0;
}

const std::array<uint8_t, 5>& TaskTables::Row(int32_t outcome, uint32_t row) const {
  // Rows past the end give the table's last row. An outcome that is neither the second nor the
  // third picture table reads the first one, yes/no included, so callers sort out yes/no
  // beforehand.
  switch (outcome) {
    case SPIN_PICTURES_2: return pictures2[std::min<uint32_t>(row, 14)];
    case SPIN_PICTURES_3: return pictures3[std::min<uint32_t>(row, 14)];
    default: return pictures1[std::min<uint32_t>(row, 19)];
  }
}

TaskTables MakeTaskTables(int32_t difficulty) {
  TaskTables t;
  t.difficulty = ClampDifficulty(difficulty);
  const int set = DifficultySet(t.difficulty);
  // At difficulty 1 the last two columns hold only zero padding, so the choices must stop at three
  // there.
  t.choiceCount = t.difficulty == 1 ? 3 : 5;
  std::copy(std::begin(kYesNo[set]), std::end(kYesNo[set]), t.yesNo.begin());
  for (size_t r = 0; r < t.pictures1.size(); ++r)
    std::copy(std::begin(kPictures1[set][r]), std::end(kPictures1[set][r]), t.pictures1[r].begin());
  for (size_t r = 0; r < t.pictures2.size(); ++r)
    std::copy(std::begin(kPictures2[set][r]), std::end(kPictures2[set][r]), t.pictures2[r].begin());
  for (size_t r = 0; r < t.pictures3.size(); ++r)
    std::copy(std::begin(kPictures3[set][r]), std::end(kPictures3[set][r]), t.pictures3[r].begin());
  // Index 0 is the first opponent, which is piece 1; MakePiece therefore reads skills[p - 1].
  t.skills = {kSkills[0][set], kSkills[1][set]};
  return t;
}

void ShuffleDeck(TaskDeck& deck, RaceDraws& draws) {
  for (uint32_t t = 0; t < kTables; ++t) {
    // Asking for as many numbers as there are rows gives a full permutation, so no row repeats
    // until its table has been dealt through. The tables draw in outcome order under one purpose,
    // which fixes the order of pinned shuffle draws.
    deck.order[t] = DrawDistinct(draws, Draw::Shuffle, kRows[t], kRows[t]);
    deck.next[t] = 0;
  }
}

uint32_t TakeRow(TaskDeck& deck, int32_t outcome) {
  const uint32_t t = TableIndex(outcome);
  // The size tells whether this table was shuffled.
  if (deck.order[t].size() != kRows[t]) {  // never shuffled: the rows in order
    deck.order[t].resize(kRows[t]);
    for (uint32_t i = 0; i < kRows[t]; ++i) deck.order[t][i] = i;
  }
  const uint32_t row = deck.order[t][deck.next[t] % kRows[t]];
  // After the last row the same order starts over; only ShuffleDeck makes a new one.
  deck.next[t] = (deck.next[t] + 1) % kRows[t];
  return row;
}

Task PrepareTask(const TaskTables& tables, TaskDeck& deck, int32_t outcome, RaceDraws& draws) {
  Task task;
  task.outcome = outcome;
  if (outcome == SPIN_YES_NO) {
    task.choiceCount = 2;
    task.layout = 0;
    task.choices[0] = kYesId;
    task.choices[1] = kNoId;
    task.row = TakeRow(deck, outcome);
    // The two answer ids are neighbours, with "no" the lower: a table value of 0 gives kNoId, and
    // 1 gives 0x2073B + 1, which is kYesId.
    task.rightAnswer = kNoId + tables.yesNo[task.row];
    task.questionLine = QuestionLine(outcome, tables.difficulty, task.row);
    return task;
  }
  // The skip penalty has no task. Leaving here returns zero choices and takes neither a row from
  // the deck nor a draw.
  if (outcome < SPIN_PICTURES_1 || outcome > SPIN_PICTURES_3) return task;
  task.choiceCount = tables.choiceCount;
  task.layout = task.choiceCount == 3 ? 1 : 2;
  task.row = TakeRow(deck, outcome);
  const auto& row = tables.Row(outcome, task.row);
  // Only the columns in use are shuffled, so the zero padding of the easiest set never becomes a
  // choice.
  const auto order = DrawDistinct(draws, Draw::ColumnOrder, task.choiceCount, task.choiceCount);
  // The row {1, 5, 27} with the order 2, 0, 1 shows pictures 27, 1, 5. The right answer is taken
  // from column 0 as an id and not as a place, so it holds wherever the shuffle puts it.
  for (uint32_t k = 0; k < task.choiceCount; ++k) task.choices[k] = kPictureBase + row[order[k]];
  task.rightAnswer = kPictureBase + row[0];
  task.questionLine = QuestionLine(outcome, tables.difficulty, task.row);
  return task;
}

Point CardFramePos(uint32_t layout, uint32_t k, int32_t scroll) {
  const auto& g = LayoutOf(layout);
  return {g.frameX + static_cast<int32_t>(k) * g.step + scroll, g.frameY};
}

Point ChoicePos(uint32_t layout, uint32_t k, int32_t scroll) {
  const auto& g = LayoutOf(layout);
  return {g.pictureX + static_cast<int32_t>(k) * g.step + scroll, g.pictureY};
}

Point MarkPos(uint32_t layout, uint32_t k, int32_t scroll) {
  const auto& g = LayoutOf(layout);
  // The mark sits 30 above the picture and a little to its right; the yes/no pictures take a
  // larger shift than the picture cards.
  return {g.pictureX + static_cast<int32_t>(k) * g.step + (layout == 0 ? 20 : 14) + scroll, g.pictureY - 30};
}

Point RepeatButtonPos(uint32_t layout, uint32_t choiceCount, int32_t scroll) {
  const auto& g = LayoutOf(layout);
  // Index of the last choice, held at 0 for an empty task so that the subtraction can't go below
  // it. Three choices in layout 1 put the button at 291 + 2 * 76 + 80 = 523 before scrolling.
  const int32_t last = choiceCount > 0 ? static_cast<int32_t>(choiceCount) - 1 : 0;
  return {g.frameX + g.step * last + 80 + scroll, g.frameY};
}

// The place is the card's position in the row, which need not be its number of squares.
Point StepCardPos(uint32_t place, int32_t scroll) { return {300 + 120 * static_cast<int32_t>(place) + scroll, 510}; }

// The scroll is already part of the card's x and must not be added again; y is fixed and ignores
// the card's.
Point StepNumberPos(Point card) { return {card.x + 30, 510}; }

// ---- spinner --------------------------------------------------------------------

uint32_t SpinSegment(int32_t drawnModulo13, bool skipActive) {
  // Draws 0 to 12 become 1 to 13. Folding 13 into 2 has to come before the penalty test: while a
  // penalty lasts, draws 1 and 12 then both move on to segment 3, which comes up for three of the
  // 13 draws.
  uint32_t r = static_cast<uint32_t>(std::clamp(drawnModulo13, 0, 12)) + 1;
  if (r == 13) r = 2;
  if (r == 2 && skipActive) r = 3;
  return r;
}

uint32_t SpinStartDelay(uint32_t current, uint32_t target) {
  // 92 - 3 * 24 = 20, the start for three full laps back to the same frame. A higher start means
  // fewer steps.
  uint32_t delay = kFinalDelay - kDelayStep * kLaps * kSpinnerFrames;
  // The start is raised by the frames by which the way to the target falls short of full laps.
  // From frame 1 to 3: 20 + 24 - 2 = 42, so 49 ticks step on to frame 2 and the 50th stops on 3.
  // From 5 to 3: 20 + 2 = 22, and 70 ticks end on 3.
  if (target < current) delay += (current - target) * kDelayStep;
  else if (target > current) delay += kDelayStep * kSpinnerFrames - (target - current) * kDelayStep;
  return delay;
}

int32_t OutcomeOfFrame(uint32_t target) {
  // A frame off the wheel counts as yes/no, which keeps the table index in range.
  if (target < 1 || target > kSpinnerFrames) return SPIN_YES_NO;
  // Each segment spans two frames: frames 3 and 4 both give index 1, the penalty.
  return static_cast<int32_t>(kSegmentOutcome[(target - 1) / 2]) - 1;
}

bool SpinTick(Spinner& s) {
  // The delay is both the growing wait and the step counter, so the spin ends after kFinalDelay
  // minus the start delay ticks. Changing kDelayStep or kFinalDelay must keep SpinStartDelay in
  // agreement.
  s.delay += kDelayStep;
  if (s.delay < kFinalDelay) {
    s.frame = s.frame >= kSpinnerFrames ? 1 : s.frame + 1;
    return true;
  }
  // With a start delay from SpinStartDelay the frame is one short of the target here, so this is
  // an ordinary last step; with another start it would be a jump.
  s.frame = s.target;
  return false;
}

// ---- moves ----------------------------------------------------------------------

uint32_t ForwardCardTarget(uint32_t to, uint32_t k) { return to + k > kLastSquare - 1 ? kLastSquare : to + 1 + k; }

uint32_t BackwardCardTarget(uint32_t to, uint32_t k) {
  // Signed, because going back further than the start would wrap an unsigned value: from square 2
  // with card 2 the result is -1, which becomes square 0.
  const int32_t t = static_cast<int32_t>(to) - 1 - static_cast<int32_t>(k);
  return t > 0 ? static_cast<uint32_t>(t) : 0;
}

Landing AdvanceLanding(uint32_t to, uint32_t r) {
  int32_t steps = static_cast<int32_t>(r);
  if (to + r >= kLastSquare) steps = static_cast<int32_t>(kLastSquare - 1) - static_cast<int32_t>(to);
  // On the last square itself the cut gives -1; it becomes 0 and the minimum below keeps the piece
  // on 23.
  steps = std::max(steps, 0);
  Landing l;
  l.steps = static_cast<uint32_t>(steps);
  l.to = std::min(to + 1 + l.steps, kLastSquare);
  l.line = 153 + l.steps;
  return l;
}

Landing RetreatLanding(uint32_t to, uint32_t r) {
  int32_t steps = static_cast<int32_t>(r);
  // The same cut towards the start: from 2 with r = 2, steps becomes 1, the piece goes to 0 and
  // the line is 157. Number shown, line and distance stay in agreement this way.
  if (r >= to) steps = static_cast<int32_t>(to) - 1;
  steps = std::max(steps, 0);
  Landing l;
  l.steps = static_cast<uint32_t>(steps);
  l.to = BackwardCardTarget(to, l.steps);
  l.line = 156 + l.steps;
  return l;
}

// ---- opponents and result --------------------------------------------------------

int32_t OpponentChance(int32_t skill, bool story, int32_t handicap, uint32_t own, uint32_t player) {
  // The handicap comes off before the distance rule, so the rule works on what is left. Skill 85
  // with handicap 20 leaves 65; three or more squares ahead of the player makes that 32, three or
  // more behind makes it 65 + 17 = 82.
  int32_t c = skill;
  // Read as an unsigned value: a negative one is "above" any chance.
  if (story && handicap >= 0 && handicap <= c) c -= handicap;
  if (own >= player + 3) c /= 2;
  else if (own + 3 <= player) c += (100 - c) / 2;
  return c;
}

int32_t RaiseHandicap(int32_t skill, int32_t handicap) {
  // Skill 85 climbs 0, 20, 40, 60 and stops there, with 25 left. The subtraction is done in 64
  // bits so that an extreme stored value can't overflow it.
  if (static_cast<int64_t>(skill) - handicap >= 2 * kHandicapStep) return handicap + kHandicapStep;
  return handicap;
}

RaceResult ResultOf(uint32_t winners, bool playerWinner, bool story) {
  RaceResult r;
  if (winners == 1) {
    if (playerWinner) {
      r.setWon = story;
      r.line = 165;
    } else {
      r.raiseHandicaps = story;
      r.line = 169;
    }
  } else if (winners > 1) {
    // Several winners: in the story the handicaps rise only if the player isn't among them.
    // Outside it the line is the one for a lone opponent's win, whoever shares the finish.
    if (story) {
      r.raiseHandicaps = !playerWinner;
      r.line = 171;
    } else {
      r.line = 169;
    }
  }
  return r;
}

// ---- turn order -------------------------------------------------------------------

TurnPlan PlanTurn(const TurnFields& f) {
  TurnPlan plan;
  // Stays in force when all pieces are struck, so next is a valid piece even then.
  plan.next = f.current;
  bool found = false;
  // The pieces after the current one come first; reaching the end of the row without a free one
  // closes the cycle.
  for (uint32_t p = f.current + 1; p < kPieces && !found; ++p) {
    if (f.status[p] != kStruck) {
      plan.next = p;
      found = true;
    }
  }
  if (!found) {
    plan.cycleEnd = true;
    // Goes up to and including the current piece, so a piece left alone by the penalty follows
    // itself. With 0 and 1 struck, piece 2 is next after piece 2, and the cycle ends each time.
    for (uint32_t p = 0; p <= f.current && p < kPieces && !found; ++p) {
      if (f.status[p] != kStruck) {
        plan.next = p;
        found = true;
      }
    }
  }
  if (f.skipActive) {
    // A penalty starting with skipTurns at 0 is counted once by the first turn change and ended by
    // the second. When it ends, plan.next no longer decides who moves: ApplyTurn puts the player
    // there.
    if (f.skipTurns >= kSkipLength) plan.penaltyEnds = true;
    else plan.playerPause = f.status[0] == kStruck;
  }
  return plan;
}

void ApplyTurn(TurnFields& f, const TurnPlan& plan) {
  f.current = plan.next;
  if (!f.skipActive) return;
  if (plan.penaltyEnds) {
    // Only the struck status is cleared; other values stay. skipTurns keeps its count, so the next
    // penalty has to begin by setting it to 0.
    for (auto& s : f.status)
      if (s == kStruck) s = 0;
    f.skipActive = 0;
    f.current = 0;
  } else {
    f.skipTurns += 1;
  }
}

uint32_t SparedPiece(const TurnFields& f) {
  // The result if all pieces are struck.
  uint32_t spared = f.current;
  for (uint32_t p = 0; p < kPieces; ++p)
    if (f.status[p] != kStruck) spared = p;
  return spared;
}

std::array<uint32_t, 2> DrawStruckPieces(RaceDraws& draws) {
  // The player is piece 0 and can be drawn like the others. Two out of three always exist, so both
  // entries are there to read.
  const auto two = DrawDistinct(draws, Draw::PenaltyPieces, kPieces, 2);
  return {two[0], two[1]};
}

// Frames count from 1, hence 1 to 9.
uint32_t DrawOverlayFrame(RaceDraws& draws) { return static_cast<uint32_t>(draws.Modulo(Draw::OverlayFrame, 9)) + 1; }

// ---- board and pieces ------------------------------------------------------------

const Lane& LaneGeometry(uint32_t lane) { return kLanes[std::min<uint32_t>(lane, kPieces - 1)]; }

// Sprite id 0 stands for no sprite. The counter goes back too, so the ids of a new layout start
// from the base again.
void Board::Clear() {
  for (auto& lane : kind) lane.fill(SQUARE_PLAIN);
  for (auto& lane : sprite) lane.fill(0);
  spriteCounter = 0;
}

std::vector<uint32_t> EligibleSquares(const std::array<int32_t, kSquares>& kinds) {
  std::vector<uint32_t> out;
  // Stopping at 21 keeps squares 0, 22 and 23 plain and s + 1 inside the array. The neighbour test
  // leaves at least one plain square between two special ones.
  for (uint32_t s = 1; s <= 21; ++s)
    if (kinds[s - 1] == SQUARE_PLAIN && kinds[s] == SQUARE_PLAIN && kinds[s + 1] == SQUARE_PLAIN) out.push_back(s);
  return out;
}

int LayOutBoard(Board& board, RaceDraws& draws, const std::function<bool()>& timedOut) {
  // A lane can block itself: seven special squares on 2, 5, 8, 11, 14, 17 and 20 leave no room for
  // the eighth. All lanes are then laid again, up to 101 attempts.
  for (int restart = 0; restart <= kLayoutRestarts; ++restart) {
    board.Clear();
    bool complete = true;
    for (uint32_t lane = 0; lane < kPieces && complete; ++lane) {
      for (SquareKind k : kSpecialOrder) {
        // Asked before each placement; a yes gives up the current attempt only, so it must keep
        // saying yes to bring on the fixed layout.
        if (timedOut && timedOut()) {
          complete = false;
          break;
        }
        const auto eligible = EligibleSquares(board.kind[lane]);
        if (eligible.empty()) {
          complete = false;
          break;
        }
        const auto pick = static_cast<size_t>(draws.Modulo(Draw::Layout, static_cast<int32_t>(eligible.size())));
        board.kind[lane][eligible[pick]] = k;
      }
    }
    if (complete) return restart;
  }
  // A source that blocks every time: every other square from 1, in order.
  board.Clear();
  for (uint32_t lane = 0; lane < kPieces; ++lane)
    for (size_t i = 0; i < kSpecialOrder.size(); ++i) board.kind[lane][1 + 2 * i] = kSpecialOrder[i];
  // One more than any drawn layout can return, which tells the fixed layout apart from a success
  // on the last attempt.
  return kLayoutRestarts + 1;
}

RacePiece MakePiece(uint32_t p, int32_t difficulty) {
  p = std::min<uint32_t>(p, kPieces - 1);
  const Lane& lane = kLanes[p];
  const PieceConstants& c = kPieceConstants[p];
  RacePiece piece;
  // The ids run from b to b + 15 and must match the list in PieceAnimations. The two number
  // entries name the first of three animations each, for one to three squares.
  const uint32_t b = kPieceBase + kPieceStride * p;
  piece.container = kContainerBase + p;
  piece.winning = b;
  piece.wrongAnswer = b + 1;
  piece.pose = b + 2;
  piece.idle = b + 3;
  piece.walkRight = b + 4;
  piece.walkLeft = b + 5;
  piece.rightMark = b + 6;
  piece.wrongMark = b + 7;
  piece.forwardNumbers = b + 8;
  piece.backwardNumbers = b + 11;
  piece.overlay = b + 14;
  piece.strike = b + 15;
  // Takes the piece's own offset off the background x: piece 0 starts at 94 - 7 = 87, piece 2 at
  // 188 - 77 = 111. Width and rise are differences, so they need no such correction.
  for (int s = 0; s < kSquares; ++s) piece.laneX[s] = lane.x[s] - lane.xOffset;
  piece.startX = piece.laneX[0];
  piece.startY = lane.startY - lane.yOffset;
  piece.laneWidth = lane.x[kSquares - 1] - lane.x[0];
  piece.laneRise = lane.endY - lane.startY;
  piece.forwardNumberOffset = c.number;
  piece.backwardNumberOffset = c.number;
  piece.squareOffset = c.square;
  piece.rightMarkOffset = c.rightMark;
  piece.wrongMarkOffset = c.wrongMark;
  piece.overlayOffset = c.overlay;
  piece.strikeOffset = c.strike;
  piece.skill = p == 0 ? 0 : MakeTaskTables(difficulty).skills[p - 1];
  // Last, because it copies startX and startY into the position.
  ResetPiece(piece);
  return piece;
}

// Puts the piece back on its start square for a new race. Lane geometry, ids, skill and
// answeredRight are left as they are.
void ResetPiece(RacePiece& piece) {
  piece.to = piece.from = 0;
  piece.winner = 0;
  piece.status = 0;
  piece.x = piece.targetX = piece.startX;
  piece.direction = 0;
  piece.y = piece.startY;
}

int32_t LaneY(const RacePiece& piece, int32_t x) {
  // Keeps a piece whose lane was never filled in from dividing by zero.
  if (piece.laneWidth <= 0) return piece.startY;
  // Unsigned arithmetic, so the rise and x must not be negative; all three lanes have an endY
  // above their startY. Piece 0 at x 500: 17 * 500 / 1333 = 6, so y is 309 + 6 = 315.
  const uint32_t num = static_cast<uint32_t>(piece.laneRise) * static_cast<uint32_t>(x);
  return piece.startY + static_cast<int32_t>(num / static_cast<uint32_t>(piece.laneWidth));
}

Point SquareSpritePos(const RacePiece& piece, uint32_t square) {
  // Piece 0, square 1: x is 156 - 7 = 149, the lane y there 310, and with the offset {37, 124} the
  // sprite stands at 186, 434.
  const int32_t x = piece.laneX[std::min<uint32_t>(square, kLastSquare)];
  return {x + piece.squareOffset.x, LaneY(piece, x) + piece.squareOffset.y};
}

std::vector<SquareSprite> MakeSquareSprites(Board& board, const std::array<RacePiece, kPieces>& pieces) {
  std::vector<SquareSprite> out;
  // Restarting the count gives the same ids for a repeated call on the same board. The call has to
  // follow each new layout, since clearing the board sets the stored ids to 0.
  board.spriteCounter = 0;
  for (uint32_t lane = 0; lane < kPieces; ++lane) {
    for (uint32_t s = 0; s < kSquares; ++s) {
      const int32_t kind = board.kind[lane][s];
      if (kind == SQUARE_PLAIN) {
        board.sprite[lane][s] = 0;
        continue;
      }
      SquareSprite sprite;
      sprite.id = kSquareSpriteBase + board.spriteCounter++;
      // Relies on the order of SquareKind: the kind's value picks the picture data.
      sprite.data = kSquareDataBase + static_cast<uint32_t>(kind);
      sprite.lane = lane;
      sprite.square = s;
      sprite.at = SquareSpritePos(pieces[lane], s);
      board.sprite[lane][s] = sprite.id;
      out.push_back(sprite);
    }
  }
  return out;
}

std::array<PieceAnimation, 16> PieceAnimations(uint32_t p) {
  p = std::min<uint32_t>(p, kPieces - 1);
  const uint32_t b = kPieceBase + kPieceStride * p;
  const uint32_t d = kPieceConstants[p].firstData;
  // A different order value per piece: 4000, 3999 and 3998.
  const auto own = static_cast<uint16_t>(4000 - p);
  const uint8_t walkRate = p < 2 ? 15 : 0;
  const uint8_t wrongRate = p == 1 ? 14 : p == 2 ? 22 : 0;
  std::array<PieceAnimation, 16> a{};
  // The first six entries use the piece's own data; from the marks on, the three pieces share data
  // and differ only in id.
  a[0] = {b, d, 0, 1, false, false, own};              // winning
  a[1] = {b + 1, d + 1, wrongRate, 1, false, false, own};  // wrong answer
  a[2] = {b + 2, d + 2, 0, 0, false, false, own};      // penalty pose
  a[3] = {b + 3, d + 3, 0, 0, false, false, own};      // idle
  a[4] = {b + 4, d + 4, walkRate, 0, false, false, own};  // walk right
  a[5] = {b + 5, d + 5, walkRate, 0, false, false, own};  // walk left
  a[6] = {b + 6, 0x80716, 25, 1, false, true, 10000};  // right mark
  a[7] = {b + 7, 0x80717, 25, 1, false, true, 10000};  // wrong mark
  for (uint32_t k = 0; k < 3; ++k) {
    a[8 + k] = {b + 8 + k, 0x80710 + k, 25, 1, false, true, 10000};   // forward numbers
    a[11 + k] = {b + 11 + k, 0x80713 + k, 25, 1, false, true, 10000};  // backward numbers
  }
  a[14] = {b + 14, 0x80718, 0, 0, true, false, 20000};  // penalty overlay
  a[15] = {b + 15, 0x80726, 12, 2, false, false, 20000};  // strike
  return a;
}

void AimAt(RacePiece& piece, uint32_t square, int32_t direction) {
  // Sets only target and direction. The direction's sign must point towards the target, or
  // StepWalk reports an arrival at once; a walk back also needs piece.from set to the square it
  // leaves.
  piece.targetX = piece.laneX[std::min<uint32_t>(square, kLastSquare)];
  piece.direction = direction;
}

WalkStep StepWalk(RacePiece& piece, Board& board, uint32_t lane) {
  WalkStep step;
  lane = std::min<uint32_t>(lane, kPieces - 1);
  // Turns a special square plain as it is reported, so later steps over the same ground don't name
  // its sprite again.
  auto useUp = [&](uint32_t s) {
    if (board.kind[lane][s] == SQUARE_PLAIN) return;
    board.kind[lane][s] = SQUARE_PLAIN;
    step.usedUp.push_back(board.sprite[lane][s]);
  };
  if (piece.x < piece.targetX && piece.direction > 0) {
    // Going forward, the square left and those passed are used up. The test runs before the move
    // and only short of the target, so the landing square keeps its kind for the rules that
    // follow.
    for (uint32_t s = 0; s < kSquares; ++s)
      if (piece.laneX[s] <= piece.x) useUp(s);
  } else if (piece.x > piece.targetX && piece.direction < 0) {
    // Going back, only the square being left is used up; special squares passed on the way stay.
    useUp(std::min<uint32_t>(piece.from, kLastSquare));
  } else {
    // Also the answer for a direction of 0. The step that reaches the target still returns false,
    // so a walk of 60 pixels takes 61 calls.
    step.arrived = true;
    return step;
  }
  piece.x += piece.direction;
  piece.y = LaneY(piece, piece.x);
  return step;
}

// ---- cheat words and effects --------------------------------------------------

uint32_t CheatSquare(const CheatWord& w, uint32_t to) {
  // Capped at the last square: 3 on from square 22 is 23.
  return std::min(w.relative ? to + w.value : w.value, kLastSquare);
}

uint32_t FootstepSound(uint32_t piece, int32_t frame) {
  // Piece 2 puts its feet down on frames 2 and 7, the others on 3 and 9. Nothing is remembered
  // between calls, so asking twice during one frame gives the sound twice.
  const int32_t first = piece == 2 ? 2 : 3;
  const int32_t second = piece == 2 ? 7 : 9;
  if (frame == first) return 0xD070B;
  if (frame == second) return 0xD070A;
  return 0;
}

}  // namespace boardrace
