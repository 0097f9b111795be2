/*
 * Turns raw input into window messages and posts them to the main window. Buttons are the only
 * input with state here: the last press, for pairing double clicks, and the set of held buttons,
 * both under one mutex. The other functions translate their arguments and post at once.
 */
#include "platform/Input.h"

#include <cstdlib>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace plat {

namespace {
std::mutex g_mutex;
bool g_haveLastDown = false;
MouseButton g_lastButton = MouseButton::Left;
int64_t g_lastDownNs = 0;
int g_lastX = 0, g_lastY = 0;
uintptr_t g_held = 0;
}  // namespace

uint32_t DoubleClickTimeMs() { return kDoubleClickTimeMs; }

void InjectButton(MouseButton button, bool down, int x, int y) {
  WindowId target = MainWindow();
  if (!target) return;
  const bool left = button == MouseButton::Left;
  const uintptr_t bit = left ? kKeyStateLButton : kKeyStateRButton;
  uint32_t message;
  uintptr_t state;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (down) {
      int64_t now = NowNs();
      // The limits are inclusive, and the distance is tested on each axis by itself. Quick presses
      // at 0, 300 and 600 ms in one spot give down, double-click, down, as the second clears the
      // history.
      bool dbl = (WindowClassFlags(target) & kClassDoubleClicks) && g_haveLastDown && g_lastButton == button &&
                 now - g_lastDownNs <= static_cast<int64_t>(DoubleClickTimeMs()) * kNsPerMs &&
                 std::abs(x - g_lastX) <= kDoubleClickSlop && std::abs(y - g_lastY) <= kDoubleClickSlop;
      if (dbl) {
        // A third press starts a new pair.
        g_haveLastDown = false;
        message = left ? kMsgLButtonDblClk : kMsgRButtonDblClk;
      } else {
        g_haveLastDown = true;
        g_lastButton = button;
        g_lastDownNs = now;
        g_lastX = x;
        g_lastY = y;
        message = left ? kMsgLButtonDown : kMsgRButtonDown;
      }
      g_held |= bit;
    } else {
      g_held &= ~bit;
      message = left ? kMsgLButtonUp : kMsgRButtonUp;
    }
    // Taken after the update, so a press reports its own button as held and a release does not.
    state = g_held;
  }
  PostMessage(target, message, state, PackPoint(x, y));
}

void InjectKey(uint32_t key, uint32_t mods) {
  PostMessage(MainWindow(), (mods & kModAlt) ? kMsgSysKeyDown : kMsgKeyDown, key, static_cast<intptr_t>(mods));
}

void InjectChar(uint32_t ch) { PostMessage(MainWindow(), kMsgChar, ch, 0); }

void InjectFocus(bool active, bool minimized) {
  // The focus state is updated before the messages are posted, so a handler that reads it finds
  // the new value.
  SetMainWindowFocus(active, minimized);
  WindowId w = MainWindow();
  PostMessage(w, kMsgActivateApp, active ? 1 : 0, 0);
  uintptr_t state = active ? kActive : kInactive;
  if (minimized) state |= 1u << 16;
  PostMessage(w, kMsgActivate, state, 0);
}

void InjectClose() { PostMessage(MainWindow(), kMsgSysCommand, kSysClose, 0); }

void ResetInputInjection() {
  std::lock_guard<std::mutex> g(g_mutex);
  g_haveLastDown = false;
  g_held = 0;
}

}  // namespace plat
