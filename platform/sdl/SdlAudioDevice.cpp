#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include "platform/sound/Beep.h"

namespace plat {

namespace {
// About 23 ms at 44100 Hz: short enough for lip-sync and fades, long enough
// not to starve.
constexpr Uint16 kCallbackFrames = 1024;
}  // namespace

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
  auto* d = static_cast<SdlAudioDevice*>(self);
  const int fb = d->format_.FrameBytes();
  d->mixer_->Mix(stream, static_cast<size_t>(len / fb));
}

bool SdlAudioDevice::Open(const AudioFormat& format, int /*preference: SDL picks its own path*/) {
  Close();
  if (!format.Valid()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  format_ = format;
  mixer_ = std::make_unique<Mixer>(format);
  SDL_AudioSpec want{};
  want.freq = format.rate;
  want.format = format.bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = static_cast<Uint8>(format.channels);
  want.samples = kCallbackFrames;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    mixer_.reset();
    format_ = {};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  description_ = std::string("SDL ") + (driver ? driver : "audio");
  SetBeepMixer(mixer_.get());
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_ == 0) return;
  ClearBeepMixer(mixer_.get());
  // Returns once the callback has finished for good.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_.reset();
  format_ = {};
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat
