// Seeds for fuzz_sprite_frames: a regular strip in each mode, a mirrored and
// scaled sheet, and records that reach past the sheet.
#include "FuzzSeeds.h"
#include "tests/fixtures/DataFiles.h"

namespace {

fuzzseeds::Seed Head(uint8_t w, uint8_t h, uint8_t flags, uint8_t scale, uint8_t frame, uint8_t mode, uint8_t dirs,
                     std::vector<uint8_t> list) {
  fuzzseeds::Seed s;
  for (uint8_t b : {w, h, flags, scale, uint8_t{3}, uint8_t{0}, uint8_t{2}, uint8_t{0}, frame, mode, dirs}) s.push_back(b);
  s.push_back(static_cast<uint8_t>(list.size()));
  for (uint8_t b : list) s.push_back(b);
  return s;
}

void Records(fuzzseeds::Seed& s, const std::vector<fixtures::HotFrame>& frames) {
  const fixtures::Bytes hot = fixtures::Hot(frames);
  s.insert(s.end(), hot.begin() + 16, hot.end());  // the records without the file header
}

}  // namespace

BROKEL_FUZZ_SEEDS(fuzz_sprite_frames) {
  std::vector<fuzzseeds::Seed> seeds;
  std::vector<fixtures::HotFrame> strip;
  for (int i = 0; i < 4; ++i) strip.push_back({i * 8, 0, i * 8 + 8, 8, 1, -2, 0});
  for (uint8_t mode = 0; mode < 5; ++mode) {
    fuzzseeds::Seed s = Head(31, 7, 4, 50, 1, mode, 0x41, {1, 3, 2});
    Records(s, strip);
    seeds.push_back(s);
  }
  fuzzseeds::Seed mirrored = Head(31, 7, 0x1F, 75, 2, 1, 0x0B, {});
  Records(mirrored, strip);
  seeds.push_back(mirrored);
  fuzzseeds::Seed wild = Head(15, 15, 0x07, 255, 9, 2, 0xFF, {0x80, 0x7F, 0});
  Records(wild, {{-100000, -5, 2000000000, 40, -2147483647, 2147483647, 0}, {20, 20, 10, 10, 0, 0, 0}});
  seeds.push_back(wild);
  return seeds;
}
