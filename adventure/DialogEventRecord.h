#pragma once
#include <cstdint>

// Handed by a dialogue control to the scene's dialogue worker: an event line
// is about to be spoken (kind 1) or a line has been spoken (kind 0).
struct DialogEventRecord {
  int32_t kind = 0;
  int32_t control = 0;  // 0 the main dialogue control, else the secondary one
  uint32_t node = 0;    // node id of the current entry
  uint8_t choice = 0;   // line index of the current entry
  int32_t value = 0;    // command value of the current entry
};

// The part of a dialogue control's state a record is built from.
struct DialogLineState {
  uint8_t choice = 0;
  uint32_t node = 0;
  int32_t value = 0;
};
