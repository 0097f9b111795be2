#pragma once
#include <cstdint>

#include "engine/CSprite.h"

enum ButtonState : int32_t {
  BUTTON_STATE_NORMAL = 0,
  BUTTON_STATE_PRESSED = 1,
  BUTTON_STATE_HOVER = 2,
  BUTTON_STATE_DISABLED = 3,
};

// What a button latched for its owner to take once.
enum ButtonEvent : int32_t {
  BUTTON_EVENT_NONE = 0,
  BUTTON_EVENT_CLICKED = 1,
  BUTTON_EVENT_ENTERED = 3,
  BUTTON_EVENT_LEFT = 4,
};

// The drawable half of a push button: four states, one frame per state and
// the latch its owner takes. Reading the pointer into a state needs the game's
// event codes and is left to the button of the adventure layer; an engine
// drawable such as the message box holds its buttons through this class.
class CButtonSprite : public CSprite {
 public:
  CButtonSprite();
  ~CButtonSprite() override;

  int32_t Update() override;
  int32_t Draw(CQelDraw* draw) override;

  void SetFrames(int32_t normal, int32_t hover, int32_t pressed, int32_t disabled) {
    if (normal != normalFrame || hover != hoverFrame || pressed != pressedFrame || disabled != disabledFrame)
      changed = 1;
    normalFrame = normal;
    hoverFrame = hover;
    pressedFrame = pressed;
    disabledFrame = disabled;
  }
  void SetState(int32_t newState) {
    if (newState != state) changed = 1;
    state = newState;
  }
  int32_t GetState() const { return state; }
  void SetToggle(int32_t on) { toggle = on; }
  void EnableInput(int32_t on) { inputEnabled = on; }
  void SetEvent(int32_t e) { event = e; }
  int32_t TakeEvent() {
    int32_t e = event;
    event = BUTTON_EVENT_NONE;
    return e;
  }
  // The frame that shows a state.
  int32_t FrameOfState(int32_t s) const {
    switch (s) {
      case BUTTON_STATE_PRESSED: return pressedFrame;
      case BUTTON_STATE_HOVER: return hoverFrame;
      case BUTTON_STATE_DISABLED: return disabledFrame;
      default: return normalFrame;
    }
  }

  int32_t normalFrame = 1;
  int32_t pressedFrame = 3;
  int32_t hoverFrame = 2;
  int32_t disabledFrame = 4;
  int32_t state = BUTTON_STATE_NORMAL;
  int32_t toggle = 0;
  int32_t inputEnabled = 1;
  int32_t event = BUTTON_EVENT_NONE;
};
