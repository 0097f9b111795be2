#pragma once
#include <cstdint>

// Screen fades run by the display layer's presentation.
enum TransitionMode : int32_t {
  TRANSITION_NONE = 0,
  TRANSITION_FADE_IN = 1,
  TRANSITION_FADE_OUT = 2,
  TRANSITION_FADE_IN_NOW = 3,
  TRANSITION_FADE_OUT_NOW = 4,
  TRANSITION_HOLD = 5,
};
