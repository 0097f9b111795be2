#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/sound/Resampler.h"

namespace plat {

// The external input of the mixer (film sound): PCM pushed by a decoder at its
// own rate and channel count, converted to the output format and queued until
// the mixer drains it. Not locked itself; the mixer serialises the calls.
class StreamInput {
 public:
  StreamInput(int outRate, int outChannels, size_t maxQueuedFrames);

  // Returns the frames accepted; what does not fit the queue is dropped.
  size_t Push(const int16_t* samples, size_t frames, int rate, int channels);
  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  void Flush();
  int64_t QueuedFrames() const { return static_cast<int64_t>(queue_.size()) / outChannels_; }
  void SetVolume(int volume) { volume_ = volume; }
  // Adds up to `frames` queued frames, scaled by the volume, into acc.
  void MixInto(int32_t* acc, size_t frames);

 private:
  int outRate_;
  int outChannels_;
  size_t maxQueuedSamples_;
  int inRate_ = 0;
  int inChannels_ = 0;
  std::unique_ptr<Resampler> resampler_;
  std::deque<int16_t> queue_;
  bool paused_ = false;
  int volume_ = 127;
};

}  // namespace plat
