#pragma once
#include <cstdint>

// Who speaks a line and whether the scene hears about it.
enum DialogCommandKind : int32_t {
  DIALOG_COMMAND_NONE = 0,
  DIALOG_COMMAND_CHARACTER = 1,
  DIALOG_COMMAND_HERO_MOOD0 = 2,
  DIALOG_COMMAND_HERO_MOOD1 = 3,
  DIALOG_COMMAND_HERO_MOOD2 = 4,
  DIALOG_COMMAND_HERO_MOOD3 = 5,
  DIALOG_COMMAND_CHARACTER_EVENT = 6,
  DIALOG_COMMAND_HERO_MOOD0_EVENT = 7,
  DIALOG_COMMAND_HERO_MOOD1_EVENT = 8,
  DIALOG_COMMAND_HERO_MOOD2_EVENT = 9,
  DIALOG_COMMAND_HERO_MOOD3_EVENT = 10,
};

// One per spoken line of a node. For characters the value is the object id of
// the talking animation; event kinds pass it on to the scene.
struct DialogCommand {
  int32_t kind = DIALOG_COMMAND_NONE;
  int32_t value = 0;

  // The stored code of the node records; codes the data never uses speak
  // without a speaker or an event.
  static int32_t KindFromStoredCode(uint8_t code);
};
