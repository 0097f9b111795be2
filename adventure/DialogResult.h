#pragma once
#include <cstdint>
#include <string>

#include "adventure/SpeechKey.h"

enum DialogResultState : int32_t {
  DIALOG_RESULT_NONE = 0,
  DIALOG_RESULT_ENDED = 1,
  DIALOG_RESULT_LINES = 2,
  DIALOG_RESULT_CHOICES = 3,
  DIALOG_RESULT_SILENT = 4,
};

struct DialogLine {
  uint32_t nodeId = 0;
  std::string text;  // one line, or one option
  SpeechId speechId = 0;
  uint8_t lineIndex = 0;  // which spoken line of the node (0 for options)
  int32_t commandKind = 0;
  int32_t commandValue = 0;
};

// The answer record a dialogue control owns and the engine fills.
struct DialogResult {
  static constexpr int kMaxEntries = 20;

  int32_t state = DIALOG_RESULT_NONE;
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint32_t nodeId = 0;  // the node just spoken or chosen (requests 6 to 8)
  uint8_t count = 0;
  uint8_t lineIndex = 0;  // kept by the control
  DialogLine entries[kMaxEntries];
};
