#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct SwrContext;

namespace plat {

// Rate and sample-format conversion to signed 16-bit interleaved samples,
// keeping the channel count (channel mapping is done by AdaptChannels, so a
// mono sound keeps its level on both sides). Stateful: a stream converted in
// pieces gives the same samples as converted whole.
class Resampler {
 public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // avSampleFormat is an FFmpeg sample format value (AV_SAMPLE_FMT_*).
  bool Configure(int inRate, int avSampleFormat, int channels, int outRate);
  bool Configured() const { return swr_ != nullptr || passThrough_; }
  // planes: one pointer for interleaved formats, one per channel for planar.
  bool Convert(const uint8_t* const* planes, int frames, std::vector<int16_t>& out);
  // Drains what the filter still holds at the end of the stream.
  bool Flush(std::vector<int16_t>& out);

  // Converts the whole of an interleaved signed 16-bit buffer.
  static bool ConvertS16(const std::vector<int16_t>& in, int channels, int inRate, int outRate,
                         std::vector<int16_t>& out);

 private:
  SwrContext* swr_ = nullptr;
  bool passThrough_ = false;
  int channels_ = 0;
  int inRate_ = 0;
  int outRate_ = 0;
};

// Maps interleaved 16-bit frames from one channel count to another (1 or 2):
// mono is copied to both sides, stereo is averaged.
std::vector<int16_t> AdaptChannels(std::vector<int16_t> in, int inChannels, int outChannels);

}  // namespace plat
