#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/sound/AudioDevice.h"
#include "platform/sound/WavFileWriter.h"

namespace plat {

// The output of headless runs: no hardware, the mix is rendered as plat's
// clock moves (lazily, whenever the mixer is used), so when a sound ends is
// exact and the same on every run. With a path the mix is also written as a
// WAV file, completed when the device closes.
class VirtualAudioDevice final : public AudioDevice {
 public:
  // Decides whether an open succeeds and what the output calls itself; lets
  // tests script the sound layer's retries. The default accepts any valid
  // format and describes itself as "Virtual output".
  struct Policy {
    std::function<bool(const AudioFormat&, int preference)> accept;
    std::function<std::string(int preference)> describe;
  };

  VirtualAudioDevice() = default;
  explicit VirtualAudioDevice(std::string capturePath) : capturePath_(std::move(capturePath)) {}
  ~VirtualAudioDevice() override { Close(); }

  void SetPolicy(Policy policy) { policy_ = std::move(policy); }

  bool Open(const AudioFormat& format, int preference) override;
  void Close() override;
  bool IsOpen() const override { return mixer_ != nullptr; }
  AudioFormat Format() const override { return format_; }
  std::string Description() const override;
  Mixer* GetMixer() override { return mixer_.get(); }

 private:
  std::string capturePath_;
  Policy policy_;
  AudioFormat format_;
  int preference_ = 0;
  std::unique_ptr<Mixer> mixer_;
  WavFileWriter writer_;
};

}  // namespace plat
