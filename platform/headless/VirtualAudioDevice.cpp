/*
 * Builds a mixer on Open and lets plat's clock pull sound from it, passing the bytes to a WAV
 * writer if a path was given and dropping them otherwise; the same mixer serves beeps until Close.
 */
#include "platform/headless/VirtualAudioDevice.h"

#include "platform/sound/Beep.h"

namespace plat {

bool VirtualAudioDevice::Open(const AudioFormat& format, int preference) {
  Close();
  if (!format.Valid()) return false;
  if (policy_.accept && !policy_.accept(format, preference)) return false;
  if (!capturePath_.empty() && !writer_.Open(capturePath_, format)) return false;
  format_ = format;
  preference_ = preference;
  mixer_ = std::make_unique<Mixer>(format);
  if (writer_.IsOpen()) {
    mixer_->DriveByClock([this](const uint8_t* bytes, size_t count) { writer_.Write(bytes, count); });
  } else {
    mixer_->DriveByClock([](const uint8_t*, size_t) {});
  }
  SetBeepMixer(mixer_.get());
  return true;
}

void VirtualAudioDevice::Close() {
  if (!mixer_) return;
  ClearBeepMixer(mixer_.get());
  // The sink set in Open writes to writer_, so driving ends before the file is closed.
  mixer_->StopDriving();
  writer_.Close();
  mixer_.reset();
  format_ = {};
}

std::string VirtualAudioDevice::Description() const {
  if (policy_.describe) return policy_.describe(preference_);
  return "Virtual output";
}

}  // namespace plat
