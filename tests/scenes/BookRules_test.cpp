/*
 * Checks the rules of the book scene as plain functions, without running a scene: which leaves and
 * objects exist, which page opens, how pages turn, and what each page shows. Most tests walk a
 * table of inputs and expected results, and each test builds its own values, so they may run in
 * any order. Turns are checked twice, as a finished plan and by stepping a turn column by column
 * to its end. Display and look lists are read as orders carried out in sequence, so a later entry
 * for an object overrides an earlier one.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scenes/rules/BookRules.h"

using namespace book;

namespace {

// The last word of a display list for each object.
std::map<ObjectId, bool> Final(const std::vector<std::pair<ObjectId, bool>>& list) {
  // Assignment lets a later entry win: an object hidden early in the list and shown further on
  // ends as true. An object the list never names gets no key, but reading it with [] gives false
  // and adds it. Checks of size() or count() therefore have to come before any [] on an id that
  // may be absent.
  std::map<ObjectId, bool> m;
  for (const auto& [id, v] : list) m[id] = v;
  return m;
}

// Slot numbers must lie in 0 to kSlots - 1, because the array access is not range checked. Slots
// not named stay false through the empty braces.
std::array<bool, kSlots> Readable(std::initializer_list<int> slots) {
  std::array<bool, kSlots> r{};
  for (int s : slots) r[static_cast<size_t>(s)] = true;
  return r;
}

}  // namespace

TEST(BookRules, FifteenLeavesStandAtTheirListEntries) {
  struct Row {
    int r, c;
    ObjectId id;
    int x, y;
  };
  // Ids run on without a gap, three to a row: row 3, column 1 is 0x21020 + 3 * 3 + 1 = 0x2102A.
  // Rows 1 and 2 have the same three spots, so only the id tells their leaves apart.
  const Row rows[] = {
      {0, 0, 0x21020, 76, 98},   {0, 1, 0x21021, 78, 38},  {0, 2, 0x21022, 113, 10},
      {1, 0, 0x21023, 217, 106}, {1, 1, 0x21024, 76, 98},  {1, 2, 0x21025, 78, 38},
      {2, 0, 0x21026, 217, 106}, {2, 1, 0x21027, 76, 98},  {2, 2, 0x21028, 78, 38},
      {3, 0, 0x21029, 625, 40},  {3, 1, 0x2102A, 217, 106}, {3, 2, 0x2102B, 76, 98},
      {4, 0, 0x2102C, 575, 10},  {4, 1, 0x2102D, 625, 40},  {4, 2, 0x2102E, 217, 106},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "leaf " << row.r << "," << row.c);
    EXPECT_EQ(LeafId(row.r, row.c), row.id);
    EXPECT_EQ(LeafSpot(row.r, row.c), std::make_pair(row.x, row.y));
  }
  // Rows by branch.
  for (int r = 0; r < kLeafRows; ++r) {
    // Each branch leaves out one of the two rows that share their spots: true uses row 1 and drops
    // row 2, false the reverse. Rows 0, 3 and 4 serve both.
    EXPECT_EQ(LeafRowUsed(r, true), r != 2) << r;
    EXPECT_EQ(LeafRowUsed(r, false), r != 1) << r;
  }
  // The leaf a resting page hides: its own row at its column, none at the start.
  EXPECT_EQ(LeafHiddenAt(kTitle, 0), std::optional<ObjectId>(0x21020));
  // The page picks the row and the position the column: the savegame page is row 1, column 1, so
  // 0x21020 + 3 + 1 = 0x21024. The mini-game page at the same position takes row 2 and gives
  // 0x21027. Position 3 has no column in the table, hence no leaf for kStart.
  EXPECT_EQ(LeafHiddenAt(kSavegames, 1), std::optional<ObjectId>(0x21024));
  EXPECT_EQ(LeafHiddenAt(kMiniGamePage, 1), std::optional<ObjectId>(0x21027));
  EXPECT_EQ(LeafHiddenAt(kDifficultyPage, 2), std::optional<ObjectId>(0x2102B));
  EXPECT_EQ(LeafHiddenAt(kStart, 3), std::nullopt);
}

TEST(BookRules, ObjectTableHoldsEveryIdOnceWithItsData) {
  std::set<ObjectId> ids;
  // The set drops duplicates silently, so a repeated id is caught by the result of insert, while
  // the count of 58 below catches a missing or additional one.
  for (const BookObject& o : Objects()) EXPECT_TRUE(ids.insert(o.id).second) << std::hex << o.id;
  EXPECT_EQ(ids.size(), 8u + 8u + 8u + 8u + 7u + 4u + 15u);
  std::map<ObjectId, BookObject> by;
  for (const BookObject& o : Objects()) by[o.id] = o;
  struct Row {
    ObjectId id;
    DataId data;
    int x, y;
    uint16_t order;
  };
  const Row rows[] = {
      {0x11002, 0x41002, 215, 131, 1000}, {0x1100F, 0x41008, 261, 124, 2000}, {0x1100B, 0x41004, 261, 186, 5000},
      {0x11001, 0x41001, 247, 565, 1000}, {0x11006, 0x41003, 482, 186, 2000}, {0x2100C, 0x8100C, 482, 253, 3000},
      {0x21014, 0x81014, 310, 313, 2000}, {0x2101D, 0x8101D, 280, 297, 6000}, {0x2102F, 0x8102F, 459, 372, 2000},
      {0x2100D, 0x8100D, 296, 253, 2000}, {0x2102E, 0x8102E, 217, 106, 1500}, {0x21001, 0x81001, 298, 400, 2000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id);
    // Must come before the lookups: [] on a missing id would add an empty object and the failure
    // would read like wrong data. The assertion ends the whole test, so later rows are then not
    // compared.
    ASSERT_TRUE(by.count(r.id));
    EXPECT_EQ(by[r.id].data, r.data);
    EXPECT_EQ(by[r.id].x, r.x);
    EXPECT_EQ(by[r.id].y, r.y);
    EXPECT_EQ(by[r.id].order, r.order);
  }
}

TEST(BookRules, SceneTableAndOpeningPage) {
  const SceneId scenes[] = {0x10005, 0x10006, 0x10007, 0x10008, 0x10009, 0x1000B, 0x1000C, 0x1000D, 0x10003};
  // kStoryEntry is the last index read from the nine scenes, so a further entry needs a further
  // scene in the array. Numbers outside the entries give 0 on both sides.
  for (int e = 0; e <= kStoryEntry; ++e) EXPECT_EQ(SceneOfEntry(e), scenes[e]) << e;
  EXPECT_EQ(SceneOfEntry(-1), 0u);
  EXPECT_EQ(SceneOfEntry(9), 0u);

  struct Row {
    int32_t story, freePlay, progress;
    Opening want;
  };
  // Story is looked at first, and only the value 1 counts: 2 opens the title. Progress 3 cancels
  // the story request but not free play, so 1, 1, 3 opens the mini-game page, where 1, 1, 2 opens
  // the savegames. A storyBranch of -1 goes with the title, where no branch is chosen yet.
  const Row rows[] = {
      {0, 0, 2, {kTitle, 0, -1}},        {1, 0, 2, {kSavegames, 1, 1}},   {1, 0, 0, {kSavegames, 1, 1}},
      {1, 0, 3, {kTitle, 0, -1}},        {0, 1, 2, {kMiniGamePage, 1, 0}}, {1, 1, 2, {kSavegames, 1, 1}},
      {1, 1, 3, {kMiniGamePage, 1, 0}},  {2, 0, 2, {kTitle, 0, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.story << " " << r.freePlay << " " << r.progress);
    const Opening o = OpeningPage(r.story, r.freePlay, r.progress);
    EXPECT_EQ(o.page, r.want.page);
    EXPECT_EQ(o.position, r.want.position);
    EXPECT_EQ(o.storyBranch, r.want.storyBranch);
    // The page and the position must agree, since later turns start from the position.
    EXPECT_EQ(PositionOfPage(o.page), o.position);
  }
}

TEST(BookRules, TurnPlansPlayOneColumnPerPositionForwardAndOneReversedBack) {
  struct Row {
    int32_t from, to;
    std::vector<ColumnPlay> plan;
  };
  // Forward, the plan plays the columns from "from" up to "to" - 1. Backward, it plays column "to"
  // reversed, and only that one, however far back the turn goes: 3 to 1 does not play column 2.
  const Row rows[] = {
      {0, 1, {{0, false}}},
      {1, 2, {{1, false}}},
      {2, 3, {{2, false}}},
      {1, 3, {{1, false}, {2, false}}},  // the load: two columns in turn
      {2, 1, {{1, true}}},
      {1, 0, {{0, true}}},
      {3, 1, {{1, true}}},  // a failed load: once, at the "to" column
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.from << "-" << r.to);
    EXPECT_EQ(TurnPlan(r.from, r.to), r.plan);
    // Stepped as the scene steps it, the book ends at "to" with the turn
    // state cleared for the next one.
    Turn t;
    t.from = r.from;
    t.to = r.to;
    // 99 is no position of the book, so the check after the loop passes only if the stepping
    // itself has written the position.
    int32_t position = 99;
    size_t columns = 0;
    bool done = false;
    while (!done && columns < 4) {
      // A column is begun only while none is running. For 1 to 3 the loop has to begin column 1
      // and then column 2 before the turn reports its end.
      if (!t.running) {
        EXPECT_EQ(BeginColumn(t, position), r.plan[columns]);
        ++columns;
      }
      done = ColumnFinished(t, position);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(columns, r.plan.size());
    EXPECT_EQ(position, r.to);
    EXPECT_FALSE(t.running);
    EXPECT_FALSE(t.positionSet);
  }
  const BackTurn failed = FailedLoadTurn();
  EXPECT_EQ(failed.page, kSavegames);
  EXPECT_EQ(failed.from, 3);
  EXPECT_EQ(failed.to, 1);
}

TEST(BookRules, BackTargetsByPageAndBranch) {
  struct Row {
    int32_t page;
    bool story;
    int32_t position;
    std::optional<int32_t> target;
  };
  // The branch decides the target from the difficulty page and from kStart, and kStart goes past
  // the difficulty page. The turn is counted from the given position and not from the target page:
  // kStart at 3 turns from 3 to 2, unlike the failed load, which turns from 3 to 1.
  const Row rows[] = {
      {kNoPage, true, 0, std::nullopt}, {kTitle, true, 0, std::nullopt}, {kTitle, false, 0, std::nullopt},
      {kSavegames, true, 1, kTitle},    {kMiniGamePage, false, 1, kTitle}, {kDifficultyPage, true, 2, kSavegames},
      {kDifficultyPage, false, 2, kMiniGamePage}, {kStart, true, 3, kSavegames}, {kStart, false, 3, kMiniGamePage},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "page " << r.page << " story " << r.story);
    const auto back = BackTarget(r.page, r.story, r.position);
    // Both optionals are read below, so they must first agree on being empty; the continue then
    // covers the rows without a target.
    ASSERT_EQ(back.has_value(), r.target.has_value());
    if (!back) continue;
    EXPECT_EQ(back->page, *r.target);
    EXPECT_EQ(back->from, r.position);
    EXPECT_EQ(back->to, r.position - 1);
    // One position back is one reversed column.
    EXPECT_EQ(TurnPlan(back->from, back->to), (std::vector<ColumnPlay>{{r.position - 1, true}}));
  }
}

TEST(BookRules, DifficultyButtonsAreNotInIdOrder) {
  // 0 means "not a difficulty button". 0x21005 and 0x2100E directly follow real buttons, so a
  // range test on ids would wrongly accept them.
  const std::pair<ObjectId, int32_t> rows[] = {
      {0x21003, 1}, {0x2100D, 2}, {0x21004, 3}, {0x2102F, 4}, {0x21005, 0}, {0x2100E, 0}, {0, 0},
  };
  for (const auto& [id, n] : rows) EXPECT_EQ(DifficultyOfButton(id), n) << std::hex << id;
}

TEST(BookRules, BlinksOfTheFreeAndTheChosenSlot) {
  using A = BlinkAction;
  EXPECT_EQ(NewGameBlink(), (std::vector<BlinkStep>{{A::Show, 500},
                                                    {A::Hide, 250},
                                                    {A::Show, 500},
                                                    {A::Hide, 250},
                                                    {A::ResetCurrentMark, 0},
                                                    {A::ShowLastFrame, 1000},
                                                    {A::Hide, 0}}));
  EXPECT_EQ(ChosenSlotBlink(), (std::vector<BlinkStep>{{A::Hide, 250},
                                                       {A::Show, 500},
                                                       {A::Hide, 250},
                                                       {A::Show, 500},
                                                       {A::Hide, 250},
                                                       {A::Show, 0},
                                                       {A::ResetCurrentMark, 0},
                                                       {A::ShowLastFrame, 1000},
                                                       {A::Hide, 0}}));
  // Only steps with a pause add time: 500 + 250 + 500 + 250 + 1000 = 2500 for the free slot, and
  // 250 + 500 + 250 + 500 + 250 + 1000 = 2750 for the chosen one.
  auto total = [](const std::vector<BlinkStep>& v) {
    uint32_t ms = 0;
    for (const BlinkStep& s : v) ms += s.pauseMs;
    return ms;
  };
  EXPECT_EQ(total(NewGameBlink()), 2500u);
  EXPECT_EQ(total(ChosenSlotBlink()), 2750u);
}

TEST(BookRules, MarksOnlyForReadableSavegamesAndRealSlots) {
  const auto readable = Readable({0, 1, 4});  // slots 2 and 3 a gap and a damaged file
  // A gap does not end the marks: slot 4 keeps its mark behind the unreadable 2 and 3. The calls
  // after the loop pass all slots as readable, so only the range of the index can refuse -1 and 8.
  const bool want[kSlots] = {true, true, false, false, true, false, false, false};
  for (int i = 0; i < kSlots; ++i) EXPECT_EQ(HasMark(i, readable), want[i]) << i;
  EXPECT_FALSE(HasMark(-1, Readable({0, 1, 2, 3, 4, 5, 6, 7})));
  EXPECT_FALSE(HasMark(8, Readable({0, 1, 2, 3, 4, 5, 6, 7})));

  struct Row {
    int32_t slot, story, progress;
    std::optional<int32_t> mark;
  };
  // All three conditions must hold: a slot from 0 to 7, story 1 and progress 2. This is narrower
  // than the opening page, which also takes progress 0 for the story.
  const Row rows[] = {
      {3, 1, 2, 3}, {0, 1, 2, 0}, {7, 1, 2, 7}, {3, 0, 2, std::nullopt}, {3, 1, 3, std::nullopt},
      {3, 1, 0, std::nullopt}, {-1, 1, 2, std::nullopt}, {8, 1, 2, std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(CurrentMarkSlot(r.slot, r.story, r.progress), r.mark) << r.slot << " " << r.story << " " << r.progress;

  // The current slot's mark is the last look given to it; a slot of -1
  // never reaches the difficulty-3 button below the marks.
  PageFlags flags;
  auto looks = RestingLooks(flags, CurrentMarkSlot(2, 1, 2));
  std::map<ObjectId, uint32_t> last;
  for (const auto& [id, f] : looks) last[id] = f;
  EXPECT_EQ(last[kFirstMark + 2], kCurrentMarkFrame);
  EXPECT_EQ(last[kFirstMark + 3], 1u);
  looks = RestingLooks(flags, CurrentMarkSlot(-1, 1, 2));
  // Each entry is checked here, not just the last one per object, so even a look that is
  // overridden later may not differ from 1.
  for (const auto& [id, f] : looks) EXPECT_EQ(f, 1u) << std::hex << id;
}

TEST(BookRules, RestingLooksShowInertButtonsOnTheirLastFrame) {
  struct Row {
    bool question, pick;
    uint32_t back, quit, newGame;
  };
  // An inert button stays on the page and only its look changes: the question keeps back and quit
  // visible, the overwrite pick keeps the new-game button. During the question the new-game button
  // is hidden instead, so its look stays at 1.
  const Row rows[] = {{false, false, 1, 1, 1}, {true, false, kLastFrame, kLastFrame, 1}, {false, true, 1, 1, kLastFrame}};
  for (const Row& r : rows) {
    PageFlags flags;
    flags.question = r.question;
    flags.overwritePick = r.pick;
    std::map<ObjectId, uint32_t> m;
    for (const auto& [id, f] : RestingLooks(flags, std::nullopt)) m[id] = f;
    EXPECT_EQ(m[kBackButton], r.back);
    EXPECT_EQ(m[kQuitButton], r.quit);
    EXPECT_EQ(m[kNewGameButton], r.newGame);
    for (ObjectId id : {kStoryButton, kMiniGamesButton, kOverwriteButton, kCancelButton, kDifficultyButtons[2]})
      EXPECT_EQ(m[id], 1u);
  }
}

TEST(BookRules, PagesShowTheirObjects) {
  PageFlags plain;
  plain.marks = Readable({0, 1, 4});

  auto title = Final(PageDisplay(kTitle, true, plain));
  EXPECT_EQ(title.size(), 5u);
  for (ObjectId id : {kOpenBook, kTitlePage1, kQuitButton, kStoryButton, kMiniGamesButton}) EXPECT_TRUE(title[id]);

  auto page2 = Final(PageDisplay(kSavegames, true, plain));
  for (ObjectId id : {kOpenBook, kTitlePage2, kBackButton, kQuitButton, kNewGameButton}) EXPECT_TRUE(page2[id]);
  for (ObjectId id : {kCancelButton, kOverwriteButton, kQuestionText, kTitleReplace}) EXPECT_FALSE(page2[id]);
  for (int i = 0; i < kSlots; ++i) {
    EXPECT_TRUE(page2[kFirstSlotFrame + i]) << i;
    const bool marked = i == 0 || i == 1 || i == 4;
    // Slots without a readable savegame have no word about their mark: it
    // stays hidden as the scene's start left it.
    EXPECT_EQ(page2.count(kFirstMark + i), marked ? 1u : 0u) << i;
    if (marked) {
      EXPECT_TRUE(page2[kFirstMark + i]) << i;
    }
  }

  PageFlags question;
  question.question = true;
  // All slots are readable here, so marks that end up hidden are hidden by the question and not
  // for want of a savegame.
  question.marks = Readable({0, 1, 2, 3, 4, 5, 6, 7});
  auto asked = Final(PageDisplay(kSavegames, true, question));
  for (ObjectId id : {kCancelButton, kOverwriteButton, kQuestionText, kTitleReplace, kBackButton, kQuitButton})
    EXPECT_TRUE(asked[id]) << std::hex << id;
  for (ObjectId id : {kNewGameButton, kTitlePage2}) EXPECT_FALSE(asked[id]) << std::hex << id;
  for (int i = 0; i < kSlots; ++i) {
    EXPECT_FALSE(asked[kFirstSlotFrame + i]);
    EXPECT_FALSE(asked[kFirstMark + i]);
  }

  PageFlags pick;
  pick.overwritePick = true;
  pick.marks = question.marks;
  auto picking = Final(PageDisplay(kSavegames, true, pick));
  EXPECT_TRUE(picking[kTitleReplace]);
  EXPECT_FALSE(picking[kTitlePage2]);
  EXPECT_FALSE(picking[kQuestionText]);
  EXPECT_TRUE(picking[kNewGameButton]);
  for (int i = 0; i < kSlots; ++i) EXPECT_TRUE(picking[kFirstMark + i]);

  // The second argument says show or hide. With false, the last word for each object in the list
  // has to be hidden, whatever the order before it.
  auto hidden = Final(PageDisplay(kSavegames, false, plain));
  for (const auto& [id, v] : hidden) EXPECT_FALSE(v) << std::hex << id;

  auto games = Final(PageDisplay(kMiniGamePage, true, plain));
  EXPECT_EQ(games.size(), 4u + kMiniGames);
  for (int i = 0; i < kMiniGames; ++i) EXPECT_TRUE(games[kFirstEntry + i]);
  // count() instead of [] tells "not in the list" from "hidden" and adds no key.
  EXPECT_FALSE(games.count(kStoryButton));

  auto difficulty = Final(PageDisplay(kDifficultyPage, true, plain));
  EXPECT_EQ(difficulty.size(), 9u);
  for (ObjectId id : kDifficultyButtons) EXPECT_TRUE(difficulty[id]);
  EXPECT_TRUE(difficulty[kPage4Picture]);

  // An empty list says nothing about any object, so going to these pages neither shows nor hides
  // anything by itself.
  EXPECT_TRUE(PageDisplay(kStart, true, plain).empty());
  EXPECT_TRUE(PageDisplay(kNoPage, true, plain).empty());
}
