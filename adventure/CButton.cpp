/*
 * Turns each event code into a button state and a latched event, with a separate path for a
 * pointer outside the button. A toggle button ignores hover and button-down and flips between
 * pressed and normal on a click.
 */
#include "adventure/CButton.h"

#include "adventure/GameEventCode.h"

CButton::CButton() = default;

CButton::~CButton() = default;

int32_t CButton::OnInput(int32_t code, int32_t px, int32_t py) {
  if (state == BUTTON_STATE_DISABLED || !inputEnabled) return 1;
  if (!HitTest(px, py, 1)) {
    // Leaving while pressed only resets: "left" is reported from hover alone.
    if (!toggle) {
      if (state == BUTTON_STATE_HOVER) event = BUTTON_EVENT_LEFT;
      state = BUTTON_STATE_NORMAL;
    }
    return 1;
  }
  if (IsHoverEvent(code)) {
    if (!toggle) {
      if (state != BUTTON_STATE_HOVER) event = BUTTON_EVENT_ENTERED;
      state = BUTTON_STATE_HOVER;
    }
  } else if (IsLeftDownEvent(code)) {
    if (!toggle) state = BUTTON_STATE_PRESSED;
  } else if (IsLeftClickEvent(code) || IsLeftDoubleEvent(code)) {
    if (toggle) {
      state = state == BUTTON_STATE_PRESSED ? BUTTON_STATE_NORMAL : BUTTON_STATE_PRESSED;
      event = BUTTON_EVENT_CLICKED;
    } else {
      // Only a button still in the pressed state reports a click; leaving it resets that state, so
      // a press dragged off is dropped.
      if (state == BUTTON_STATE_PRESSED) event = BUTTON_EVENT_CLICKED;
      state = BUTTON_STATE_HOVER;
    }
  }
  return 1;
}
