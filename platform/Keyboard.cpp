#include "platform/Keyboard.h"

#include <SDL.h>

#include <atomic>

namespace plat {

namespace {
// -1: no override; 0/1: the state a test set.
std::atomic<int> override_{-1};
}  // namespace

bool CapsLockOn() {
  const int forced = override_.load();
  if (forced >= 0) return forced == 1;
  // Without the window system (headless runs) there is no lock state.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  return (SDL_GetModState() & KMOD_CAPS) != 0;
}

void SetCapsLockOverride(bool on) { override_.store(on ? 1 : 0); }
void ClearCapsLockOverride() { override_.store(-1); }

}  // namespace plat
