#pragma once
// The front-end's pictures, painted by code so that nothing but the
// programs is needed on the disc.
#include "platform/Surface16.h"

namespace frontend {

constexpr int kFlagWidth = 50, kFlagHeight = 31;
constexpr int kLandscapeWidth = 289, kLandscapeHeight = 116;

// 16-bit 5-6-5 from 8-bit channels.
constexpr uint16_t Rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The Nordic crosses' colours.
constexpr uint16_t kFinnishWhite = Rgb565(255, 255, 255);
constexpr uint16_t kFinnishBlue = Rgb565(0, 53, 128);
constexpr uint16_t kSwedishBlue = Rgb565(0, 106, 167);
constexpr uint16_t kSwedishYellow = Rgb565(254, 204, 0);

// The cross's bars of a flag of the size above: [x0, x1) and [y0, y1).
struct CrossBars {
  int x0, x1, y0, y1;
};
CrossBars FinnishCross();
CrossBars SwedishCross();

bool PaintFinnishFlag(plat::Surface16& out);
bool PaintSwedishFlag(plat::Surface16& out);
// A landscape of meadows and hills under a morning sky.
bool PaintLandscape(plat::Surface16& out);

}  // namespace frontend
