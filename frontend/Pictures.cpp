/*
 * Paints the flags and the landscape into 5-6-5 surfaces by arithmetic alone. A flag goes from its
 * proportions through Cross to pixel edges, which PaintFlag fills. The landscape is coloured pixel
 * by pixel from layered height lines, and then clouds, a tree and a cottage are painted over it.
 * Its random draws come from one generator in sequence, so adding or removing a draw changes
 * everything painted after it. Each painter returns false when its surface cannot be created.
 */
#include "frontend/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace frontend {

namespace {

// Bar positions of a Nordic cross from its proportions (field, bar, field
// across; field, bar, field down), rounded to the flag's pixels.
CrossBars Cross(int left, int bar, int right, int top, int vbar, int bottom) {
  // Rounds each edge, not each width, so errors do not add up. For the Finnish cross, 5 of 18
  // parts across 50 pixels is 13.9, so x0 is 14, and 8 of 18 gives x1 as 22.
  auto at = [](int part, int whole, int size) { return static_cast<int>(std::lround(double(part) * size / whole)); };
  const int across = left + bar + right, down = top + vbar + bottom;
  return {at(left, across, kFlagWidth), at(left + bar, across, kFlagWidth), at(top, down, kFlagHeight),
          at(top + vbar, down, kFlagHeight)};
}

bool PaintFlag(plat::Surface16& out, const CrossBars& c, uint16_t field, uint16_t cross) {
  if (!out.Create(kFlagWidth, kFlagHeight, true)) return false;
  for (int y = 0; y < kFlagHeight; ++y) {
    uint16_t* row = out.Row(y);
    for (int x = 0; x < kFlagWidth; ++x)
      row[x] = (x >= c.x0 && x < c.x1) || (y >= c.y0 && y < c.y1) ? cross : field;
  }
  return true;
}

// A small fixed generator, so the brush strokes are the same every run.
struct Strokes {
  // Must not be zero: the shifts and xors would then yield zero for ever.
  uint32_t state = 0x2545F491u;
  // Gives 0 to range - 1; range must be positive.
  int Next(int range) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % static_cast<uint32_t>(range));
  }
};

// The clamp holds the end colour beyond the gradient: any t above 1 gives b.
int Mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0))); }

}  // namespace

CrossBars FinnishCross() { return Cross(5, 3, 10, 4, 3, 4); }
CrossBars SwedishCross() { return Cross(5, 2, 9, 4, 2, 4); }

bool PaintFinnishFlag(plat::Surface16& out) { return PaintFlag(out, FinnishCross(), kFinnishWhite, kFinnishBlue); }
bool PaintSwedishFlag(plat::Surface16& out) { return PaintFlag(out, SwedishCross(), kSwedishBlue, kSwedishYellow); }

