#pragma once
// The keyboard's lock state, as the name entry of the options page reads it.

namespace plat {

// True while Caps Lock is on: the real window system's state, or what a
// test set.
bool CapsLockOn();
// Test hook: overrides the state (until cleared with ClearCapsLockOverride).
void SetCapsLockOverride(bool on);
void ClearCapsLockOverride();

}  // namespace plat
