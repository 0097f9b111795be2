/*
 * Checks which command each key gives through the accelerator tables. The window procedure stores
 * the command it receives in file globals, and CommandFor sends one key through a table and reads
 * the stored value back. The globals outlive a test, so SetUp resets the count and CommandFor
 * clears the last command before each key.
 */
#include "platform/Accelerator.h"

#include <gtest/gtest.h>

#include "platform/Input.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

uintptr_t g_lastCommand = 0;
int g_commands = 0;

intptr_t CommandProc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == plat::kMsgCommand) {
    g_lastCommand = wp;
    ++g_commands;
    return 1;
  }
  return plat::DefWindowProc(w, m, wp, lp);
}

class AcceleratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands = 0;
    plat::RegisterWindowClass("Acc", &CommandProc, 0);
    target = plat::CreateWindow("Acc", "t", plat::kStylePopup, 0, 0, 10, 10, 0);
  }
  // The command a key gives through table `id`, or 0 when it gives none.
  uintptr_t CommandFor(int id, uint32_t key, uint32_t mods) {
    // Without this, a key that has no entry would seem to give the command of the key before it.
    g_lastCommand = 0;
    // A key held with Alt arrives as the system key message, and the modifier bits travel in the
    // field after the key.
    plat::Msg m{target, (mods & plat::kModAlt) ? plat::kMsgSysKeyDown : plat::kMsgKeyDown, key,
                static_cast<intptr_t>(mods), 0};
    bool hit = plat::TranslateAccelerator(target, plat::LoadAccelerators(id), m);
    // The command is read straight after the call, so it has to reach the window procedure before
    // TranslateAccelerator returns, and the result has to agree with that delivery.
    EXPECT_EQ(hit, g_lastCommand != 0);
    return g_lastCommand;
  }
  fixtures::HeadlessRun run;
  plat::WindowId target = 0;
};

TEST_F(AcceleratorTest, KeysGiveTheTablesCommands) {
  const uint32_t S = plat::kModShift;
  struct Case {
    int table;
    uint32_t key, mods;
    uintptr_t command;
  };
  // Modifiers are part of the match: in table 103 plain A gives 40067, Shift+A gives 40029, and
  // Control+A or Alt+Shift+A gives nothing. Return is listed with and without Shift there, both
  // giving 40025. A 0 in the last column means that the key must give no command.
  const Case cases[] = {
      {103, plat::kKeyReturn, 0, 40025}, {103, plat::kKeyReturn, S, 40025}, {103, plat::kKeyEscape, S, 40026},
      {103, plat::kKeySpace, 0, 40027},  {103, plat::kKeyBackspace, S, 40028}, {103, 'A', S, 40029},
      {103, 'Z', S, 40054},              {103, '1', 0, 40055},              {103, '9', 0, 40063},
      {103, '0', 0, 40064},              {103, 'A', 0, 40067},              {103, 'Z', 0, 40092},
      {103, plat::kKeyF5, 0, 40004},     {103, plat::kKeyF6, 0, 40003},     {103, '5', S, 0},
      {103, 'A', plat::kModControl, 0},  {103, 'A', S | plat::kModAlt, 0},  {104, 'Q', S, 40002},
      {104, 'Q', 0, 40083},              {104, 'P', S, 40044},              {104, 'A', 0, 40067},
      {104, plat::kKeyReturn, S, 40025}, {104, plat::kKeyEscape, 0, 40026}, {104, '0', 0, 40064},
      {104, plat::kKeySpace, 0, 40027},  {104, plat::kKeyBackspace, 0, 0},  {104, plat::kKeyF5, 0, 40004},
      {104, plat::kKeyF6, 0, 40003},     {106, plat::kKeyEscape, 0, 40026}, {106, 'P', 0, 40001},
      {106, plat::kKeyF6, 0, 40003},     {106, plat::kKeyF5, 0, 40004},     {106, 'A', 0, 0},
      {106, plat::kKeyReturn, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandFor(c.table, c.key, c.mods), c.command) << c.table << " key " << c.key << " mods " << c.mods;
}

TEST_F(AcceleratorTest, NoTableProducesTheOptionsCommandAndOtherTablesDoNotExist) {
  for (int id : {103, 104, 106}) {
    const plat::AccelTable* t = plat::LoadAccelerators(id);
    ASSERT_NE(t, nullptr);
    for (const plat::AccelEntry& e : t->entries) EXPECT_NE(e.command, 40005) << id;
  }
  EXPECT_EQ(plat::LoadAccelerators(105), nullptr);
}

TEST_F(AcceleratorTest, NothingHappensWithoutWindowOrTableOrForOtherMessages) {
  plat::Msg key{target, plat::kMsgKeyDown, plat::kKeyEscape, 0, 0};
  EXPECT_FALSE(plat::TranslateAccelerator(0, plat::LoadAccelerators(106), key));
  EXPECT_FALSE(plat::TranslateAccelerator(target, nullptr, key));
  // Table 106 has an entry for the P key, but a typed character is not a key press and must give
  // nothing.
  plat::Msg ch{target, plat::kMsgChar, 'p', 0, 0};
  EXPECT_FALSE(plat::TranslateAccelerator(target, plat::LoadAccelerators(106), ch));
  // The count would also show a command that was sent although the call returned false.
  EXPECT_EQ(g_commands, 0);
}

}  // namespace
