#pragma once
// The one formula that turns a 16-bit screen pixel into 8-bit channels, used by
// the window and by the headless capture so both show the same colours: each
// field is widened by repeating its top bits.
#include <cstdint>
#include <vector>

namespace plat {

struct Rgb8 {
  uint8_t r, g, b;
};

inline Rgb8 Expand16(uint16_t px, bool is565) {
  const uint32_t r5 = is565 ? (px >> 11) & 31u : (px >> 10) & 31u;
  const uint32_t b5 = px & 31u;
  uint32_t g8;
  if (is565) {
    const uint32_t g6 = (px >> 5) & 63u;
    g8 = (g6 << 2) | (g6 >> 4);
  } else {
    const uint32_t g5 = (px >> 5) & 31u;
    g8 = (g5 << 3) | (g5 >> 2);
  }
  return Rgb8{static_cast<uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<uint8_t>(g8),
              static_cast<uint8_t>((b5 << 3) | (b5 >> 2))};
}

// Rows of red, green, blue bytes, top row first.
std::vector<uint8_t> ExpandFrame(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                                 bool is565);

}  // namespace plat
