// Film decoding from an archive part: any bytes, at an offset inside a larger
// file and bounded by a part size, are opened, decoded for a few frames and
// copied into a small target at awkward places. Nothing may read outside the
// part or write outside the target.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/File.h"
#include "platform/sound/Mixer.h"
#include "platform/video/Film.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: the part starts this far into the file; the last part of
  // the input trails it, outside the part.
  const uint64_t offset = data[0];
  const uint64_t trailing = data[1] % 64;
  if (size - 2 < trailing) return 0;
  const uint64_t part = size - 2 - trailing;
  std::vector<uint8_t> bytes(offset + size - 2, 0xEE);
  std::copy(data + 2, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  plat::MemoryFile file(std::move(bytes));
  plat::Mixer mixer(plat::AudioFormat{22050, 16, 2});
  auto film = plat::Film::Open(file, offset, part, &mixer);
  if (!film) return 0;
  constexpr int kW = 40, kH = 30, kPitch = 48;
  std::vector<uint16_t> target(kPitch * (kH + 1), 0x5555);
  const int places[3][2] = {{0, 0}, {-7, 5}, {30, 25}};
  for (int n = 0; n < 8 && film->DecodeFrame(); ++n) {
    const int* at = places[n % 3];
    film->CopyTo(target.data(), kPitch * 2, kW, kH, at[0], at[1], n & 1);
    film->NextFrame();
  }
  for (int x = 0; x < kPitch; ++x)
    if (target[kH * kPitch + x] != 0x5555) std::abort();
  for (int y = 0; y < kH; ++y)
    for (int x = kW; x < kPitch; ++x)
      if (target[y * kPitch + x] != 0x5555) std::abort();
  return 0;
}
