#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "adventure/DialogCommand.h"

enum DialogVariableOp : uint32_t {
  DIALOG_VARIABLE_SET0 = 1,
  DIALOG_VARIABLE_SET1 = 2,
};

enum DialogNodeOp : uint32_t {
  DIALOG_NODE_DISABLE = 1,
  DIALOG_NODE_ENABLE = 2,
  DIALOG_NODE_EXCHANGE = 3,
};

struct DialogEffect {
  uint32_t op = 0;
  uint32_t id = 0;  // a game-state variable or a node, by the list it is in
};

// One line or one choice text of a conversation with what follows it and what
// it changes once spoken.
struct DialogNode {
  int32_t enabled = 0;
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  std::string text;       // "|" separates consecutive spoken lines
  std::string speechKey;  // SpeechKey text naming the spoken lines
  std::vector<uint32_t> links;
  std::vector<DialogCommand> commands;
  std::vector<DialogEffect> variableEffects;
  std::vector<DialogEffect> nodeEffects;
  uint32_t objectId = 0;  // dialogue object whose value this node sets; 0 none
  uint8_t objectValue = 0;
};
