/*
 * Buffers pushed sound between its producer and the mixer. Push converts to the output rate, then
 * to the output channels, and appends to a bounded queue from which MixInto removes what it has
 * added up. The resampler lives on between pushes, so consecutive blocks join without a seam.
 */
#include "platform/sound/StreamInput.h"

#include <algorithm>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace plat {

StreamInput::StreamInput(int outRate, int outChannels, size_t maxQueuedFrames)
    : outRate_(outRate), outChannels_(outChannels), maxQueuedSamples_(maxQueuedFrames * outChannels) {}

size_t StreamInput::Push(const int16_t* samples, size_t frames, int rate, int channels) {
  if (!samples || frames == 0 || rate <= 0 || (channels != 1 && channels != 2)) return 0;
  if (!resampler_ || rate != inRate_ || channels != inChannels_) {
    // Samples already queued stay valid, being in the output format; only the converter is
    // replaced.
    resampler_ = std::make_unique<Resampler>();
    if (!resampler_->Configure(rate, AV_SAMPLE_FMT_S16, channels, outRate_)) {
      resampler_.reset();
      return 0;
    }
    inRate_ = rate;
    inChannels_ = channels;
  }
  std::vector<int16_t> converted;
  const auto* plane = reinterpret_cast<const uint8_t*>(samples);
  size_t accepted = 0;
  // swr takes an int count; feed large pushes in pieces.
  while (accepted < frames) {
    size_t n = std::min<size_t>(frames - accepted, 1 << 16);
    const uint8_t* p = plane + accepted * channels * sizeof(int16_t);
    if (!resampler_->Convert(&p, static_cast<int>(n), converted)) break;
    accepted += n;
  }
  std::vector<int16_t> out = AdaptChannels(std::move(converted), channels, outChannels_);
  size_t room = maxQueuedSamples_ > queue_.size() ? maxQueuedSamples_ - queue_.size() : 0;
  size_t take = std::min(room, out.size());
  // Keeps the queue at whole frames, or left and right would swap from here on.
  take -= take % static_cast<size_t>(outChannels_);
  queue_.insert(queue_.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(take));
  // If 1000 input frames became 4000 samples and 1000 of them fit, 1000 * 1000 / 4000 = 250 frames
  // are reported.
  if (take < out.size()) {
    // Dropped output: count the input frames that made it in proportion.
    accepted = out.empty() ? 0 : accepted * take / out.size();
  }
  return accepted;
}

void StreamInput::Flush() {
  queue_.clear();
  resampler_.reset();
  inRate_ = inChannels_ = 0;
}

void StreamInput::MixInto(int32_t* acc, size_t frames) {
  // A pause leaves the queue untouched, so sound resumes where it stopped.
  if (paused_ || queue_.empty()) return;
  size_t n = std::min(frames * outChannels_, queue_.size());
  // Volume 127 leaves a sample unchanged; 1000 at volume 64 adds 503. No clipping happens here.
  for (size_t i = 0; i < n; ++i) acc[i] += queue_[i] * volume_ / 127;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace plat
