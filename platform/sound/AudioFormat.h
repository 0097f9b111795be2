#pragma once
#include <cstdint>

namespace plat {

// The PCM layout of an output device: interleaved frames of `channels`
// samples, each `bits` wide (8 unsigned or 16 signed).
struct AudioFormat {
  int rate = 0;
  int bits = 0;
  int channels = 0;

  int FrameBytes() const { return bits / 8 * channels; }
  bool Valid() const { return rate > 0 && (bits == 8 || bits == 16) && (channels == 1 || channels == 2); }
  bool operator==(const AudioFormat&) const = default;
};

}  // namespace plat
