#include "adventure/DialogCommand.h"

int32_t DialogCommand::KindFromStoredCode(uint8_t code) {
  switch (code) {
    case 0: return DIALOG_COMMAND_CHARACTER;
    case 1: return DIALOG_COMMAND_CHARACTER_EVENT;
    case 2: case 3: case 4: case 5: return code;  // the hero's four moods
    case 6: case 7: case 8: case 9: return code + 1;  // the same with an event
    default: return DIALOG_COMMAND_NONE;
  }
}
