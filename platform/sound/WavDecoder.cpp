/*
 * Reads a RIFF/WAVE file in memory into 16-bit samples of the wanted layout. ParseWav checks the
 * header and locates the sample data, and DecodeWav relies on those checks when it widens the
 * samples, resamples them and finally maps the channels.
 */
#include "platform/sound/WavDecoder.h"

#include <cstring>

#include "platform/sound/Resampler.h"

namespace plat {

namespace {
// The top byte is made unsigned before the shift, so a value of 128 or more does not run into the
// sign bit of int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;
}  // namespace

// Writes to info only on success.
bool ParseWav(std::span<const uint8_t> bytes, WavInfo* info) {
  const uint64_t size = bytes.size();
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  bool haveFormat = false;
  bool haveData = false;
  WavInfo w;
  uint64_t pos = 12;
  while (pos + 8 <= size && !(haveFormat && haveData)) {
    const uint8_t* head = bytes.data() + pos;
    uint64_t chunkSize = U32(head + 4);
    uint64_t body = pos + 8;
    uint64_t avail = size - body;
    if (std::memcmp(head, "fmt ", 4) == 0 && !haveFormat) {
      // The fields read below reach up to byte 16 of the chunk, so a shorter or truncated one is
      // refused.
      if (chunkSize < 16 || chunkSize > avail) return false;
      const uint8_t* f = bytes.data() + body;
      w.formatTag = U16(f);
      w.channels = U16(f + 2);
      w.rate = U32(f + 4);
      w.bits = U16(f + 14);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
      w.dataOffset = body;
      w.dataSize = chunkSize < avail ? chunkSize : avail;
      haveData = true;
    }
    // An odd chunk is followed by a pad byte: a body at 20 with size 5 puts the next header at 26.
    pos = body + chunkSize + (chunkSize & 1);
  }
  if (!haveFormat || !haveData) return false;
  if (w.formatTag != 1) return false;
  if (w.channels != 1 && w.channels != 2) return false;
  if (w.bits != 8 && w.bits != 16) return false;
  if (w.rate < kMinRate || w.rate > kMaxRate) return false;
  const uint64_t frameBytes = static_cast<uint64_t>(w.bits / 8) * w.channels;
  // Drops a partial last frame: 10 bytes of 16-bit stereo become 8.
  w.dataSize -= w.dataSize % frameBytes;
  *info = w;
  return true;
}

std::shared_ptr<Pcm> DecodeWav(std::span<const uint8_t> bytes, const AudioFormat& target) {
  WavInfo w;
  if (!target.Valid() || !ParseWav(bytes, &w)) return nullptr;
  const uint8_t* src = bytes.data() + w.dataOffset;
  const size_t count = static_cast<size_t>(w.dataSize / (w.bits / 8));
  std::vector<int16_t> samples(count);
  if (w.bits == 8) {
    // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((src[i] - 128) * 256);
  } else {
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(U16(src + 2 * i));
  }
  auto pcm = std::make_shared<Pcm>();
  pcm->rate = target.rate;
  pcm->channels = target.channels;
  std::vector<int16_t> resampled;
  if (!Resampler::ConvertS16(samples, w.channels, static_cast<int>(w.rate), target.rate, resampled)) return nullptr;
  pcm->samples = AdaptChannels(std::move(resampled), w.channels, target.channels);
  return pcm;
}

}  // namespace plat
