/*
 * Turns key presses into command messages through three fixed tables. LoadAccelerators hands out a
 * table by its number, and TranslateAccelerator searches it from the top and sends the first match
 * to the window. The order of entries therefore matters wherever a key appears twice.
 */
#include "platform/Accelerator.h"

#include "platform/Input.h"

namespace plat {

namespace {

// Commands run on from first in alphabetical order: with 40067, 'A' gives 40067 and 'Q' gives
// 40083.
void AddLetters(AccelTable& t, uint32_t mods, uint16_t first) {
  for (uint32_t c = 'A'; c <= 'Z'; ++c) t.entries.push_back({c, mods, static_cast<uint16_t>(first + (c - 'A'))});
}

void AddDigits(AccelTable& t) {
  for (uint32_t c = '1'; c <= '9'; ++c) t.entries.push_back({c, 0, static_cast<uint16_t>(40055 + (c - '1'))});
  // Zero comes after nine, so it is added apart from the loop, which ends at 40063.
  t.entries.push_back({'0', 0, 40064});
}

AccelTable MakeOptionsTable() {
  AccelTable t{103, {}};
  const uint32_t keys[] = {kKeyReturn, kKeyEscape, kKeySpace, kKeyBackspace};
  for (int i = 0; i < 4; ++i) {
    t.entries.push_back({keys[i], 0, static_cast<uint16_t>(40025 + i)});
    // Modifiers must match exactly, so the shifted key needs an entry of its own for the same
    // command.
    t.entries.push_back({keys[i], kModShift, static_cast<uint16_t>(40025 + i)});
  }
  AddLetters(t, kModShift, 40029);
  AddDigits(t);
  AddLetters(t, 0, 40067);
  t.entries.push_back({kKeyF5, 0, 40004});
  t.entries.push_back({kKeyF6, 0, 40003});
  return t;
}

AccelTable MakeGameTable() {
  AccelTable t{104, {}};
  // Must stand before the shifted letters: the first match wins, and Shift+Q would otherwise send
  // 40045.
  t.entries.push_back({'Q', kModShift, 40002});
  AddLetters(t, 0, 40067);
  AddLetters(t, kModShift, 40029);
  t.entries.push_back({kKeyReturn, 0, 40025});
  t.entries.push_back({kKeyReturn, kModShift, 40025});
  t.entries.push_back({kKeyEscape, 0, 40026});
  AddDigits(t);
  t.entries.push_back({kKeySpace, 0, 40027});
  t.entries.push_back({kKeyF5, 0, 40004});
  t.entries.push_back({kKeyF6, 0, 40003});
  return t;
}

AccelTable MakeCutsceneTable() {
  return AccelTable{106, {{kKeyEscape, 0, 40026}, {'P', 0, 40001}, {kKeyF6, 0, 40003}, {kKeyF5, 0, 40004}}};
}

// Built once and kept for the program's life, so pointers from LoadAccelerators stay valid.
const AccelTable g_options = MakeOptionsTable();
const AccelTable g_game = MakeGameTable();
const AccelTable g_cutscene = MakeCutsceneTable();

}  // namespace

const AccelTable* LoadAccelerators(int tableId) {
  switch (tableId) {
    case 103:
      return &g_options;
    case 104:
      return &g_game;
    case 106:
      return &g_cutscene;
    default:
      // TranslateAccelerator accepts this null and simply finds no match.
      return nullptr;
  }
}

bool TranslateAccelerator(WindowId window, const AccelTable* table, const Msg& msg) {
  if (!window || !table) return false;
  if (msg.message != kMsgKeyDown && msg.message != kMsgSysKeyDown) return false;
  const uint32_t key = static_cast<uint32_t>(msg.wParam);
  // Keeps just the modifier bits of lParam. No table has an entry with Control or Alt, so
  // Control+A matches nothing.
  const uint32_t mods = static_cast<uint32_t>(msg.lParam) & (kModShift | kModControl | kModAlt);
  for (const AccelEntry& e : table->entries) {
    if (e.key == key && e.mods == mods) {
      SendMessage(window, kMsgCommand, e.command, 0);
      return true;
    }
  }
  return false;
}

}  // namespace plat
