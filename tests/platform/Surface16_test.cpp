/*
 * Checks 16-bit surfaces, the widening of 16-bit pixels to 8-bit channels, and PNG writing and
 * reading. The surface tests mostly number the pixels of a source, run one operation and compare
 * the target pixel by pixel with a value worked out in the test itself. They count on a newly
 * created surface reading 0, so a 0 left in the target means nothing was written there. The PNG
 * tests encode a computed picture, decode it and ask for the same bytes back.
 */
#include "platform/Surface16.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Png.h"
#include "platform/PixelExpand.h"

namespace {

using plat::Rect;
using plat::Surface16;

// Source surface whose pixel (x, y) is 100 * y + x + 1 (never 0).
void Number(Surface16& s) {
  // Each value names its own place: (3, 2) holds 204. Values stay distinct up to a width of 100.
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) s.Row(y)[x] = static_cast<uint16_t>(100 * y + x + 1);
}

TEST(Surface16Test, PitchIsRoundedToFourBytes) {
  Surface16 s;
  // Widths 1 and 3 need padding, from 2 bytes to at least 4 and from 6 to at least 8. The same
  // surface is created anew each time, so Create must also work on one that already has pixels.
  for (int32_t w : {1, 2, 3, 800}) {
    ASSERT_TRUE(s.Create(w, 2, true));
    EXPECT_EQ(s.Pitch() % 4, 0);
    EXPECT_GE(s.Pitch(), w * 2);
  }
  EXPECT_FALSE(s.Create(0, 5, true));
  EXPECT_FALSE(s.Create(5, -1, true));
  EXPECT_FALSE(s.Create(20000, 5, true));
}

TEST(Surface16Test, FillIsClippedToTheSurface) {
  Surface16 s;
  ASSERT_TRUE(s.Create(8, 4, true));
  // Right and bottom are exclusive, so clipping leaves columns 0 to 2 of rows 2 and 3, 6 of the 32
  // pixels.
  const Rect r{-5, 2, 3, 100};
  ASSERT_EQ(s.Fill(&r, 7), Surface16::kOk);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(s.At(x, y), (y >= 2 && x < 3) ? 7 : 0) << x << "," << y;
}

TEST(Surface16Test, CopiesAreClippedToBothSurfaces) {
  struct Case {
    const char* what;
    Rect dst, src;
  } cases[] = {
      {"inside", {1, 1, 4, 3}, {2, 2, 5, 4}},
      {"target past the left and top", {-2, -1, 3, 2}, {0, 0, 5, 3}},
      {"target past the right and bottom", {8, 5, 14, 9}, {0, 0, 6, 4}},
      {"source past its edges", {0, 0, 6, 6}, {7, 7, 13, 13}},
      {"source before its start", {2, 2, 8, 8}, {-3, -3, 3, 3}},
      {"stretched", {0, 0, 10, 10}, {0, 0, 5, 5}},
      {"shrunk", {0, 0, 3, 3}, {0, 0, 9, 9}},
      {"stretched past every edge", {-4, -4, 14, 14}, {6, 6, 14, 14}},
  };
  for (const Case& c : cases) {
    for (bool keyed : {false, true}) {
      Surface16 src, dst;
      ASSERT_TRUE(src.Create(10, 10, true));
      ASSERT_TRUE(dst.Create(10, 10, true));
      Number(src);
      const uint16_t key = 100 * 3 + 3 + 1;  // the source pixel (3, 3)
      ASSERT_EQ(Surface16::Copy(dst, c.dst, src, c.src, keyed ? &key : nullptr), Surface16::kOk) << c.what;
      for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
          uint16_t want = 0;
          if (c.dst.Contains(x, y)) {
            // The scale comes from the unclipped rectangles, so cutting off an edge must not shift
            // the rest. In the last case target x 0 lies 4 into a width of 18 and takes source x 6
            // + 4 * 8 / 18 = 7, the division rounding down.
            const int64_t sx = c.src.left + int64_t{x - c.dst.left} * c.src.Width() / c.dst.Width();
            const int64_t sy = c.src.top + int64_t{y - c.dst.top} * c.src.Height() / c.dst.Height();
            // Places outside the source write nothing: with the source starting at -3 and the
            // target at 2, target x 5 is the first to get a pixel, from source x 0.
            if (sx >= 0 && sx < 10 && sy >= 0 && sy < 10) want = static_cast<uint16_t>(100 * sy + sx + 1);
            if (keyed && want == key) want = 0;
          }
          EXPECT_EQ(dst.At(x, y), want) << c.what << (keyed ? " keyed " : " ") << x << "," << y;
        }
      }
    }
  }
}

