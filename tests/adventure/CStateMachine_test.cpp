/*
 * Exercises CStateMachine's variables, items and held list on their own, then the transfer of the
 * whole state through a CGame. SaveRestore runs in both directions: with 1 it copies the state
 * into the game, with 0 it fills the state from it. Ids have to be declared before SetVariable or
 * GiveItem accepts them, so the restore cases first call Register, which plays the part of the
 * scenes' declarations.
 */
#include "adventure/CStateMachine.h"

#include <gtest/gtest.h>

#include "adventure/CGame.h"
#include "platform/Log.h"

namespace {

TEST(StateMachine, VariablesAreOnlyWrittenWhenDeclared) {
  CStateMachine s;
  s.DeclareVariable(0x10201, 5);
  s.DeclareVariable(0x10201, 9);  // a second declaration keeps the value
  EXPECT_EQ(s.GetVariable(0x10201), 5);

  s.SetVariable(0x10299, 7);  // never declared: dropped
  EXPECT_EQ(s.GetVariable(0x10299), 0);
  EXPECT_FALSE(s.HasVariable(0x10299));

  s.DeclareVariable(0xD0000001, 3);
  s.SetVariable(0x10201, 11);
  EXPECT_EQ(s.GetVariable(0x10201), 11);
  // Clearing zeroes the values but keeps the declarations, so both ids can still be written
  // afterwards.
  s.ClearVariables();
  EXPECT_TRUE(s.HasVariable(0x10201));
  EXPECT_TRUE(s.HasVariable(0xD0000001));
  EXPECT_EQ(s.GetVariable(0x10201), 0);
  EXPECT_EQ(s.GetVariable(0xD0000001), 0);

  s.RemoveVariable(0x10201, 0);
  EXPECT_FALSE(s.HasVariable(0x10201));
  // Id 0 was never declared, yet the remaining variable goes: a second argument of 1 means all of
  // them.
  s.RemoveVariable(0, 1);
  EXPECT_FALSE(s.HasVariable(0xD0000001));
}

TEST(StateMachine, HeldListKeepsGivingOrderAndDuplicates) {
  CStateMachine s;
  s.DeclareItem(0xA2201, 0x42201);
  s.DeclareItem(0xA2401, 0x42405);
  s.DeclareItem(0xA2401, 0x99999);  // a declared item keeps its record
  ASSERT_NE(s.FindItem(0xA2401), nullptr);
  EXPECT_EQ(s.FindItem(0xA2401)->picture, 0x42405u);
  EXPECT_EQ(s.FindItem(0xA2501), nullptr);

  s.GiveItem(0xA2401);
  s.GiveItem(0xA2201);
  s.GiveItem(0xA2401);
  s.GiveItem(0xA2999);  // undeclared: refused
  EXPECT_EQ(s.GetHeldList(), (std::vector<ItemId>{0xA2401, 0xA2201, 0xA2401}));

  // One copy of 0xA2401 stays in the list while its flag drops to 0, so the flag neither counts
  // copies nor tells whether one is left.
  s.TakeItem(0xA2401, 0);  // first occurrence only, flag cleared
  EXPECT_EQ(s.GetHeldList(), (std::vector<ItemId>{0xA2201, 0xA2401}));
  EXPECT_EQ(s.GetHeldFlag(0xA2401), 0);
  EXPECT_EQ(s.GetHeldFlag(0xA2201), 1);

  s.TakeItem(0, 1);
  EXPECT_TRUE(s.GetHeldList().empty());
  EXPECT_EQ(s.GetHeldFlag(0xA2201), 0);
}

TEST(StateMachine, SaveIntoGameCopiesEverythingInKeyOrder) {
  CStateMachine s;
  // Variables and items are both declared in descending id order, so the ascending order in the
  // game cannot stem from the declarations.
  s.DeclareVariable(0xD0000002, -4);
  s.DeclareVariable(0x10301, 1);
  s.DeclareItem(0xA2801, 0x42801);
  s.DeclareItem(0xA2201, 0x42201);
  s.GiveItem(0xA2801);
  s.SetCurrentScene(0x10004);
  s.SetReturnScene(0x10003);
  s.SetHeroPosition(512, 77);
  s.SetHeroState(135);
  s.SetDifficulty(3);
  s.SetScrollPosition(300, 10);
  s.SetInterfaceWord(6);

  CGame game;
  game.Variables()[0x777] = 1;  // stale contents are replaced
  ASSERT_EQ(s.SaveRestore(&game, 1), 1);
  EXPECT_EQ(game.Variables(), (std::map<StateVarId, int32_t>{{0x10301, 1}, {0xD0000002, -4}}));
  // Two maps of the same type sort alike, so the comparison above cannot show the key order;
  // looking at begin() does. With signed keys 0xD0000002 would be negative and come first.
  EXPECT_EQ(game.Variables().begin()->first, 0x10301u);  // unsigned order: globals last
  // Each declared item has an entry, 0 when it is not held; the held list names only what was
  // given.
  EXPECT_EQ(game.HeldFlags(), (std::map<ItemId, int32_t>{{0xA2201, 0}, {0xA2801, 1}}));
  EXPECT_EQ(game.HeldList(), (std::vector<ItemId>{0xA2801}));
  EXPECT_EQ(game.GetCurrentScene(), 0x10004u);
  EXPECT_EQ(game.GetReturnScene(), 0x10003u);
  int32_t x, y;
  game.GetHeroPosition(x, y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 77);
  EXPECT_EQ(game.GetHeroState(), 135);
  EXPECT_EQ(game.GetDifficulty(), 3);
  game.GetScrollPosition(x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 10);
  EXPECT_EQ(game.GetInterfaceWord(), 6);

  // A CObject that is no CGame is refused with 0 when saving, and so is null when restoring.
  CObject notAGame;
  EXPECT_EQ(s.SaveRestore(&notAGame, 1), 0);
  EXPECT_EQ(s.SaveRestore(nullptr, 0), 0);
}

// The state a fresh start has after the scenes registered: what a restore
// lands in.
void Register(CStateMachine& s) {
  s.DeclareVariable(0x10301, 0);
  s.DeclareVariable(0x10501, 0);
  s.DeclareItem(0xA2201, 0x42201);
  s.DeclareItem(0xA2401, 0x42405);
  s.DeclareItem(0xA2501, 0x42501);
}

TEST(StateMachine, RestoreKeepsDeclaredVariablesAndSkipsUnknownItems) {
  CGame game;
  game.Variables() = {{0x10301, 2}, {0x10C07, 9}};  // 0x10C07 declared by no scene
  game.HeldList() = {0xA2501, 0xA2F01, 0xA2201};    // 0xA2F01 has no record
  game.SetCurrentScene(0x1000B);
  game.SetDifficulty(9);

  CStateMachine s;
  Register(s);
  // This value and the item given next are leftovers that the restore has to wipe: 0x10501 goes
  // from 4 to 0 and 0xA2401 loses its flag.
  s.SetVariable(0x10501, 4);
  s.GiveItem(0xA2401);
  s.SetRestorePending();
  std::vector<std::string> logged;
  // The sink captures a local vector by reference, so it must be reset before the test returns.
  plat::SetLogSink([&](const std::string& line) { logged.push_back(line); });
  ASSERT_EQ(s.SaveRestore(&game, 0), 1);
  plat::SetLogSink(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"savegame: 1 held items were never declared (the first 0xA2F01)"}));

  EXPECT_EQ(s.GetVariable(0x10301), 2);
  // Unlike SetVariable, a restore also creates variables that were never declared.
  EXPECT_EQ(s.GetVariable(0x10C07), 9);
  EXPECT_TRUE(s.HasVariable(0x10501));  // missing from the file: stays declared, 0
  EXPECT_EQ(s.GetVariable(0x10501), 0);
  s.SetVariable(0x10501, 1);
  EXPECT_EQ(s.GetVariable(0x10501), 1);
  EXPECT_EQ(s.GetHeldList(), (std::vector<ItemId>{0xA2501, 0xA2201}));
  EXPECT_EQ(s.GetHeldFlag(0xA2401), 0);
  EXPECT_EQ(s.GetCurrentScene(), 0x1000Bu);
  // The game was given 9, but the state ends up at 4; the values 3 and 1 used in other tests pass
  // unchanged.
  EXPECT_EQ(s.GetDifficulty(), 4);

  // The load is over; the first entry that clears the report sees it once.
  EXPECT_EQ(s.IsRestorePending(), 0);
  // The argument decides whether the report is used up: 0 only looks, so the next call still gets
  // 1, while 1 takes it and leaves 0 for the call after.
  EXPECT_EQ(s.TestRestorePending(0), 1);
  EXPECT_EQ(s.TestRestorePending(1), 1);
  EXPECT_EQ(s.TestRestorePending(1), 0);

  // Saving clears the report too.
  ASSERT_EQ(s.SaveRestore(&game, 0), 1);
  ASSERT_EQ(s.SaveRestore(&game, 1), 1);
  EXPECT_EQ(s.TestRestorePending(0), 0);
}

