#pragma once
#include <cstdint>

#include "platform/Event.h"
#include "platform/MotionSource.h"
#include "platform/Window.h"

// The process-wide mouse button word. Left button in bits 0-4, right button
// the same bits shifted by 8. Everything but the two down bits is one-shot:
// CQelInput::GetButtonState clears it.
enum MouseButtonFlags : uint32_t {
  MOUSE_LEFT_DOWN = 0x0001,
  MOUSE_LEFT_CLICK = 0x0002,
  MOUSE_LEFT_CONFIRMED = 0x0004,
  MOUSE_LEFT_DOUBLE = 0x0008,
  MOUSE_LEFT_RELEASED = 0x0010,
  MOUSE_RIGHT_DOWN = 0x0100,
  MOUSE_RIGHT_CLICK = 0x0200,
  MOUSE_RIGHT_CONFIRMED = 0x0400,
  MOUSE_RIGHT_DOUBLE = 0x0800,
  MOUSE_RIGHT_RELEASED = 0x1000,
};

// The mouse layer: the game's own pointer, moved by relative motion from the
// system mouse scaled by the mouse speed and clamped to the display, and the
// button word kept from the window's button messages.
class CQelInput {
 public:
  static constexpr uint32_t kOneShotMask = 0xFFFFE1E1u;

  CQelInput() = default;
  CQelInput(const CQelInput&) = delete;
  CQelInput& operator=(const CQelInput&) = delete;
  virtual ~CQelInput();

  int32_t Init(void* instance, plat::WindowId window, int32_t mouse, int32_t keyboard, int32_t exclusive);
  int32_t Shutdown();
  void SetAcquire(int32_t on);
  int32_t ApplyAcquire();
  int32_t SetExclusive(int32_t on);
  void SetBounds(int32_t w, int32_t h, int32_t full);
  void GetEventHandles(plat::AutoResetEvent** mouseEvent, plat::AutoResetEvent** other);
  int32_t ReadMouse();
  void SetMouseSpeed(int32_t setting);
  int32_t GetMouseSpeed() const;
  int32_t* GetMousePosition(int32_t out[2]) const;
  void SetMousePosition(int32_t px, int32_t py);

  int32_t OnLeftDown();
  int32_t OnLeftUp();
  int32_t OnLeftDoubleClick();
  int32_t OnRightDown();
  int32_t OnRightUp();
  int32_t OnRightDoubleClick();
  uint32_t GetButtonState();
  void FlushInput();

  // The button word without taking it (tests and diagnostics).
  static uint32_t PeekButtonState();

  plat::MotionSource* mouseDevice = nullptr;
  plat::AutoResetEvent* mouseEvent = nullptr;
  int32_t x = 0, y = 0;
  int32_t remainderX = 0, remainderY = 0;
  plat::WindowId window = 0;
  float motionFactor = 0.0f;
  int32_t acquire = 0;
  int32_t width = 0, height = 0;
  int32_t fullScreen = 0;
  int32_t flushPending = 0;
  uint32_t doubleClickTime = 0;

 private:
  int32_t CreateMouseDevice(int32_t exclusive);
  void Move(int32_t dx, int32_t dy);
  static int32_t ButtonUp(int shift);
  static void TimerProc(uint32_t timerId);
};
