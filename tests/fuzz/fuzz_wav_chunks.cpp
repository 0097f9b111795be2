// The player's walk through a WAV file's chunks, then the decode of whatever
// it accepted into two output layouts. The first byte picks the output rate
// (so resampling is exercised too); the rest is the file.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/sound/WavDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static const int kRates[] = {11025, 22050, 44100, 8000};
  const int rate = kRates[data[0] & 3];
  // An exact-size copy, so a read past the file is caught.
  std::unique_ptr<uint8_t[]> file(new uint8_t[size - 1 ? size - 1 : 1]);
  if (size > 1) std::memcpy(file.get(), data + 1, size - 1);
  std::span<const uint8_t> bytes(file.get(), size - 1);
  plat::WavInfo info;
  if (!plat::ParseWav(bytes, &info)) return 0;
  if (info.dataOffset + info.dataSize > bytes.size()) __builtin_trap();
  if (info.dataSize % (static_cast<uint64_t>(info.bits / 8) * info.channels) != 0) __builtin_trap();
  // Keep the decode small: a long file at a low rate resamples slowly.
  if (info.dataSize > 200000) return 0;
  for (int channels : {1, 2}) {
    auto pcm = plat::DecodeWav(bytes, plat::AudioFormat{rate, 16, channels});
    if (!pcm) __builtin_trap();  // what the walk accepted must decode
    if (pcm->samples.size() % static_cast<size_t>(channels) != 0) __builtin_trap();
  }
  return 0;
}
