#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/AudioDevice.h"

namespace plat {

// The real output: an SDL2 audio device whose callback renders the mixer.
// Opened with the exact format asked for; SDL converts if the hardware wants
// another. Uses the audio subsystem alone, independent of any window.
class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override { Close(); }

  bool Open(const AudioFormat& format, int preference) override;
  void Close() override;
  bool IsOpen() const override { return device_ != 0; }
  AudioFormat Format() const override { return format_; }
  std::string Description() const override { return description_; }
  Mixer* GetMixer() override { return mixer_.get(); }

 private:
  static void Callback(void* self, uint8_t* stream, int len);
  uint32_t device_ = 0;
  AudioFormat format_;
  std::string description_;
  std::unique_ptr<Mixer> mixer_;
};

}  // namespace plat
