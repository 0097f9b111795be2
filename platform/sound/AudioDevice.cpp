/*
 * Picks which audio output to build. An installed factory wins over everything; otherwise the
 * lower-cased BROKEL_AUDIO value decides, and when that is empty the backend's name does. The
 * caller owns the returned device, which this code does not open.
 */
#include "platform/sound/AudioDevice.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/Backend.h"
#include "platform/Env.h"
#include "platform/headless/VirtualAudioDevice.h"
#include "platform/sdl/SdlAudioDevice.h"

namespace plat {

namespace {
std::mutex g_factoryMutex;
std::function<std::unique_ptr<AudioDevice>()> g_factory;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool HeadlessBackend() { return std::string(GetBackend().Name()) == "headless"; }
}  // namespace

void SetAudioDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> factory) {
  std::lock_guard<std::mutex> g(g_factoryMutex);
  g_factory = std::move(factory);
}

std::unique_ptr<AudioDevice> CreateAudioDevice() {
  {
    std::lock_guard<std::mutex> g(g_factoryMutex);
    // The factory runs with the non-recursive mutex held, so it must not call
    // SetAudioDeviceFactory or CreateAudioDevice itself.
    if (g_factory) return g_factory();
  }
  std::string choice = Lower(GetEnv("BROKEL_AUDIO").value_or(""));
  if (choice.empty()) choice = HeadlessBackend() ? "virtual" : "sdl";
  if (choice == "none") return nullptr;
  if (choice == "virtual") return std::make_unique<VirtualAudioDevice>();
  if (choice == "file") return std::make_unique<VirtualAudioDevice>(GetEnv("BROKEL_AUDIO_FILE").value_or("brokel-audio.wav"));
  if (choice == "sdl") return std::make_unique<SdlAudioDevice>();
  // An unrecognised value ends like "none", with no device.
  return nullptr;
}

}  // namespace plat
