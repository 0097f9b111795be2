#pragma once
#include "adventure/CHudButton.h"

// The back button of the game screen.
class CBackControl : public CHudButton {
 public:
  CBackControl() : CHudButton(KIND_BACK_CONTROL) {}
};