TEST(Surface16Test, OverlappingCopyWithinOneSurface) {
  Surface16 s;
  ASSERT_TRUE(s.Create(6, 6, false));
  Number(s);
  // Source and target overlap, shifted by one. A plain forward copy would overwrite (1, 1) before
  // reading it for (2, 2).
  ASSERT_EQ(Surface16::Copy(s, Rect{1, 1, 6, 6}, s, Rect{0, 0, 5, 5}, nullptr), Surface16::kOk);
  for (int32_t y = 1; y < 6; ++y)
    for (int32_t x = 1; x < 6; ++x) EXPECT_EQ(s.At(x, y), 100 * (y - 1) + x) << x << "," << y;
}

TEST(Surface16Test, LostSurfaceRefusesUntilRestored) {
  Surface16 a, b;
  ASSERT_TRUE(a.Create(4, 4, true));
  ASSERT_TRUE(b.Create(4, 4, true));
  Number(a);
  b.SetLost();
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  EXPECT_EQ(b.Lock(&px, &pitch), Surface16::kLost);
  EXPECT_EQ(b.Fill(nullptr, 1), Surface16::kLost);
  // A lost source must fail the copy before the target is touched; 102 is still what Number put at
  // (1, 1).
  EXPECT_EQ(Surface16::Copy(a, a.Bounds(), b, b.Bounds(), nullptr), Surface16::kLost);
  EXPECT_EQ(a.At(1, 1), 102);  // unchanged
  b.SetRestoreFails(true);
  EXPECT_FALSE(b.Restore());
  b.SetRestoreFails(false);
  EXPECT_TRUE(b.Restore());
  EXPECT_EQ(b.Lock(&px, &pitch), Surface16::kOk);
  // Four pixels of 2 bytes, already a multiple of four.
  EXPECT_EQ(pitch, 8);
}

// The top bits of a field fill its empty low bits: 5-bit 31 becomes 248 + 7 = 255. In 0x0821 each
// field is 1, which gives 8 for the 5-bit ones and 4 for the 6-bit green. The top bit of a 555
// pixel carries no colour, so 0x8000 is black.
TEST(PixelExpandTest, FieldsAreWidenedByBitReplication) {
  struct Case {
    uint16_t px;
    bool is565;
    uint8_t r, g, b;
  } cases[] = {
      {0xFFFF, true, 255, 255, 255}, {0xF81F, true, 255, 0, 255}, {0x07E0, true, 0, 255, 0},
      {0x0821, true, 8, 4, 8},       {0x7FFF, false, 255, 255, 255}, {0x7C1F, false, 255, 0, 255},
      {0x0421, false, 8, 8, 8},      {0x8000, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const plat::Rgb8 v = plat::Expand16(c.px, c.is565);
    EXPECT_EQ(v.r, c.r) << std::hex << c.px;
    EXPECT_EQ(v.g, c.g) << std::hex << c.px;
    EXPECT_EQ(v.b, c.b) << std::hex << c.px;
  }
}

TEST(PngTest, EncodesAndDecodesExactly) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{200, 120}}) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // 37 is odd, so the bytes run through all 256 values before they repeat.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::vector<uint8_t> png = plat::EncodePng(rgb.data(), w, h);
    ASSERT_FALSE(png.empty());
    // The same picture must encode to the same bytes each time.
    EXPECT_EQ(png, plat::EncodePng(rgb.data(), w, h));
    int32_t gw = 0, gh = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(plat::DecodePng(png, &gw, &gh, &back)) << w;
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    EXPECT_EQ(back, rgb);
    // A flipped byte anywhere is caught by the checksums.
    std::vector<uint8_t> bad = png;
    bad[bad.size() / 2] ^= 0x10;
    EXPECT_FALSE(plat::DecodePng(bad, &gw, &gh, &back));
  }
  EXPECT_TRUE(plat::EncodePng(nullptr, 1, 1).empty());
}

// A screen of flat areas, as the game's frames are, is deflated far below its
// raw size (a stored frame of 800 x 600 took 1.4 MB) and reads back exactly.
TEST(PngTest, AFrameOfFlatAreasIsCompressedAndReadsBackExactly) {
  constexpr int32_t w = 800, h = 600;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = x < 400 ? 0x20 : 0xF8;
      p[1] = static_cast<uint8_t>(y / 100 * 40);
      p[2] = (x / 50 + y / 50) % 2 ? 0xFF : 0x08;
    }
  const std::vector<uint8_t> png = plat::EncodePng(rgb.data(), w, h);
  // Raw size is 800 * 600 * 3 = 1440000 bytes, so the file must stay below 28800.
  EXPECT_LT(png.size(), rgb.size() / 50);
  int32_t gw = 0, gh = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(plat::DecodePng(png, &gw, &gh, &back));
  EXPECT_EQ(back, rgb);
}

}  // namespace
