#pragma once
#include "adventure/CHudButton.h"

// The map button of the game screen.
class CMapControl : public CHudButton {
 public:
  CMapControl() : CHudButton(KIND_MAP_CONTROL) {}
};
