#pragma once
// Accelerator tables compiled into the program, by number: a key with its
// exact modifiers becomes a command sent to a window as kMsgCommand (wParam
// the command, lParam 0).
#include <cstdint>
#include <vector>

#include "platform/Window.h"

namespace plat {

struct AccelEntry {
  uint32_t key;   // plat::Key or 'A'..'Z', '0'..'9'
  uint32_t mods;  // kModShift / kModControl / kModAlt, matched exactly
  uint16_t command;
};

struct AccelTable {
  int id;
  std::vector<AccelEntry> entries;  // the first match wins
};

// Tables 103, 104 and 106; null for any other number.
const AccelTable* LoadAccelerators(int tableId);
// A key-down that matches an entry is sent to `window` as a command and the
// call returns true; nothing happens while the window or the table is null.
bool TranslateAccelerator(WindowId window, const AccelTable* table, const Msg& msg);

}  // namespace plat
