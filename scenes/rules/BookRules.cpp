/*
 * Works out, from plain values, what a menu shaped like a book displays and how its leaves turn.
 * Nothing here draws, plays or waits: results come back as lists and small structs for the caller
 * to apply in order. A live turn keeps its state in a Turn and a position owned by the caller;
 * BeginColumn picks a column, ColumnFinished ends it, and the pair repeats until the latter
 * returns true. Page numbers also select positions and leaf rows, so the page enum, the spot
 * tables and the leaf arithmetic have to change together.
 */
#include "scenes/rules/BookRules.h"

namespace book {

namespace {

// Each spot serves twice: a slot's frame (order 2000) and its mark (order 3000) stand on the same
// point.
constexpr std::pair<int32_t, int32_t> kSlotSpots[kSlots] = {{262, 186}, {336, 186}, {408, 186}, {482, 186},
                                                             {262, 253}, {336, 253}, {408, 253}, {482, 253}};
constexpr std::pair<int32_t, int32_t> kEntrySpots[kMiniGames] = {{261, 181}, {359, 181}, {457, 181}, {261, 247},
                                                                  {359, 247}, {457, 247}, {310, 313}, {408, 313}};
// Indexed by the value LeafSpot computes, not by row or column, so several leaves share a spot.
constexpr std::pair<int32_t, int32_t> kLeafSpots[6] = {{575, 10}, {625, 40}, {217, 106},
                                                        {76, 98},  {78, 38},  {113, 10}};
constexpr std::pair<int32_t, int32_t> kDifficultySpots[4] = {{296, 186}, {296, 253}, {296, 320}, {459, 372}};

constexpr SceneId kSceneTable[kStoryEntry + 1] = {
    SCENE_DUCK_RACE,      SCENE_DART_THROWING, SCENE_LOCKOUT, SCENE_TIRRICK,       SCENE_CRYSTAL_BALL,
    SCENE_BRICK_BY_BRICK, SCENE_BALLOON_HELP,  SCENE_BOP_IT,  SCENE_BROKELS_PLACE,
};

// Animations 0x21nnn come from data 0x81nnn.
constexpr DataId AnimationData(ObjectId id) { return 0x81000u | (id & 0xFFFu); }

std::vector<BookObject> MakeObjects() {
  std::vector<BookObject> v = {
      {kOpenBook, 0x41002, 215, 131, 1000},    {kTitlePage1, 0x41005, 261, 124, 2000},
      {kTitlePage2, 0x41006, 261, 124, 2000},  {kTitlePage4, 0x41007, 261, 124, 2000},
      {kTitlePage3, 0x41008, 261, 124, 2000},  {kTitleReplace, 0x41009, 261, 124, 2000},
      {kQuestionText, 0x41004, 261, 186, 5000}, {kPage4Picture, 0x41001, 247, 565, 1000},
  };
  for (int i = 0; i < kSlots; ++i)
    v.push_back({kFirstSlotFrame + static_cast<ObjectId>(i), 0x41003, kSlotSpots[i].first, kSlotSpots[i].second, 2000});
  for (int i = 0; i < kSlots; ++i) {
    const ObjectId id = kFirstMark + static_cast<ObjectId>(i);
    v.push_back({id, AnimationData(id), kSlotSpots[i].first, kSlotSpots[i].second, 3000});
  }
  for (int i = 0; i < kMiniGames; ++i) {
    const ObjectId id = kFirstEntry + static_cast<ObjectId>(i);
    v.push_back({id, AnimationData(id), kEntrySpots[i].first, kEntrySpots[i].second, 2000});
  }
  // The zero data values are placeholders; the loop below derives them from the ids, so 0x2101C
  // gets 0x8101C.
  const BookObject buttons[] = {
      {kStoryButton, 0, 296, 207, 2000},     {kMiniGamesButton, 0, 296, 281, 2000},
      {kQuitButton, 0, 367, 383, 2000},      {kBackButton, 0, 298, 400, 2000},
      {kNewGameButton, 0, 296, 319, 2000},   {kOverwriteButton, 0, 280, 297, 6000},
      {kCancelButton, 0, 412, 297, 6000},
  };
  for (BookObject b : buttons) {
    b.data = AnimationData(b.id);
    v.push_back(b);
  }
  for (int n = 0; n < 4; ++n) {
    const ObjectId id = kDifficultyButtons[n];
    v.push_back({id, AnimationData(id), kDifficultySpots[n].first, kDifficultySpots[n].second, 2000});
  }
  // Leaves take ids 0x21020 to 0x2102E. Their order of 1500 lies between the open book (1000) and
  // the titles, frames and buttons (2000 and up).
  for (int r = 0; r < kLeafRows; ++r)
    for (int c = 0; c < kLeafColumns; ++c) {
      const ObjectId id = LeafId(r, c);
      const auto spot = LeafSpot(r, c);
      v.push_back({id, AnimationData(id), spot.first, spot.second, kLeafOrder});
    }
  return v;
}

}  // namespace

// The table is built on the first call and kept, so the returned reference stays valid and the
// order of the objects does not change.
const std::vector<BookObject>& Objects() {
  static const std::vector<BookObject> objects = MakeObjects();
  return objects;
}

SceneId SceneOfEntry(int32_t entry) { return entry >= 0 && entry <= kStoryEntry ? kSceneTable[entry] : 0; }

// The savegames and the mini-games share position 1 because they are alternative branches.
// OpeningPage writes the same positions out by hand, so both must agree.
int32_t PositionOfPage(int32_t page) {
  switch (page) {
    case kTitle:
      return 0;
    case kSavegames:
    case kMiniGamePage:
      return 1;
    case kDifficultyPage:
      return 2;
    case kStart:
      return 3;
    default:
      return 0;
  }
}

// The tests run in order of priority: with both running values at 1 the story wins, unless
// gameProgress is 3, in which case the mini-games open.
Opening OpeningPage(int32_t storyRunning, int32_t freePlayRunning, int32_t gameProgress) {
  if (storyRunning == 1 && gameProgress != 3) return {kSavegames, 1, 1};
  if (freePlayRunning == 1) return {kMiniGamePage, 1, 0};
  return {kTitle, 0, -1};
}

ObjectId LeafId(int32_t row, int32_t column) { return kFirstLeaf + static_cast<ObjectId>(3 * row + column); }

// Rows 0 to 4 start at spots 3, 2, 2, 1 and 0, and each column adds one. The extra 1 from row 2 on
// puts rows 1 and 2 on the same spots, which works because LeafRowUsed picks one of them per
// branch. Row 4, column 2 gives 3 - 4 + 2 + 1 = 2. The index is not checked, so row must be 0-4
// and column 0-2.
std::pair<int32_t, int32_t> LeafSpot(int32_t row, int32_t column) {
  const int32_t k = 3 - row + column + (row >= 2 ? 1 : 0);
  return kLeafSpots[k];
}

bool LeafRowUsed(int32_t row, bool storyBranch) {
  if (row == 1) return storyBranch;
  if (row == 2) return !storyBranch;
  return row == 0 || row == 3 || row == 4;
}

// Page n looks in row n - 1: page 2 at position 1 gives 0x21020 + 3 + 1 = 0x21024.
std::optional<ObjectId> LeafHiddenAt(int32_t page, int32_t position) {
  const int32_t row = page - 1;
  if (position < 0 || position >= kLeafColumns || row < 0 || row >= kLeafRows) return std::nullopt;
  return LeafId(row, position);
}

ColumnPlay BeginColumn(Turn& turn, int32_t& position) {
  turn.step = turn.to - turn.from;
  turn.running = true;
  // The start is taken once per turn. Later columns must keep the position ColumnFinished
  // advanced, or a forward turn would replay its first column.
  if (!turn.positionSet) {
    turn.positionSet = true;
    // A turn back goes straight to its end column, so 3 to 1 plays column 1 reversed and nothing
    // else. Equal ends are treated the same way.
    position = turn.step > 0 ? turn.from : turn.to;
  }
  return {position, turn.step <= 0};
}

bool ColumnFinished(Turn& turn, int32_t& position) {
  if (turn.step > 0) {
    turn.running = false;
    position += 1;
  }
  // A backward turn already stands at its end here, so it finishes after one column. Clearing both
  // flags leaves the Turn ready for another use.
  if (position != turn.to) return false;
  turn.running = false;
  turn.positionSet = false;
  return true;
}

// Runs the two steps of a live turn without waiting for the leaves: 0 to 3 yields columns 0, 1 and
// 2, all forward.
std::vector<ColumnPlay> TurnPlan(int32_t from, int32_t to) {
  std::vector<ColumnPlay> plan;
  Turn turn;
  turn.from = from;
  turn.to = to;
  int32_t position = 0;
  // A turn that cannot reach its end (from beyond to) would run on: cut it
  // off after the book's four positions.
  for (int guard = 0; guard < 4; ++guard) {
    if (!turn.running) plan.push_back(BeginColumn(turn, position));
    if (ColumnFinished(turn, position)) break;
  }
  return plan;
}

std::vector<std::pair<ObjectId, bool>> PageDisplay(int32_t page, bool s, const PageFlags& flags) {
  std::vector<std::pair<ObjectId, bool>> v;
  auto set = [&v](ObjectId id, bool visible) { v.emplace_back(id, visible); };
  switch (page) {
    case kTitle:
      for (ObjectId id : {kOpenBook, kTitlePage1, kQuitButton, kStoryButton, kMiniGamesButton}) set(id, s);
      break;
    case kSavegames:
      for (ObjectId id : {kOpenBook, kTitlePage2, kBackButton, kQuitButton, kNewGameButton}) set(id, s);
      if (flags.question) {
        for (ObjectId id : {kCancelButton, kOverwriteButton, kQuestionText}) set(id, s);
        set(kNewGameButton, !s);
      } else {
        for (ObjectId id : {kCancelButton, kOverwriteButton, kQuestionText}) set(id, false);
      }
      // The replacement title takes over from kTitlePage2, whose earlier entry is overridden by
      // the false added here.
      if (flags.question || flags.overwritePick) {
        set(kTitleReplace, s);
        set(kTitlePage2, false);
      } else {
        set(kTitleReplace, false);
      }
      for (int i = 0; i < kSlots; ++i) {
        const ObjectId frame = kFirstSlotFrame + static_cast<ObjectId>(i);
        const ObjectId mark = kFirstMark + static_cast<ObjectId>(i);
        set(frame, s);
        // A slot without a mark gets no entry, so applying the list leaves that mark's visibility
        // as it was.
        if (flags.marks[i]) set(mark, s);
        // The question stands where the slots are (it is asked only when
        // all eight are used).
        if (flags.question) {
          // With s true, the frame and mark were just listed as visible; these later entries win
          // and clear the space for the question.
          if (flags.marks[i]) set(mark, !s);
          set(frame, !s);
          set(kNewGameButton, !s);
        }
      }
      break;
    case kMiniGamePage:
      for (ObjectId id : {kOpenBook, kTitlePage3, kBackButton, kQuitButton}) set(id, s);
      for (int i = 0; i < kMiniGames; ++i) set(kFirstEntry + static_cast<ObjectId>(i), s);
      break;
    case kDifficultyPage:
      for (ObjectId id : {kOpenBook, kTitlePage4, kBackButton, kQuitButton, kPage4Picture}) set(id, s);
      for (ObjectId id : kDifficultyButtons) set(id, s);
      break;
    default:
      break;
  }
  return v;
}

// The range test has to come first, since the cast would turn a negative slot into a huge index.
bool HasMark(int32_t slot, const std::array<bool, kSlots>& readable) {
  return slot >= 0 && slot < kSlots && readable[static_cast<size_t>(slot)];
}

std::optional<int32_t> CurrentMarkSlot(int32_t currentSlot, int32_t storyRunning, int32_t gameProgress) {
  if (storyRunning != 1 || gameProgress != 2) return std::nullopt;
  if (currentSlot < 0 || currentSlot >= kSlots) return std::nullopt;
  return currentSlot;
}

std::vector<std::pair<ObjectId, uint32_t>> RestingLooks(const PageFlags& flags, std::optional<int32_t> currentMark) {
  std::vector<std::pair<ObjectId, uint32_t>> v;
  // While the question is up, the back and quit buttons rest on their last frame instead of frame
  // 1.
  const uint32_t inert = flags.question ? kLastFrame : 1;
  v.emplace_back(kBackButton, inert);
  v.emplace_back(kQuitButton, inert);
  v.emplace_back(kNewGameButton, flags.overwritePick ? kLastFrame : 1);
  for (ObjectId id : {kStoryButton, kMiniGamesButton, kOverwriteButton, kCancelButton}) v.emplace_back(id, 1);
  for (ObjectId id : kDifficultyButtons) v.emplace_back(id, 1);
  for (int i = 0; i < kSlots; ++i) v.emplace_back(kFirstMark + static_cast<ObjectId>(i), 1);
  for (int i = 0; i < kMiniGames; ++i) v.emplace_back(kFirstEntry + static_cast<ObjectId>(i), 1);
  // Added last so that it overrides the frame 1 the loop gave the same mark: for slot 2, object
  // 0x21007 is listed with 1 and then with 4.
  if (currentMark) v.emplace_back(kFirstMark + static_cast<ObjectId>(*currentMark), kCurrentMarkFrame);
  return v;
}

// The turn starts from the position passed in, not from PositionOfPage: the difficulty page at
// position 2 turns from 2 to 1.
std::optional<BackTurn> BackTarget(int32_t page, bool storyBranch, int32_t position) {
  switch (page) {
    case kSavegames:
    case kMiniGamePage:
      return BackTurn{kTitle, position, position - 1};
    case kDifficultyPage:
    case kStart:
      return BackTurn{storyBranch ? kSavegames : kMiniGamePage, position, position - 1};
    default:
      return std::nullopt;
  }
}

// Gives a turn from 3 to 1, which as a backward turn plays column 1 reversed alone.
BackTurn FailedLoadTurn() { return {kSavegames, PositionOfPage(kStart), PositionOfPage(kSavegames)}; }

// The ids do not follow the difficulty, so they are searched: 0x21004 is found at index 2 and
// gives 3.
int32_t DifficultyOfButton(ObjectId id) {
  for (size_t n = 0; n < kDifficultyButtons.size(); ++n)
    if (kDifficultyButtons[n] == id) return static_cast<int32_t>(n) + 1;
  return 0;
}

std::vector<BlinkStep> NewGameBlink() {
  std::vector<BlinkStep> v;
  for (int i = 0; i < 2; ++i) {
    v.push_back({BlinkAction::Show, 500});
    v.push_back({BlinkAction::Hide, 250});
  }
  // The reset precedes the last frame because the blinking mark may itself be the running story's
  // mark; the other order would put it back on its first frame.
  v.push_back({BlinkAction::ResetCurrentMark, 0});
  v.push_back({BlinkAction::ShowLastFrame, 1000});
  v.push_back({BlinkAction::Hide, 0});
  return v;
}

std::vector<BlinkStep> ChosenSlotBlink() {
  std::vector<BlinkStep> v;
  for (int i = 0; i < 3; ++i) {
    v.push_back({BlinkAction::Hide, 250});
    // The third show needs no pause, as the last frame follows at once. The pauses add up to 3 x
    // 250 + 2 x 500 + 1000 = 2750 ms.
    v.push_back({BlinkAction::Show, i < 2 ? 500u : 0u});
  }
  v.push_back({BlinkAction::ResetCurrentMark, 0});
  v.push_back({BlinkAction::ShowLastFrame, 1000});
  v.push_back({BlinkAction::Hide, 0});
  return v;
}

}  // namespace book
