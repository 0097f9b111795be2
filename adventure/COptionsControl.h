#pragma once
#include "adventure/CHudButton.h"

// The options button of the game screen.
class COptionsControl : public CHudButton {
 public:
  COptionsControl() : CHudButton(KIND_OPTIONS_CONTROL) {}
};
