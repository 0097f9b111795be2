/*
 * Checks the home scene's rules as plain functions, with no running game. Tables of expected rows
 * are fed to the prize lookup, the completion check, the ending condition and the decoration list.
 * The prize and decoration tests meet in the state variables: a prize row's `done` variable is
 * also one that brings up the sprites listed in its `shows`.
 */
#include "scenes/rules/HomeRules.h"

#include <gtest/gtest.h>

#include <map>

using namespace home_rules;

namespace {

TEST(HomeRules, PrizeTableInEitherOrderAndNothingForWrongPairs) {
  struct Row {
    uint32_t item, target;
    Prize kind;
    // Stays 0 for garden and house prizes; machine parts count from 1 and carry 0 in `done`
    // instead.
    int32_t part;
    StateVarId done;
  };
  const Row rows[] = {
      {0xA2C01, kMachine, Prize::kMachinePart, 1, 0},     {0xA2601, kMachine, Prize::kMachinePart, 2, 0},
      {0xA2201, kMachine, Prize::kMachinePart, 3, 0},     {0xA2A01, kMachine, Prize::kMachinePart, 4, 0},
      {0xA2401, kGarden, Prize::kGarden, 0, 0x10204},     {0xA2501, kHouse, Prize::kHouse, 0, 0x10203},
      {0xA2701, kHouse, Prize::kHouse, 0, 0x10201},       {0xA2801, kHouse, Prize::kHouse, 0, 0x10202},
  };
  for (const Row& r : rows)
    for (bool swapped : {false, true}) {
      const PrizeRow* p = swapped ? FindPrize(38, r.target, r.item) : FindPrize(38, r.item, r.target);
      // Stops the test here, since the checks below dereference `p`.
      ASSERT_NE(p, nullptr) << std::hex << r.item << (swapped ? " swapped" : "");
      EXPECT_EQ(p->kind, r.kind);
      EXPECT_EQ(p->part, r.part);
      EXPECT_EQ(p->done, r.done);
    }
  // Mostly real prize items on a target that is not theirs, plus an item absent from the rows
  // above and a zero target.
  const uint32_t wrong[][2] = {
      {0xA2501, kGarden}, {0xA2401, kHouse}, {0xA2201, kHouse}, {0xA2701, kMachine},
      {0xA2C01, kGarden}, {0xA2801, kBench}, {0xA2B01, kMachine}, {0xA2401, 0},
  };
  for (const auto& w : wrong) EXPECT_EQ(FindPrize(38, w[0], w[1]), nullptr) << std::hex << w[0] << " " << w[1];
  // The pair is a valid one, machine part 3 under 38, so only the code can cause the null.
  for (int32_t code : {0, 6, 32, 35, 36, 37, 39}) EXPECT_EQ(FindPrize(code, 0xA2201, kMachine), nullptr) << code;
}

TEST(HomeRules, PrizesShowTheirDecorations) {
  // The garden prize has one sprite; its second entry must be 0 because whole arrays are compared.
  const std::map<uint32_t, std::array<ObjectId, 2>> shows = {
      {0xA2401, {0x10205, 0}}, {0xA2501, {0x1020A, 0x1020B}}, {0xA2701, {0x10202, 0x10203}}, {0xA2801, {0x10207, 0x10208}}};
  for (const auto& [item, sprites] : shows) {
    const PrizeRow* p = FindPrize(38, item, item == 0xA2401 ? kGarden : kHouse);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->shows, sprites);
  }
}

TEST(HomeRules, CompletionCheck) {
  struct Row {
    HomeProgress p;
    bool all, house;
  };
  // The first three values decide `house`, all four decide `all`: 1,1,1,0 gives the house only.
  // The row with 2 shows that a value above 1 counts as done.
  const Row rows[] = {
      {{0, 0, 0, 0}, false, false}, {{1, 1, 1, 0}, false, true}, {{1, 1, 0, 1}, false, false},
      {{0, 1, 1, 1}, false, false}, {{1, 0, 1, 1}, false, false}, {{1, 1, 1, 1}, true, true},
      {{0, 0, 0, 1}, false, false}, {{2, 1, 1, 1}, true, true},
  };
  for (const Row& r : rows) {
    const Completion c = CheckCompletion(r.p);
    EXPECT_EQ(c.allPrizes, r.all) << r.p.boardRace << r.p.crystalBall << r.p.darts << r.p.duckRace;
    EXPECT_EQ(c.houseDone, r.house) << r.p.boardRace << r.p.crystalBall << r.p.darts << r.p.duckRace;
  }
}

TEST(HomeRules, EndingCondition) {
  EXPECT_FALSE(EndingDue(0, 0));
  EXPECT_FALSE(EndingDue(1, 0));
  EXPECT_FALSE(EndingDue(0, 1));
  EXPECT_TRUE(EndingDue(1, 1));
}

TEST(HomeRules, DecorationsByTheVariables) {
  struct Row {
    std::map<StateVarId, int32_t> vars;
    std::vector<ObjectId> shown;
  };
  const Row rows[] = {
      {{}, {}},
      {{{0x10301, 1}}, {0x10201}},
      {{{0x10201, 1}}, {0x10202, 0x10203}},
      {{{0x10304, 1}}, {0x10204}},
      {{{0x10204, 1}}, {0x10205}},
      {{{0x10305, 1}}, {0x10206}},
      {{{0x10202, 1}}, {0x10207, 0x10208}},
      {{{0x10302, 1}}, {0x10209}},
      {{{0x10203, 1}}, {0x1020A, 0x1020B}},
      {{{0x10303, 1}, {0x10205, 1}, {0x10306, 3}}, {}},
      {{{0x10301, 1}, {0x10302, 1}, {0x10305, 1}}, {0x10201, 0x10206, 0x10209}},
  };
  for (const Row& r : rows) {
    // An unlisted variable reads as 0, so the empty row means nothing is set.
    auto read = [&r](StateVarId v) {
      auto it = r.vars.find(v);
      return it == r.vars.end() ? 0 : it->second;
    };
    // Order matters in this comparison: in the last row 0x10302 is set before 0x10305, yet its
    // sprite 0x10209 must follow 0x10206.
    EXPECT_EQ(ShownDecorations(read), r.shown);
  }
  // The machine's variables show theirs only on arrival; the home's own at
  // the drop too.
  for (const Decoration& d : Decorations()) EXPECT_EQ(d.atEnter, (d.shownBy >> 8) == 0x103) << std::hex << d.sprite;
}

}  // namespace
