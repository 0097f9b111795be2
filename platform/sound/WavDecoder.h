#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound/AudioFormat.h"
#include "platform/sound/Pcm.h"

namespace plat {

// What the chunk walk found in a RIFF/WAVE file. dataOffset/dataSize lie
// within the bytes given and hold whole frames.
struct WavInfo {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

// Walks the chunks of a RIFF/WAVE file (any order, odd sizes padded) and
// accepts only PCM of 8 bits unsigned or 16 bits signed, mono or stereo, at a
// rate from 1000 to 384000 Hz. A data chunk that claims more than the bytes
// present is cut to what is there.
bool ParseWav(std::span<const uint8_t> bytes, WavInfo* info);

// Decodes a WAV file to the rate and channel count of `target`; null when the
// file is refused.
std::shared_ptr<Pcm> DecodeWav(std::span<const uint8_t> bytes, const AudioFormat& target);

}  // namespace plat
