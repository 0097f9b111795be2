#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/AudioFormat.h"
#include "platform/sound/Mixer.h"

namespace plat {

// One digital output. Open takes the wanted PCM layout and a preference:
// 0 for the first-choice path of the output, 1 for the fallback path (the
// sound layer retries with 1 when the first path reports itself emulated).
// An open device owns the mixer that feeds it.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual bool Open(const AudioFormat& format, int preference) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual AudioFormat Format() const = 0;
  virtual std::string Description() const = 0;
  // Null while closed.
  virtual Mixer* GetMixer() = 0;
};

// The output chosen by BROKEL_AUDIO: "none" (no device: the game runs
// silent), "virtual" (mixed on plat's clock, heard by nobody), "file" (as
// virtual, and the mix is written as a WAV file to BROKEL_AUDIO_FILE) or
// "sdl". Unset: virtual under the headless backend, else sdl. Null for none.
std::unique_ptr<AudioDevice> CreateAudioDevice();

// Test hook: replaces the choice above (an empty function restores it).
void SetAudioDeviceFactory(std::function<std::unique_ptr<AudioDevice>()> factory);

}  // namespace plat
