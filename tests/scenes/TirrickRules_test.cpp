/*
 * Checks the board race's rules as plain functions and structs, with no scene running. Tests feed
 * literal inputs, often as tables of rows, and compare the results with fixed numbers. Randomness
 * passes through RaceDraws, which tags each draw with a purpose and takes it from a scripted,
 * seeded or constant source, so a test can pin both the outcome and the number of draws. State
 * lives in structs the rules change in place (Spinner, TaskDeck, TurnFields, Board, RacePiece), so
 * call order matters: a turn is planned before it is applied, and square sprites are made before a
 * walk can report them used up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/Random.h"
#include "scenes/rules/TirrickRules.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace boardrace;

namespace {

// The shared generator's arithmetic on a private seed: a source that varies
// like the game's.
class SeededDraws : public DrawSource {
 public:
  explicit SeededDraws(uint32_t seed) : r_(seed) {}
  int32_t Next() override { return r_.Next(); }

 private:
  plat::Random15 r_;
};

// Always the same draw: with 1 every lane's layout runs out of room after
// seven squares (2, 5, 8, ... 20 leave nothing eligible).
class ConstantDraws : public DrawSource {
 public:
  explicit ConstantDraws(int32_t v) : v_(v) {}
  int32_t Next() override {
    // Counts the calls, so a test can prove after exactly how many draws a loop gave up on a stuck
    // source.
    ++count;
    return v_;
  }
  int count = 0;

 private:
  int32_t v_;
};

}  // namespace

// ---- data ----------------------------------------------------------------------

TEST(TirrickRules, TaskTablesAndSkillsFollowTheDifficulty) {
  struct Row {
    int32_t difficulty;
    // The difficulty after clamping to 1..4: 0 gives the tables of 1, and 5 those of 4.
    int32_t clamped;
    uint32_t choices;
    uint8_t yesNo0_3[4];
    uint8_t pictures1Row0[5];
    uint32_t skill1, skill2;
    uint32_t lines[4];  // question line of row 2 per table
  };
  const Row rows[] = {
      {0, 1, 3, {0, 1, 0, 0}, {1, 5, 27, 0, 0}, 85, 80, {178, 253, 0, 313}},
      {1, 1, 3, {0, 1, 0, 0}, {1, 5, 27, 0, 0}, 85, 80, {178, 253, 0, 313}},
      {2, 2, 5, {0, 1, 1, 1}, {18, 11, 23, 9, 40}, 90, 85, {203, 273, 0, 328}},
      {3, 3, 5, {0, 1, 0, 1}, {11, 2, 3, 7, 18}, 95, 90, {228, 293, 0, 343}},
      {4, 4, 5, {0, 1, 0, 1}, {11, 2, 3, 7, 18}, 95, 90, {228, 293, 0, 343}},
      {5, 4, 5, {0, 1, 0, 1}, {11, 2, 3, 7, 18}, 95, 90, {228, 293, 0, 343}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.difficulty);
    // Each call gets the raw difficulty, out-of-range values included, because the clamping is
    // part of what is checked.
    const TaskTables t = MakeTaskTables(r.difficulty);
    EXPECT_EQ(t.difficulty, r.clamped);
    EXPECT_EQ(t.choiceCount, r.choices);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.yesNo[i], r.yesNo0_3[i]);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(t.pictures1[0][c], r.pictures1Row0[c]);
    EXPECT_EQ(t.skills[0], r.skill1);
    EXPECT_EQ(t.skills[1], r.skill2);
    for (int32_t o = 0; o < 4; ++o) EXPECT_EQ(QuestionLine(o, r.difficulty, 2), r.lines[o]);
  }
  // Last cells, so a slipped row or column shows.
  EXPECT_EQ(MakeTaskTables(1).yesNo[24], 0);
  EXPECT_EQ(MakeTaskTables(2).yesNo[23], 1);
  EXPECT_EQ(MakeTaskTables(3).pictures1[19][4], 159);
  EXPECT_EQ(MakeTaskTables(2).pictures2[14][4], 61);
  EXPECT_EQ(MakeTaskTables(1).pictures3[14][2], 13);
  EXPECT_EQ(MakeTaskTables(4).pictures3[14][0], 154);
  EXPECT_EQ(QuestionLine(SPIN_PICTURES_3, 4, 14), 355u);
  EXPECT_EQ(QuestionLine(SPIN_YES_NO, 1, 24), 200u);
}

TEST(TirrickRules, EveryPictureRowIsDistinctAndInRange) {
  for (int32_t d = 1; d <= 4; ++d) {
    const TaskTables t = MakeTaskTables(d);
    for (int32_t o = SPIN_PICTURES_1; o <= SPIN_PICTURES_3; ++o) {
      for (uint32_t r = 0; r < TableRows(o); ++r) {
        const auto& row = t.Row(o, r);
        std::set<int> seen;
        for (uint32_t c = 0; c < t.choiceCount; ++c) {
          EXPECT_GE(row[c], 1) << d << " " << o << " " << r;
          EXPECT_LE(row[c], 169) << d << " " << o << " " << r;
          seen.insert(row[c]);
        }
        // A repeated picture would shrink the set below choiceCount and put the same card on offer
        // twice.
        EXPECT_EQ(seen.size(), t.choiceCount) << "difficulty " << d << " table " << o << " row " << r;
        // At difficulty 1 a row has three pictures, and columns 3 and 4 must hold 0. At the other
        // difficulties all five are in use and this loop does not run.
        for (uint32_t c = t.choiceCount; c < 5; ++c) EXPECT_EQ(row[c], 0);
      }
    }
  }
}

// ---- draws ---------------------------------------------------------------------

TEST(TirrickRules, PinnedPurposesReplaceTheSourceOthersDrawFromIt) {
  fixtures::ScriptedDraws source{3, 4};
  RaceDraws draws(&source);
  // Pinned values are raw draws, still reduced by the modulo: 32767 % 13 gives 7. They belong to
  // one purpose, so the Layout draw between them takes 3 from the source and leaves the second pin
  // waiting.
  draws.Pin(Draw::Spin, {12, 32767});
  EXPECT_EQ(draws.Modulo(Draw::Spin, 13), 12);
  EXPECT_EQ(draws.Modulo(Draw::Layout, 21), 3);
  EXPECT_EQ(draws.Modulo(Draw::Spin, 13), 32767 % 13);
  EXPECT_EQ(draws.Modulo(Draw::Spin, 13), 4);  // pins used up: the source again
  EXPECT_EQ(draws.Modulo(Draw::Spin, 0), 0);   // an empty range draws nothing
  // Pinned draws count as taken too: two pins and one from the source. The call with an empty
  // range adds nothing and leaves the source alone.
  EXPECT_EQ(draws.Taken(Draw::Spin), 3u);
  EXPECT_EQ(draws.Taken(Draw::Layout), 1u);
  EXPECT_EQ(source.Left(), 0u);
  EXPECT_EQ(source.Overdrawn(), 0);

  // Distinct draws redraw a taken number; a source stuck on one value is cut
  // short by the lowest free number.
  fixtures::ScriptedDraws repeats{2, 2, 0, 0, 1};
  RaceDraws d2(&repeats);
  // 2 is accepted, the second 2 redrawn, 0 accepted, the second 0 redrawn, then 1 accepted: five
  // draws for three numbers.
  EXPECT_EQ(DrawDistinct(d2, Draw::StepOrder, 3, 3), (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(repeats.Used(), 5u);
  ConstantDraws zero(0);
  RaceDraws d3(&zero);
  EXPECT_EQ(DrawDistinct(d3, Draw::StepOrder, 3, 3), (std::vector<uint32_t>{0, 1, 2}));
  // The first number takes one draw. Each of the other two takes a first draw and kRedrawLimit
  // redraws, all of them 0, before the lowest free number is used instead.
  EXPECT_EQ(zero.count, 1 + 2 * (kRedrawLimit + 1));
}

// ---- spinner -------------------------------------------------------------------

TEST(TirrickRules, SpinStopsOnItsTargetAfterTheRightNumberOfSteps) {
  struct Row {
    const char* name;
    uint32_t current;
    int32_t draw;  // modulo 13
    bool skipActive;
    // The wheel has 24 frames and turns forwards. The start delay is 20 plus the frames from the
    // target on to the current one: from 1 to 9 that is 20 + 16 = 36. The frame changes make two
    // or three rounds: 48 + 8 = 56 here, and 72 when the wheel already stands on its target. In
    // each row startDelay and ticks add up to 91, so a longer delay at the start means a shorter
    // spin.
    uint32_t segment, target, startDelay, ticks, changes;
    int32_t outcome;
    uint32_t line;
  };
  const Row rows[] = {
      {"equal", 1, 0, false, 1, 1, 20, 71, 72, SPIN_YES_NO, 139},
      {"8 ahead", 1, 4, false, 5, 9, 36, 55, 56, SPIN_YES_NO, 139},
      {"6 behind", 9, 1, false, 2, 3, 26, 65, 66, SPIN_SKIP_TWO, 145},
      {"13 is the penalty", 3, 12, false, 2, 3, 20, 71, 72, SPIN_SKIP_TWO, 145},
      {"2 during a penalty", 3, 1, true, 3, 5, 42, 49, 50, SPIN_PICTURES_1, 140},
      {"13 during a penalty", 24, 12, true, 3, 5, 39, 52, 53, SPIN_PICTURES_1, 140},
      {"segment 4", 7, 3, false, 4, 7, 20, 71, 72, SPIN_PICTURES_2, 141},
      {"segment 8", 23, 7, false, 8, 15, 28, 63, 64, SPIN_PICTURES_3, 144},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Draws 0 to 11 name segments 1 to 12, and draw 12 stands for segment 2, the penalty, as well.
    // While a penalty runs, both ways into segment 2 lead to segment 3 instead, so a second
    // penalty cannot start on top of it.
    const uint32_t segment = SpinSegment(r.draw, r.skipActive);
    EXPECT_EQ(segment, r.segment);
    const uint32_t target = SpinTarget(segment);
    EXPECT_EQ(target, r.target);
    Spinner s{r.current, target, SpinStartDelay(r.current, target)};
    EXPECT_EQ(s.delay, r.startDelay);
    uint32_t ticks = 0, changes = 0, shown = s.frame;
    // SpinTick returns true while the wheel goes on. The call that returns false also moves the
    // frame, onto the target, so that last change is counted after the loop and changes ends one
    // above ticks.
    while (SpinTick(s)) {
      ++ticks;
      EXPECT_NE(s.frame, shown);
      ++changes;
      shown = s.frame;
      // Ends the test if the wheel misses its target and would turn for ever.
      ASSERT_LE(ticks, 100u);
    }
    if (s.frame != shown) ++changes;
    EXPECT_EQ(ticks, r.ticks);
    EXPECT_EQ(changes, r.changes);
    EXPECT_EQ(s.frame, r.target);
    EXPECT_EQ(OutcomeOfFrame(target), r.outcome);
    EXPECT_EQ(OutcomeLine(OutcomeOfFrame(target)), r.line);
  }
  // Segment to outcome over the whole wheel: the penalty's segment twice.
  const int32_t expected[12] = {0, 4, 1, 2, 0, 1, 0, 3, 1, 2, 0, 3};
  for (uint32_t seg = 1; seg <= 12; ++seg) EXPECT_EQ(OutcomeOfFrame(SpinTarget(seg)), expected[seg - 1]);
}

// ---- tasks -------------------------------------------------------------------------

TEST(TirrickRules, TasksAreTakenFromTheShuffleWithTheirChoicesInDrawnOrder) {
  struct Row {
    const char* name;
    int32_t difficulty;
    int32_t outcome;
    uint32_t row;
    // Raw draws for the order of the columns, repeats included: {2, 2, 0, 1} redraws the second 2
    // and gives columns 2, 0, 1.
    std::vector<int32_t> columnDraws;
    // The right answer of a picture task is the picture in column 0 of its table row, wherever the
    // drawn order puts it. In the three-picture row the columns hold 42, 49, 50; the order 2, 0, 1
    // shows them as 50, 42, 49, and 42 stays right. A yes/no task reads its answer from the table
    // and keeps yes before no.
    uint32_t count, layout, right, line;
    std::vector<uint32_t> choices;
  };
  const Row rows[] = {
      {"yes/no, second right", 2, SPIN_YES_NO, 7, {}, 2, 0, kNoId, 208, {kYesId, kNoId}},
      {"yes/no, first right", 2, SPIN_YES_NO, 3, {}, 2, 0, kYesId, 204, {kYesId, kNoId}},
      {"three pictures", 1, SPIN_PICTURES_1, 3, {2, 2, 0, 1}, 3, 1, 0x10700 + 42, 254,
       {0x10700 + 50, 0x10700 + 42, 0x10700 + 49}},
      {"five pictures, no question", 3, SPIN_PICTURES_2, 0, {4, 3, 2, 1, 0}, 5, 2, 0x10700 + 160, 0,
       {0x10700 + 163, 0x10700 + 165, 0x10700 + 167, 0x10700 + 161, 0x10700 + 160}},
      {"five pictures at the hardest", 4, SPIN_PICTURES_3, 14, {0, 1, 2, 3, 4}, 5, 2, 0x10700 + 154, 355,
       {0x10700 + 154, 0x10700 + 21, 0x10700 + 151, 0x10700 + 138, 0x10700 + 145}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const TaskTables tables = MakeTaskTables(r.difficulty);
    TaskDeck deck;
    const auto t = static_cast<uint32_t>(r.outcome);
    // The deck is built by hand: the wanted row sits at position 5 with zeros around it, and next
    // points there. A PrepareTask that read another position would return row 0, which the rows
    // asking for a different one would show.
    deck.order[t].assign(TableRows(r.outcome), 0);
    deck.order[t][5] = r.row;
    deck.next[t] = 5;
    fixtures::ScriptedDraws source(std::vector<int32_t>(r.columnDraws));
    RaceDraws draws(&source);
    const Task task = PrepareTask(tables, deck, r.outcome, draws);
    EXPECT_EQ(task.row, r.row);
    EXPECT_EQ(task.choiceCount, r.count);
    EXPECT_EQ(task.layout, r.layout);
    EXPECT_EQ(task.rightAnswer, r.right);
    EXPECT_EQ(task.questionLine, r.line);
    // Only the first choiceCount entries belong to the task, so the rest of the array is left out
    // of the comparison.
    EXPECT_EQ(std::vector<uint32_t>(task.choices.begin(), task.choices.begin() + task.choiceCount), r.choices);
    EXPECT_EQ(deck.next[t], 6u);
    EXPECT_EQ(source.Left(), 0u);
    // A yes/no task must draw nothing, because its two choices have a fixed order.
    EXPECT_EQ(draws.Taken(Draw::ColumnOrder), r.columnDraws.size());
  }
}

TEST(TirrickRules, ShuffledDecksArePermutationsAndTheirIndexWraps) {
  SeededDraws source(1234);
  RaceDraws draws(&source);
  TaskDeck deck;
  // Starts away from 0, so that the reset done by ShuffleDeck can be seen.
  deck.next = {3, 3, 3, 3};
  ShuffleDeck(deck, draws);
  for (int32_t o = 0; o < 4; ++o) {
    std::vector<uint32_t> sorted = deck.order[o];
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a permutation of n rows reads 0, 1, 2 and so on; a lost or doubled row breaks the
    // run.
    for (uint32_t i = 0; i < TableRows(o); ++i) EXPECT_EQ(sorted[i], i);
    EXPECT_EQ(deck.next[o], 0u);
  }
  // The four tables have 25 + 20 + 15 + 15 = 75 rows, and each needs at least one draw. Redraws of
  // rows already taken come on top, so only the lower bound is fixed.
  EXPECT_GE(draws.Taken(Draw::Shuffle), 75u);
  // After the last row the first comes again, in the same order.
  const uint32_t first = deck.order[SPIN_PICTURES_2][0];
  for (int i = 0; i < 15; ++i) TakeRow(deck, SPIN_PICTURES_2);
  EXPECT_EQ(deck.next[SPIN_PICTURES_2], 0u);
  EXPECT_EQ(TakeRow(deck, SPIN_PICTURES_2), first);
}

TEST(TirrickRules, TaskObjectsStandInTheirLayoutsRelativeToTheScroll) {
  struct Row {
    uint32_t layout, k, count;
    int32_t scroll;
    Point frame, choice, mark, repeat;
  };
  const Row rows[] = {
      {0, 0, 2, 0, {327, 524}, {327, 524}, {347, 494}, {487, 524}},
      {0, 1, 2, 300, {707, 524}, {707, 524}, {727, 494}, {787, 524}},
      {1, 0, 3, 100, {391, 523}, {397, 531}, {411, 501}, {623, 523}},
      {1, 2, 3, 100, {543, 523}, {549, 531}, {563, 501}, {623, 523}},
      {2, 4, 5, 0, {519, 523}, {525, 531}, {539, 501}, {599, 523}},
      {2, 1, 5, 800, {1091, 523}, {1097, 531}, {1111, 501}, {1399, 523}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.layout << "/" << r.k << "/" << r.scroll);
    // Layout 0, the yes/no pair, is not asked for a card frame; its frame column merely repeats
    // the choice's position.
    if (r.layout != 0) {
      EXPECT_EQ(CardFramePos(r.layout, r.k, r.scroll), r.frame);
    }
    EXPECT_EQ(ChoicePos(r.layout, r.k, r.scroll), r.choice);
    EXPECT_EQ(MarkPos(r.layout, r.k, r.scroll), r.mark);
    // The repeat button depends on the number of choices, not on one of them: it stands 80 pixels
    // right of the last. With five cards and no scroll the last frame is at 519 and the button at
    // 599.
    EXPECT_EQ(RepeatButtonPos(r.layout, r.count, r.scroll), r.repeat);
  }
  // The step cards follow the scroll too, so they stay on screen at the
  // far end of the board.
  EXPECT_EQ(StepCardPos(0, 0), (Point{300, 510}));
  EXPECT_EQ(StepCardPos(2, 0), (Point{540, 510}));
  // 300 for the first card, 120 for each further one, plus the scroll: 300 + 120 + 750 = 1170.
  EXPECT_EQ(StepCardPos(1, 750), (Point{1170, 510}));
  EXPECT_EQ(StepNumberPos(StepCardPos(1, 750)), (Point{1200, 510}));
}

// ---- moves -------------------------------------------------------------------------

TEST(TirrickRules, CardsAndLandingsStayOnTheBoard) {
  struct Row {
    uint32_t to;
    uint32_t forward[3], backward[3];  // by card k
    // steps is the distance really covered less one, and it selects the spoken line, so it has to
    // follow the clamped target. From square 21 draw 2 asks for 24, lands on 23 and reports 1, not
    // 2. Going back from square 0 the piece stays put and steps is 0.
    uint32_t advanceTo[3], advanceSteps[3];  // by drawn r
    uint32_t retreatTo[3], retreatSteps[3];
  };
  const Row rows[] = {
      {0, {1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
      {1, {2, 3, 4}, {0, 0, 0}, {2, 3, 4}, {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
      {2, {3, 4, 5}, {1, 0, 0}, {3, 4, 5}, {0, 1, 2}, {1, 0, 0}, {0, 1, 1}},
      {20, {21, 22, 23}, {19, 18, 17}, {21, 22, 23}, {0, 1, 2}, {19, 18, 17}, {0, 1, 2}},
      {21, {22, 23, 23}, {20, 19, 18}, {22, 23, 23}, {0, 1, 1}, {20, 19, 18}, {0, 1, 2}},
      {22, {23, 23, 23}, {21, 20, 19}, {23, 23, 23}, {0, 0, 0}, {21, 20, 19}, {0, 1, 2}},
  };
  for (const auto& r : rows) {
    for (uint32_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "square " << r.to << " draw " << k);
      EXPECT_EQ(ForwardCardTarget(r.to, k), r.forward[k]);
      EXPECT_EQ(BackwardCardTarget(r.to, k), r.backward[k]);
      const Landing a = AdvanceLanding(r.to, k);
      EXPECT_EQ(a.to, r.advanceTo[k]);
      EXPECT_EQ(a.steps, r.advanceSteps[k]);
      // The spoken line must match the move the player sees, so it is built from the clamped
      // steps: 153 to 155 forwards, 156 to 158 backwards.
      EXPECT_EQ(a.line, 153 + r.advanceSteps[k]);
      const Landing b = RetreatLanding(r.to, k);
      EXPECT_EQ(b.to, r.retreatTo[k]);
      EXPECT_EQ(b.steps, r.retreatSteps[k]);
      EXPECT_EQ(b.line, 156 + r.retreatSteps[k]);
    }
  }
}

// ---- opponents and result ----------------------------------------------------------

TEST(TirrickRules, OpponentChanceFollowsHandicapAndDistance) {
  struct Row {
    const char* name;
    int32_t skill;
    bool story;
    int32_t handicap;
    uint32_t own, player;
    // In story mode a handicap from 0 up to the skill is taken off first; one that is negative or
    // above the skill is ignored. A lead of three squares then halves the chance: (90 - 30) / 2 =
    // 30. Being three behind adds half of what is missing to 100: 85 + 15 / 2 gives 92, rounded
    // down. Two squares either way change nothing.
    int32_t chance;
  };
  const Row rows[] = {
      {"handicap above the skill", 80, true, 90, 4, 4, 80},
      {"handicap in story", 80, true, 20, 4, 4, 60},
      {"handicap ignored in free play", 80, false, 20, 4, 4, 80},
      {"negative handicap", 80, true, -5, 4, 4, 80},
      {"three ahead", 90, false, 0, 7, 4, 45},
      {"three ahead with handicap", 90, true, 30, 7, 4, 30},
      {"three behind", 85, false, 0, 4, 7, 92},
      {"three behind with handicap", 85, true, 25, 4, 7, 80},
      {"two ahead", 85, true, 0, 6, 4, 85},
      {"two behind", 85, false, 0, 4, 6, 85},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(OpponentChance(r.skill, r.story, r.handicap, r.own, r.player), r.chance);
  }
  // The roll must be below the chance, so a chance of 0 fails even on roll 0, and 100 succeeds on
  // 99.
  EXPECT_TRUE(OpponentRight(60, 59));
  EXPECT_FALSE(OpponentRight(60, 60));
  EXPECT_FALSE(OpponentRight(0, 0));
  EXPECT_TRUE(OpponentRight(100, 99));
}

TEST(TirrickRules, HandicapsGrowInStepsAndStopTwentyAboveNothing) {
  for (int32_t skill : {80, 85, 90, 95}) {
    SCOPED_TRACE(skill);
    int32_t v = 0;
    std::vector<int32_t> seen;
    // Each result is fed into the next call, as after a series of lost races.
    for (int i = 0; i < 6; ++i) seen.push_back(v = RaiseHandicap(skill, v));
    EXPECT_EQ(seen, (std::vector<int32_t>{20, 40, 60, 60, 60, 60}));
    EXPECT_GE(skill - v, 20);
  }
  EXPECT_EQ(RaiseHandicap(80, 100), 100);  // a loaded value above the skill stays
  // A raise is 20 or nothing, and it happens only if at least 20 of the skill remain: 51 + 20
  // would leave 19 of 90, so 51 stays, while 50 + 20 leaves exactly 20 and is allowed.
  EXPECT_EQ(RaiseHandicap(90, 51), 51);
  EXPECT_EQ(RaiseHandicap(90, 50), 70);
}

TEST(TirrickRules, ResultByWinnersThePlayerAndTheMode) {
  struct Row {
    uint32_t winners;
    bool player, story;
    uint32_t line;
    // setWon needs the player as sole winner in the story. raiseHandicaps needs a story race in
    // which the player is not among the winners, so a shared win raises nothing.
    bool setWon, raise;
  };
  const Row rows[] = {
      {1, true, true, 165, true, false},   {1, true, false, 165, false, false},
      {1, false, true, 169, false, true},  {1, false, false, 169, false, false},
      {2, true, true, 171, false, false},  {2, false, true, 171, false, true},
      {2, true, false, 169, false, false}, {2, false, false, 169, false, false},
      {3, true, true, 171, false, false},  {3, true, false, 169, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.winners << r.player << r.story);
    const RaceResult res = ResultOf(r.winners, r.player, r.story);
    EXPECT_EQ(res.line, r.line);
    EXPECT_EQ(res.setWon, r.setWon);
    EXPECT_EQ(res.raiseHandicaps, r.raise);
  }
}

// ---- turn order ----------------------------------------------------------------------

namespace {

// The turns from the penalty's strikes to the first turn after it ended: the
// piece that plays, a '!' after a turn the penalty counted with the player
// struck (the pause), '|' where a cycle ended.
std::string PenaltyTurns(std::array<int32_t, 3> struck, uint32_t current) {
  TurnFields f;
  f.current = current;
  f.status = struck;
  f.skipActive = 1;
  f.skipTurns = 0;
  // The penalty goes on with the piece that was not struck, whoever spun it. That is why the
  // callers get the same string for each starting piece.
  f.current = SparedPiece(f);
  std::string out = std::to_string(f.current);
  for (int guard = 0; guard < 10; ++guard) {
    const TurnPlan plan = PlanTurn(f);
    // Written before the turn is applied, so the bar stands in front of the piece that opens the
    // new cycle.
    if (plan.cycleEnd) out += "|";
    ApplyTurn(f, plan);
    out += std::to_string(f.current);
    if (plan.playerPause) out += "!";
    if (plan.penaltyEnds) break;
  }
  // The end of the penalty must clear the flag and all strikes together; a strike left behind
  // would make its piece miss later turns as well.
  EXPECT_EQ(f.skipActive, 0);
  EXPECT_EQ(f.status, (std::array<int32_t, 3>{0, 0, 0}));
  return out;
}

}  // namespace

TEST(TirrickRules, PenaltyTurnsUntilThePlayerSpinsAgain) {
  for (uint32_t current = 0; current < 3; ++current) {
    SCOPED_TRACE(current);
    // The player spared: three spins in a row, the third after the end.
    EXPECT_EQ(PenaltyTurns({0, 3, 3}, current), "0|0|0");
    // The player struck: the other opponent plays twice, then the player.
    EXPECT_EQ(PenaltyTurns({3, 3, 0}, current), "2|2!|0");
    EXPECT_EQ(PenaltyTurns({3, 0, 3}, current), "1|1!|0");
  }
}

TEST(TirrickRules, TurnsGoRoundAndACycleEndsAfterTheLastFreePiece) {
  TurnFields f;
  std::string seq;
  for (int i = 0; i < 6; ++i) {
    const TurnPlan plan = PlanTurn(f);
    if (plan.cycleEnd) seq += "|";
    ApplyTurn(f, plan);
    seq += std::to_string(f.current);
  }
  // Default fields start with piece 0, whose own turn is not in the string: 1 and 2 follow, then
  // the cycle closes.
  EXPECT_EQ(seq, "12|012|0");
  f = TurnFields{};
  f.current = 1;
  f.status = {0, 0, kStruck};  // outside a penalty a struck piece is skipped too
  EXPECT_TRUE(PlanTurn(f).cycleEnd);
  EXPECT_EQ(PlanTurn(f).next, 0u);
}

TEST(TirrickRules, StruckPiecesAreTwoDistinctOnesAndTheOverlayFrameIsOneToNine) {
  fixtures::ScriptedDraws source{4, 7, 1, 8};  // 1, 1 again, 1 again, 2
  RaceDraws draws(&source);
  EXPECT_EQ(DrawStruckPieces(draws), (std::array<uint32_t, 2>{1, 2}));
  // The frame is the draw modulo 9 plus 1: 8 gives 9, and 9 wraps round to 1.
  draws.Pin(Draw::OverlayFrame, {8, 9});
  EXPECT_EQ(DrawOverlayFrame(draws), 9u);
  EXPECT_EQ(DrawOverlayFrame(draws), 1u);
}

// ---- board and pieces ----------------------------------------------------------------

namespace {

void ExpectValidLayout(const Board& b) {
  for (int lane = 0; lane < 3; ++lane) {
    SCOPED_TRACE(lane);
    int counts[5] = {};
    for (int s = 0; s < kSquares; ++s) {
      ++counts[b.kind[lane][s]];
      // Special squares may not touch, so a piece sent one square on or back from one of them
      // finds a plain square there.
      if (b.kind[lane][s] != SQUARE_PLAIN && s + 1 < kSquares) {
        EXPECT_EQ(b.kind[lane][s + 1], SQUARE_PLAIN) << "neighbours at " << s;
      }
    }
    // Eight special squares in each lane, all between 1 and 21, since the start and the last two
    // squares have to stay plain.
    EXPECT_EQ(counts[SQUARE_ADVANCE], 2);
    EXPECT_EQ(counts[SQUARE_RETREAT], 1);
    EXPECT_EQ(counts[SQUARE_BONUS_PICK], 3);
    EXPECT_EQ(counts[SQUARE_PENALTY_PICK], 2);
    EXPECT_EQ(b.kind[lane][0], SQUARE_PLAIN);
    EXPECT_EQ(b.kind[lane][22], SQUARE_PLAIN);
    EXPECT_EQ(b.kind[lane][23], SQUARE_PLAIN);
  }
}

std::array<RacePiece, 3> Pieces(int32_t difficulty = 2) {
  return {MakePiece(0, difficulty), MakePiece(1, difficulty), MakePiece(2, difficulty)};
}

}  // namespace

TEST(TirrickRules, LayoutEndsEvenWhenEveryDrawBlocks) {
  ConstantDraws blocking(1);
  RaceDraws draws(&blocking);
  Board board;
  EXPECT_EQ(LayOutBoard(board, draws), kLayoutRestarts + 1);
  ExpectValidLayout(board);
  // Each try places seven of the eight squares a lane needs, one draw apiece, and then has no room
  // left. The layout used after the last try takes no draws at all, so it cannot be blocked as
  // well.
  EXPECT_EQ(blocking.count, (kLayoutRestarts + 1) * 7);

  for (uint32_t seed : {1u, 2u, 77u, 4096u}) {
    SCOPED_TRACE(seed);
    SeededDraws source(seed);
    RaceDraws d(&source);
    Board b;
    EXPECT_LT(LayOutBoard(b, d), 20);
    ExpectValidLayout(b);
  }

  // The placement timer, when it has run out, starts the layout again.
  SeededDraws source(5);
  RaceDraws d(&source);
  int polls = 0;
  Board b;
  // The return value counts the restarts. The callback reports a timeout on its third call only,
  // so the second try runs through.
  EXPECT_EQ(LayOutBoard(b, d, [&] { return ++polls == 3; }), 1);
  ExpectValidLayout(b);
}

TEST(TirrickRules, SquareSpritesTakeIdsInLaneOrderAndStandOnTheirSquares) {
  Board board;
  board.kind[0][3] = SQUARE_BONUS_PICK;
  board.kind[0][0] = SQUARE_ADVANCE;  // never laid out; shows the first point
  board.kind[1][5] = SQUARE_RETREAT;
  board.kind[2][23] = SQUARE_PENALTY_PICK;
  // Ids follow lane and then square, starting at 0x107AF, whatever order the squares were set in.
  // The call also writes each id into board.sprite, where 0 means that the square has no sprite.
  const auto sprites = MakeSquareSprites(board, Pieces());
  ASSERT_EQ(sprites.size(), 4u);
  struct Want {
    uint32_t id, data, lane, square;
    Point at;
  };
  const Want want[] = {
      {0x107AF, 0x40701, 0, 0, {124, 434}},
      {0x107B0, 0x40703, 0, 3, {295, 436}},
      {0x107B1, 0x40702, 1, 5, {443, 374}},
      {0x107B2, 0x40704, 2, 23, {1312, 337}},
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sprites[i].id, want[i].id);
    EXPECT_EQ(sprites[i].data, want[i].data);
    EXPECT_EQ(sprites[i].lane, want[i].lane);
    EXPECT_EQ(sprites[i].square, want[i].square);
    EXPECT_EQ(sprites[i].at, want[i].at);
    EXPECT_EQ(board.sprite[want[i].lane][want[i].square], want[i].id);
  }
  EXPECT_EQ(board.spriteCounter, 4u);
  EXPECT_EQ(board.sprite[0][1], 0u);
}

TEST(TirrickRules, PiecesAreBuiltFromTheirConstants) {
  const RacePiece p1 = MakePiece(1, 2);
  EXPECT_EQ(p1.container, 0x100073u);
  EXPECT_EQ(p1.winning, 0x21531u);
  EXPECT_EQ(p1.idle, 0x21534u);
  EXPECT_EQ(p1.forwardNumbers, 0x21539u);
  EXPECT_EQ(p1.backwardNumbers, 0x2153Cu);
  EXPECT_EQ(p1.strike, 0x21540u);
  // Piece 1 takes the first skill of the difficulty's tables and piece 2 the second; piece 0 is
  // the player and has 0.
  EXPECT_EQ(p1.skill, 90u);
  EXPECT_EQ(p1.startX, 143);
  EXPECT_EQ(p1.startY, 246);
  EXPECT_EQ(p1.laneWidth, 1248);
  EXPECT_EQ(p1.laneRise, 21);
  // The last square lies a full lane width from the start: 143 + 1248 = 1391.
  EXPECT_EQ(p1.laneX[23], 1391);
  EXPECT_EQ(p1.wrongMarkOffset, (Point{33, -22}));
  EXPECT_EQ(MakePiece(2, 4).skill, 90u);
  EXPECT_EQ(MakePiece(2, 4).strike, 0x22366u);
  EXPECT_EQ(MakePiece(0, 3).skill, 0u);

  const auto a0 = PieceAnimations(0);
  EXPECT_EQ(a0[0].id, 0x2070Bu);
  EXPECT_EQ(a0[3].data, 0x8070Cu);
  EXPECT_EQ(a0[4].rate, 15);
  EXPECT_EQ(a0[1].rate, 0);
  EXPECT_EQ(a0[0].order, 4000);
  const auto a2 = PieceAnimations(2);
  EXPECT_EQ(a2[0].data, 0x80719u);
  EXPECT_EQ(a2[1].rate, 22);
  EXPECT_EQ(a2[4].rate, 0);
  EXPECT_EQ(a2[5].order, 3998);
  EXPECT_EQ(a2[10].data, 0x80712u);
  EXPECT_EQ(a2[13].data, 0x80715u);
  EXPECT_TRUE(a2[13].translucent);
  EXPECT_EQ(a2[13].order, 10000);
  EXPECT_TRUE(a2[14].pingPong);
  EXPECT_EQ(a2[14].playCount, 0u);
  EXPECT_EQ(a2[15].playCount, 2u);
  EXPECT_EQ(a2[15].rate, 12);
  EXPECT_EQ(a2[15].order, 20000);
  EXPECT_EQ(PieceAnimations(1)[1].rate, 14);
}

TEST(TirrickRules, FirstStepOfEachLaneGoesDownByTheRiseCountedFromZero) {
  auto pieces = Pieces();
  Board board;
  const int32_t down[3] = {1, 2, 2};
  for (uint32_t p = 0; p < 3; ++p) {
    RacePiece& piece = pieces[p];
    piece.from = 0;
    piece.to = 1;
    AimAt(piece, 1, +1);
    // Read after AimAt, so that only the change made by the single step is measured.
    const int32_t y0 = piece.y;
    const WalkStep s = StepWalk(piece, board, p);
    EXPECT_FALSE(s.arrived);
    EXPECT_EQ(piece.x, piece.startX + 1);
    EXPECT_EQ(piece.y - y0, down[p]) << p;
  }
}

TEST(TirrickRules, WalksUseUpTheSquaresTheyPassAndTheSquareTheyLeaveBackwards) {
  auto pieces = Pieces();
  Board board;
  board.kind[0][2] = SQUARE_ADVANCE;
  board.kind[0][4] = SQUARE_BONUS_PICK;
  board.kind[0][6] = SQUARE_RETREAT;
  board.kind[0][9] = SQUARE_PENALTY_PICK;
  // Gives the four squares their ids, 0x107AF to 0x107B2 from square 2 to square 9. Walks report
  // these ids, so the sprites must exist before the first walk.
  MakeSquareSprites(board, pieces);
  RacePiece& p = pieces[0];

  auto walk = [&](uint32_t to, int32_t dir) {
    std::vector<uint32_t> used;
    // Each walk starts on the square where the one before it ended, so the walks below depend on
    // their order and on the squares already used up.
    p.from = p.to;
    p.to = to;
    AimAt(p, to, dir);
    for (int guard = 0; guard < 2000; ++guard) {
      WalkStep s = StepWalk(p, board, 0);
      // One step may use up no square or several, so the lists are joined in the order the piece
      // meets them.
      used.insert(used.end(), s.usedUp.begin(), s.usedUp.end());
      if (s.arrived) return used;
    }
    ADD_FAILURE() << "walk never arrived";
    return used;
  };
  // Forward onto square 6: 2 and 4 used up on the way, 6 (where it stands)
  // not yet.
  EXPECT_EQ(walk(6, +1), (std::vector<uint32_t>{0x107AF, 0x107B0}));
  EXPECT_EQ(p.x, p.laneX[6]);
  EXPECT_EQ(board.kind[0][6], SQUARE_RETREAT);
  // Backwards from 6 to 3: only the square it leaves.
  EXPECT_EQ(walk(3, -1), (std::vector<uint32_t>{0x107B1}));
  EXPECT_EQ(board.kind[0][6], SQUARE_PLAIN);
  // Forward from 3 past 6 to 10: 9 goes, nothing twice.
  EXPECT_EQ(walk(10, +1), (std::vector<uint32_t>{0x107B2}));
  // The height has to agree with the lane's line at that x, so the rise added step by step must
  // not drift over several walks.
  EXPECT_EQ(p.y, LaneY(p, p.laneX[10]));
  // No move: arrived at once.
  EXPECT_TRUE(StepWalk(p, board, 0).arrived);
}

TEST(TirrickRules, CheatWordsNeverLeaveTheBoard) {
  struct Row {
    const char* word;
    uint32_t from, to;
  };
  // One word goes straight to 23 and one to 22, even backwards from 23. The others add 1, 2 or 3
  // squares and stop at 23: 21 + 3 lands on 23.
  const Row rows[] = {
      {"zimpoqu", 5, 23},   {"yarblicket", 5, 22}, {"yarblicket", 23, 22}, {"fennoly", 5, 6},
      {"fennoly", 23, 23},  {"quibrat", 20, 22},   {"quibrat", 22, 23},    {"oxtampled", 3, 6},
      {"oxtampled", 21, 23},
  };
  for (const auto& r : rows) {
    const auto it = std::find_if(kCheatWords.begin(), kCheatWords.end(),
                                 [&](const CheatWord& w) { return std::string(w.word) == r.word; });
    // Has to stop the test here, because the next line reads through the iterator.
    ASSERT_NE(it, kCheatWords.end());
    EXPECT_EQ(CheatSquare(*it, r.from), r.to) << r.word << " from " << r.from;
  }
}

TEST(TirrickRules, EffectsOnFrames) {
  EXPECT_EQ(PlayAlpha(1, 5), 0);
  // The alpha grows by the second argument with each frame after the first: (11 - 1) * 5 = 50.
  EXPECT_EQ(PlayAlpha(11, 5), 50);
  EXPECT_EQ(PlayAlpha(11, 10), 100);
  EXPECT_EQ(FootstepSound(2, 2), 0xD070Bu);
  EXPECT_EQ(FootstepSound(2, 7), 0xD070Au);
  // 0 on a frame where no foot comes down. The frames that sound differ with the first argument: 2
  // and 7 for 2, but 3 for 0 and 9 for 1.
  EXPECT_EQ(FootstepSound(2, 3), 0u);
  EXPECT_EQ(FootstepSound(0, 3), 0xD070Bu);
  EXPECT_EQ(FootstepSound(1, 9), 0xD070Au);
  EXPECT_EQ(FootstepSound(1, 2), 0u);
}
