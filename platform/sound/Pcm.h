#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Decoded sound: signed 16-bit interleaved samples at the rate and channel
// count of the output it was decoded for. Voices share it read-only, so the
// sound it came from may be released while it still plays.
struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;

  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
  int FrameBytes() const { return 2 * channels; }
};

}  // namespace plat