bool PaintLandscape(plat::Surface16& out) {
  const int w = kLandscapeWidth, h = kLandscapeHeight;
  if (!out.Create(w, h, true)) return false;
  Strokes brush;
  // Far hills, near hills and the meadow's edge, as heights over the width.
  auto farHill = [](int x) { return 58 + 10 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0 + 1.3); };
  // These are rows counted from the top, so larger means lower. The near hills stay within rows 62
  // to 86 and the meadow's edge within 88 to 96, so the two never cross.
  auto nearHill = [](int x) { return 74 + 9 * std::sin(x / 31.0 + 2.0) + 3 * std::sin(x / 7.0); };
  auto meadow = [](int x) { return 92 + 4 * std::sin(x / 19.0 + 0.5); };
  const double sunX = 226, sunY = 28, sunR = 13;
  for (int y = 0; y < h; ++y) {
    uint16_t* row = out.Row(y);
    for (int x = 0; x < w; ++x) {
      // A little noise on every channel gives the painted look.
      const int grain = brush.Next(13) - 6;
      int r, g, b;
      const double ds = std::hypot(x - sunX, y - sunY);
      // Layers are tested from nearest to farthest, and the first match hides those behind it.
      if (y >= meadow(x)) {
        const double t = (y - meadow(x)) / 24.0;
        r = Mix(118, 70, t), g = Mix(176, 128, t), b = Mix(64, 40, t);
        if (brush.Next(23) == 0) r = 236, g = 214, b = 72;  // flowers
      } else if (y >= nearHill(x)) {
        const double t = (y - nearHill(x)) / 20.0;
        r = Mix(64, 92, t), g = Mix(132, 156, t), b = Mix(62, 58, t);
      } else if (y >= farHill(x)) {
        const double t = (y - farHill(x)) / 22.0;
        r = Mix(112, 84, t), g = Mix(140, 128, t), b = Mix(168, 120, t);
      } else if (ds <= sunR) {
        r = 255, g = Mix(244, 214, ds / sunR), b = Mix(176, 96, ds / sunR);
      } else {
        const double t = static_cast<double>(y) / 64.0;
        r = Mix(122, 236, t), g = Mix(176, 222, t), b = Mix(232, 196, t);
        // A soft glow around the sun.
        const double glow = std::max(0.0, 1.0 - (ds - sunR) / 40.0);
        // The glow fades from the sun's rim to nothing 40 pixels out, at half strength: 20 pixels
        // out it is 0.5, so the mix is a quarter.
        r = Mix(r, 255, glow * 0.5), g = Mix(g, 236, glow * 0.5), b = Mix(b, 170, glow * 0.5);
      }
      // The grain can push a channel to 261 or below zero, and without the clamp the extra bits
      // would spill into the next channel.
      row[x] = Rgb565(std::clamp(r + grain, 0, 255), std::clamp(g + grain, 0, 255), std::clamp(b + grain, 0, 255));
    }
  }
  // Two clouds of overlapping dabs.
  for (auto [cx, cy] : {std::pair{60, 20}, std::pair{132, 32}}) {
    for (int i = 0; i < 9; ++i) {
      const int ox = cx + i * 5 - 20, oy = cy + (i % 3) - 1 - (i > 2 && i < 6 ? 3 : 0);
      // Each dab is an ellipse 7 pixels wide and 5 high from its centre, tested in whole numbers:
      // dx 7 with dy 0, and dx 0 with dy 5, both give exactly 1225.
      for (int y = oy - 5; y <= oy + 5; ++y)
        for (int x = ox - 7; x <= ox + 7; ++x)
          if (x >= 0 && x < w && y >= 0 && y < h && (x - ox) * (x - ox) * 25 + (y - oy) * (y - oy) * 49 <= 1225)
            out.Row(y)[x] = Rgb565(248 - brush.Next(10), 248 - brush.Next(10), 250 - brush.Next(6));
    }
  }
  // A tree on the near hill: trunk and crown.
  const int tx = 70, ground = static_cast<int>(nearHill(tx)) + 4;
  // Tree and cottage are written without bounds tests, so their places must keep them inside. The
  // near hill puts the ground at rows 66 to 90, so the crown starts no higher than row 34.
  for (int y = ground - 14; y < ground; ++y)
    for (int x = tx - 1; x <= tx + 1; ++x) out.Row(y)[x] = Rgb565(96, 64, 32);
  for (int y = ground - 32; y < ground - 10; ++y)
    for (int x = tx - 11; x <= tx + 11; ++x) {
      const int dx = x - tx, dy = y - (ground - 21);
      // A new limit for each pixel, 110 to 129, makes the crown's edge ragged.
      if (dx * dx + dy * dy <= 110 + brush.Next(20))
        out.Row(y)[x] = Rgb565(36 + brush.Next(20), 100 + brush.Next(30), 40 + brush.Next(16));
    }
  // A red cottage with a dark roof on the meadow's edge.
  const int hx = 178, hy = static_cast<int>(meadow(hx));
  for (int y = hy - 14; y < hy; ++y)
    for (int x = hx; x < hx + 22; ++x) out.Row(y)[x] = Rgb565(168 - brush.Next(16), 40, 32);
  // Each row up loses a pixel at either side, from 26 wide at the eaves to 10 at the top.
  for (int i = 0; i < 9; ++i)
    for (int x = hx - 2 + i; x < hx + 24 - i; ++x) out.Row(hy - 15 - i)[x] = Rgb565(60, 48, 44);
  for (int y = hy - 9; y < hy; ++y)
    for (int x = hx + 9; x < hx + 14; ++x) out.Row(y)[x] = Rgb565(240, 236, 220);
  return true;
}

}  // namespace frontend
