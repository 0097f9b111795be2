#include "platform/sound/Beep.h"

#include <atomic>
#include <mutex>

#include "platform/sound/Mixer.h"

namespace plat {

namespace {
std::mutex g_beepMutex;
Mixer* g_beepMixer = nullptr;
std::atomic<uint64_t> g_beeps{0};
}  // namespace

void Beep() {
  g_beeps.fetch_add(1, std::memory_order_relaxed);
  // Held while beeping, so a closing device waits for us before its mixer goes.
  std::lock_guard<std::mutex> g(g_beepMutex);
  if (g_beepMixer) g_beepMixer->Beep();
}

uint64_t BeepCount() { return g_beeps.load(std::memory_order_relaxed); }

void SetBeepMixer(Mixer* mixer) {
  std::lock_guard<std::mutex> g(g_beepMutex);
  g_beepMixer = mixer;
}

void ClearBeepMixer(Mixer* mixer) {
  std::lock_guard<std::mutex> g(g_beepMutex);
  if (g_beepMixer == mixer) g_beepMixer = nullptr;
}

}  // namespace plat