// A damaged savegame may name thousands of items no scene declared: the
// restore reports them in one line.
TEST(StateMachine, ManyUndeclaredHeldItemsAreLoggedOnceWithTheirCount) {
  CGame game;
  for (ItemId id = 0xB0000; id < 0xB0000 + 520; ++id) game.HeldList().push_back(id);
  // The declared item comes after the 520 unknown ones, so it is held only if the restore carries
  // on past them.
  game.HeldList().push_back(0xA2201);
  CStateMachine s;
  Register(s);
  std::vector<std::string> logged;
  plat::SetLogSink([&](const std::string& line) { logged.push_back(line); });
  ASSERT_EQ(s.SaveRestore(&game, 0), 1);
  plat::SetLogSink(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"savegame: 520 held items were never declared (the first 0xB0000)"}));
  EXPECT_EQ(s.GetHeldList(), (std::vector<ItemId>{0xA2201}));
}

TEST(StateMachine, SavedGameRestoresIntoFreshStateIdentically) {
  CStateMachine a;
  Register(a);
  a.SetVariable(0x10501, 3);
  // Given in descending id order, so a restore that sorted the held list would be noticed.
  a.GiveItem(0xA2501);
  a.GiveItem(0xA2201);
  a.SetDifficulty(1);
  CGame game;
  a.SaveRestore(&game, 1);

  CStateMachine b;
  Register(b);
  b.SaveRestore(&game, 0);
  // Saving b into a second game lets the two saves be compared map by map, including the zero
  // entries for 0x10301 and the item not held.
  CGame again;
  b.SaveRestore(&again, 1);
  EXPECT_EQ(again.Variables(), game.Variables());
  EXPECT_EQ(again.HeldFlags(), game.HeldFlags());
  EXPECT_EQ(again.HeldList(), game.HeldList());
  EXPECT_EQ(b.GetDifficulty(), 1);
}

}  // namespace
