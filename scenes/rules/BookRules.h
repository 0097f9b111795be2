#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "adventure/SceneId.h"
#include "adventure/StateVarId.h"
#include "engine/DataId.h"
#include "engine/ObjectId.h"

// The main-menu book's rules: its objects and where they stand, the leaves
// that turn between the pages, which page opens, what each page shows, where
// the back button leads, the difficulty buttons and the blinking marks. No
// threads and no engine: the scene applies what these return.
namespace book {

// ---- objects --------------------------------------------------------------
constexpr ObjectId kOpenBook = 0x11002;
constexpr ObjectId kTitlePage1 = 0x1100C;
constexpr ObjectId kTitlePage2 = 0x1100D;
constexpr ObjectId kTitlePage4 = 0x1100E;
constexpr ObjectId kTitlePage3 = 0x1100F;
constexpr ObjectId kTitleReplace = 0x11010;  // page 2 while a slot is to be replaced
constexpr ObjectId kQuestionText = 0x1100B;  // all eight slots are used
constexpr ObjectId kPage4Picture = 0x11001;
constexpr ObjectId kFirstSlotFrame = 0x11003;  // + slot
constexpr ObjectId kFirstMark = 0x21005;       // + slot
constexpr ObjectId kFirstEntry = 0x2100E;      // + mini-game entry
constexpr ObjectId kStoryButton = 0x2101C;
constexpr ObjectId kMiniGamesButton = 0x21017;
constexpr ObjectId kQuitButton = 0x2101B;
constexpr ObjectId kBackButton = 0x21001;
constexpr ObjectId kNewGameButton = 0x21019;
constexpr ObjectId kOverwriteButton = 0x2101D;
constexpr ObjectId kCancelButton = 0x2101A;
// Difficulty 1, 2, 3 and 4, in that order (their ids are not).
constexpr std::array<ObjectId, 4> kDifficultyButtons = {0x21003, 0x2100D, 0x21004, 0x2102F};
constexpr ObjectId kFirstLeaf = 0x21020;
constexpr ObjectId kLoopSound = 0xD0050;
constexpr DataId kLoopSoundData = 0x800050;
constexpr ObjectId kTurnSound = 0xD0051;
constexpr DataId kTurnSoundData = 0x800051;

constexpr MusicId kMusic = 0xC0002;
constexpr DataId kMusicData = 0x2000002;

// Story and menu values the book declares.
constexpr StateVarId kUnusedA = 0xD0000001;
constexpr StateVarId kUnusedB = 0xD0000002;
constexpr StateVarId kStoryStage = 0xD0000005;
constexpr StateVarId kStoryRunning = 0xD0000006;
constexpr StateVarId kFreePlayRunning = 0xD0000007;

constexpr ItemId kStartItem = 0xA2201;
constexpr uint32_t kStoryNodesOff[2] = {19, 20};

constexpr int kSlots = 8;
constexpr int kMiniGames = 8;
constexpr int kStoryEntry = 8;

constexpr uint16_t kLeafOrder = 1500;
constexpr uint8_t kLeafRate = 50;

// Frame numbers the looks use; kLastFrame stands for the sheet's last one.
constexpr uint32_t kLastFrame = 0xFFFFFFFFu;
constexpr uint32_t kHoverFrame = 2;
constexpr uint32_t kReplaceHoverFrame = 3;
constexpr uint32_t kCurrentMarkFrame = 4;

struct BookObject {
  ObjectId id;
  DataId data;
  int32_t x, y;
  uint16_t order;
};
// Every picture and button of the book, leaves last (all hidden after the
// scene's start).
const std::vector<BookObject>& Objects();

// The scene a scene-table entry starts: 0-7 the mini-games, 8 the story's
// first place; 0 for any other entry.
SceneId SceneOfEntry(int32_t entry);

// ---- pages and positions ---------------------------------------------------
enum Page : int32_t { kNoPage = 0, kTitle = 1, kSavegames = 2, kMiniGamePage = 3, kDifficultyPage = 4, kStart = 5 };

// The book position (leaf column) a page is shown at.
int32_t PositionOfPage(int32_t page);

struct Opening {
  int32_t page;
  int32_t position;
  // 1 story, 0 mini-games, -1: the branch stays as it was.
  int32_t storyBranch;
};
// A running story opens the savegames unless the game has been finished; a
// free-play game the mini-games; else the title.
Opening OpeningPage(int32_t storyRunning, int32_t freePlayRunning, int32_t gameProgress);

// ---- leaves ----------------------------------------------------------------
constexpr int kLeafRows = 5;
constexpr int kLeafColumns = 3;
ObjectId LeafId(int32_t row, int32_t column);
// Where leaf (row, column) stands.
std::pair<int32_t, int32_t> LeafSpot(int32_t row, int32_t column);
// Rows 0, 3 and 4 belong to every column; row 1 to the story, row 2 to the
// mini-games.
bool LeafRowUsed(int32_t row, bool storyBranch);
// The leaf hidden while a page rests at a position (none at position 3).
std::optional<ObjectId> LeafHiddenAt(int32_t page, int32_t position);

// ---- turns -----------------------------------------------------------------
struct Turn {
  int32_t from = 0, to = 0, step = 0;
  bool running = false;      // the current column's leaves are playing
  bool positionSet = false;  // the position was taken from the turn's start
};
struct ColumnPlay {
  int32_t column;
  bool reversed;
  bool operator==(const ColumnPlay& o) const { return column == o.column && reversed == o.reversed; }
};
// Starts the next column of the turn (the first one also fixes the
// position: the "from" column forward, the "to" column reversed).
ColumnPlay BeginColumn(Turn& turn, int32_t& position);
// The column's leaves have all finished: true when the turn is over (the
// position reached "to"). A forward turn moves on one column at a time.
bool ColumnFinished(Turn& turn, int32_t& position);
// The columns a turn plays, in order.
std::vector<ColumnPlay> TurnPlan(int32_t from, int32_t to);

// ---- what a page shows -----------------------------------------------------
struct PageFlags {
  bool question = false;       // the slots-full question is up
  bool overwritePick = false;  // page 2 waits for the slot to replace
  std::array<bool, kSlots> marks{};  // slots with a mark (a readable savegame)
};
// The visibility each object of the page takes, in the order it is given
// (an object may appear twice: the later one holds). Page 5 has none.
std::vector<std::pair<ObjectId, bool>> PageDisplay(int32_t page, bool show, const PageFlags& flags);

// A slot shows a mark, and takes clicks, only while it holds a readable
// savegame.
bool HasMark(int32_t slot, const std::array<bool, kSlots>& readable);
// The slot whose mark shows the running story: only while a story runs, in
// a running game, and for a real slot.
std::optional<int32_t> CurrentMarkSlot(int32_t currentSlot, int32_t storyRunning, int32_t gameProgress);

// The looks every message starts from: each button's resting frame.
std::vector<std::pair<ObjectId, uint32_t>> RestingLooks(const PageFlags& flags, std::optional<int32_t> currentMark);

// ---- back button -----------------------------------------------------------
struct BackTurn {
  int32_t page;  // the page turned back to
  int32_t from, to;
};
// Pages 2 and 3 go back to the title, 4 and 5 to the branch's page (2 story,
// 3 mini-games), each by one position; the title goes nowhere.
std::optional<BackTurn> BackTarget(int32_t page, bool storyBranch, int32_t position);

// A failed load turns from the start position back to the savegames.
BackTurn FailedLoadTurn();

// ---- difficulty ------------------------------------------------------------
// 1-4 for a difficulty button, 0 for any other object.
int32_t DifficultyOfButton(ObjectId id);

// ---- blinks ----------------------------------------------------------------
enum class BlinkAction {
  Show,
  Hide,
  ResetCurrentMark,  // the running story's mark back to its first frame
  ShowLastFrame,     // the blinking mark on its last frame, shown
};
struct BlinkStep {
  BlinkAction action;
  uint32_t pauseMs;  // waited detached after the action
  bool operator==(const BlinkStep& o) const { return action == o.action && pauseMs == o.pauseMs; }
};
// The free slot a new game goes to: two blinks of shown 500 ms, hidden
// 250 ms.
std::vector<BlinkStep> NewGameBlink();
// A chosen slot: three blinks of hidden 250 ms, then shown, with 500 ms
// after the first two.
std::vector<BlinkStep> ChosenSlotBlink();

}  // namespace book
