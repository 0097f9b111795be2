#pragma once
// What the backends hand to the core: button presses (with the double-click
// detection both backends share), keys, typed characters, focus changes and
// the window's close button, each turned into the messages the game expects
// and posted to the main window.
#include <cstdint>

namespace plat {

// Key codes: letters 'A'..'Z' and digits '0'..'9' as themselves (the letter
// on the key, whatever the layout), and these.
enum Key : uint32_t {
  kKeyBackspace = 0x08,
  kKeyReturn = 0x0D,
  kKeyEscape = 0x1B,
  kKeySpace = 0x20,
  kKeyF1 = 0x70,
  kKeyF5 = 0x74,
  kKeyF6 = 0x75,
  kKeyF12 = 0x7B,
};

// Modifier bits; a key message carries them in lParam.
constexpr uint32_t kModShift = 1;
constexpr uint32_t kModControl = 2;
constexpr uint32_t kModAlt = 4;

enum class MouseButton { Left, Right };

// A second press of the same button within this time (and a few pixels of
// the first) becomes a double-click message for classes that ask for it.
constexpr uint32_t kDoubleClickTimeMs = 500;
constexpr int kDoubleClickSlop = 4;
uint32_t DoubleClickTimeMs();

void InjectButton(MouseButton button, bool down, int x, int y);
// Key-down (kMsgSysKeyDown when Alt is held); repeats are injected again.
void InjectKey(uint32_t key, uint32_t mods);
void InjectChar(uint32_t ch);
// Focus gained or lost: kMsgActivateApp, then kMsgActivate (high word of
// wParam set when minimised).
void InjectFocus(bool active, bool minimized);
// The window manager's close button: kMsgSysCommand with kSysClose.
void InjectClose();
// Forgets the double-click history (tests).
void ResetInputInjection();

}  // namespace plat
