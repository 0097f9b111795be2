/*
 * Compares the 16-bit blitter with a per-pixel reference, then pins single results by hand. The
 * random test builds a sheet, a colour table, a target and a mask, runs one draw through a
 * CBlitter member and through ReferenceConvert on a copy of the target, and expects the same
 * return value and the same buffer. Blend and fade are compared in the same way at chosen levels.
 * The other tests cover edge cases that can be worked out on paper and sheets that must be
 * refused. The generators have fixed seeds, so a failing round can be repeated.
 */
#include "engine/CBlitter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/ReferenceBlitter.h"

namespace {

using fixtures::RefDraw;
using fixtures::RefMember;
using fixtures::RefSurface;

// Full red and blue without green, once per pixel format. The 5-5-5 value leaves bit 15 clear.
constexpr uint16_t kKey555 = 0x7C1F;
constexpr uint16_t kKey565 = 0xF81F;

// A 16-bit picture of random pixels, padding included. The pitch is in bytes, the row rounded up
// to 4 plus 4 more: 37 pixels take 80 bytes, which leaves three spare pixels per row. A write past
// the end of a row changes that padding and shows up when px is compared.
struct Image16 {
  int32_t width, height, pitch;
  std::vector<uint16_t> px;
  Image16(int32_t w, int32_t h, std::mt19937& rng) : width(w), height(h), pitch(((w * 2 + 3) & ~3) + 4) {
    px.resize(static_cast<size_t>(pitch / 2) * h);
    for (auto& p : px) p = static_cast<uint16_t>(rng());
  }
  RefSurface Ref() { return RefSurface{px.data(), width, height, pitch}; }
};

// A table with random colours and the key colour at no index, at index 17
// only (as a sheet has it) or at three indices.
std::unique_ptr<CColorLUT> RandomTable(std::mt19937& rng, int keys) {
  std::vector<uint16_t> a(256), b(256);
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<uint16_t>(rng() & 0x7FFF);
    b[i] = static_cast<uint16_t>(rng());
    // Moves a chance hit one step of blue away, so that the key sits only at the indices set
    // below.
    if (a[i] == kKey555) a[i] ^= 1;
    if (b[i] == kKey565) b[i] ^= 1;
  }
  const int indices[] = {17, 0, 200};
  // Taken from the front of indices, so 1 gives index 17 alone; keys must not exceed 3.
  for (int k = 0; k < keys; ++k) {
    a[indices[k]] = kKey555;
    b[indices[k]] = kKey565;
  }
  return fixtures::MakeColorTable(a, b);
}

// Random bytes, or runs of the key index 17 and of ink as real sheets have.
uint8_t SheetByte(std::mt19937& rng, bool runs, int x) {
  if (!runs) return static_cast<uint8_t>(rng());
  // Of every 27 columns the first 9 are key and the other 18 ink from 30 to 229. Ink never hits 17
  // but may hit 200, a key index too in a three-key table.
  return ((x / 9) % 3 == 0) ? 17 : static_cast<uint8_t>(rng() % 200 + 30);
}

int32_t Rand(std::mt19937& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

// Right and bottom start at least one past left and top, so the rectangle is never empty and stays
// within w by h.
RECT RandomRectIn(std::mt19937& rng, int32_t w, int32_t h) {
  const int32_t l = Rand(rng, 0, w - 1), t = Rand(rng, 0, h - 1);
  return RECT{l, t, Rand(rng, l + 1, w), Rand(rng, t + 1, h)};
}

int32_t RunMember(CBlitter& b, CBitmap* bmp, const RefDraw& d) {
  switch (d.member) {
    case RefMember::kBlit: return b.Blit(bmp, &d.source, &d.target, d.flags);
    case RefMember::kScaled: return b.BlitScaled(bmp, &d.source, &d.target, d.flags);
    case RefMember::kMasked: return b.BlitMasked(bmp, &d.source, &d.target, &d.maskOrigin, d.flags);
    case RefMember::kMaskedScaled: return b.BlitMaskedScaled(bmp, &d.source, &d.target, &d.maskOrigin, d.flags);
    case RefMember::kSilhouette: return b.BlitSilhouette(bmp, &d.source, &d.target, d.silhouette, d.flags);
  }
  return -1;
}

// Every 8-bit member, every flag combination, both formats, random pictures,
// rectangles and masks: the blitter equals the per-pixel reference over the
// whole target, so a pixel written outside the area is caught too.
TEST(CBlitterTest, EveryMemberEqualsTheReference) {
  std::mt19937 rng(20240611);
  const RefMember members[] = {RefMember::kBlit, RefMember::kScaled, RefMember::kMasked, RefMember::kMaskedScaled,
                               RefMember::kSilhouette};
  int drawn = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // Rounds cycle through tables with 0, 1 and 3 key entries. The member changes every third
    // round, so 15 rounds bring each member together with each kind of table.
    auto lut = RandomTable(rng, round % 3 == 2 ? 3 : round % 3);
    const uint32_t bw = static_cast<uint32_t>(Rand(rng, 1, 70)), bh = static_cast<uint32_t>(Rand(rng, 1, 50));
    const bool runs = rng() & 1;
    // The sheet is given a bare pointer to the table, so lut is declared first and outlives it.
    auto bmp = fixtures::MakeSheet(bw, bh, [&](int x, int) { return SheetByte(rng, runs, x); }, lut.get());
    ASSERT_TRUE(bmp);
    Image16 target(Rand(rng, 1, 90), Rand(rng, 1, 70), rng);
    // The copy has the same random background, so pixels that the draw should leave alone are
    // compared as well.
    Image16 want = target;
    std::vector<uint8_t> mask(static_cast<size_t>(60 * 50));
    for (auto& m : mask) m = static_cast<uint8_t>(rng() & (rng() & 1 ? 0x3F : 0x01));

    RefDraw d;
    d.member = members[(round / 3) % 5];
    const bool is565 = rng() & 1;
    d.flags = is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555;
    d.key = is565 ? kKey565 : kKey555;
    if (rng() & 1) d.flags |= BLIT_FLIP_ROWS;
    if (rng() & 1) d.flags |= BLIT_MIRROR;
    if (rng() % 3 == 0) d.flags |= (rng() & 1) ? BLIT_DARKEN : BLIT_BRIGHTEN;
    if (rng() & 1) d.flags |= BLIT_KEY_TRANSPARENT;
    d.flags |= (rng() & 0x3F) << 24;
    d.tint = Rand(rng, 0, 100);
    d.silhouette = static_cast<uint16_t>(rng());
    d.source = RandomRectIn(rng, static_cast<int32_t>(bw), static_cast<int32_t>(bh));
    d.target = RandomRectIn(rng, target.width, target.height);
    // The shift can be 0 or the result can still fit, so the reference decides whether a refusal
    // is due.
    if (round % 7 == 0) {  // now and then a rectangle that does not fit
      d.target.left -= Rand(rng, 0, 3);
      d.source.right += Rand(rng, 0, 2);
    }
    d.maskOrigin = POINT{Rand(rng, -20, 50), Rand(rng, -20, 45)};
    d.mask = fixtures::RefMask{mask.data(), 60, 50, 60};

    CBlitter blitter;
    blitter.SetTarget(target.px.data(), target.width, target.height, target.pitch);
    blitter.SetKeyColor(d.key);
    blitter.tintPercent = d.tint;
    if (round % 11 != 0) blitter.SetMask(mask.data(), 60, 50, 60);
    else d.mask = fixtures::RefMask{};  // no mask: the masked members draw plainly

    const int32_t got = RunMember(blitter, bmp.get(), d);
    const int32_t expected = fixtures::ReferenceConvert(*bmp, d, want.Ref());
    ASSERT_EQ(got, expected) << "round " << round;
    ASSERT_EQ(target.px, want.px) << "round " << round << " member " << static_cast<int>(d.member) << " flags "
                                  << std::hex << d.flags;
    (expected ? drawn : refused)++;
  }
  // Keeps the test from passing on a run where almost every draw was refused, or where hardly any
  // refusal was tried.
  EXPECT_GT(drawn, 2000);
  EXPECT_GT(refused, 50);
}

TEST(CBlitterTest, BlendAndFadeEqualTheReference) {
  std::mt19937 rng(7);
  // One list serves two scales: blend runs from 0 to 100, fade from 1 to 32. So 101 and 400 go
  // past the end for blend, and 0 and everything from 33 up lie outside for fade.
  for (int32_t level : {0, 1, 10, 33, 49, 50, 51, 77, 99, 100, 101, 400}) {
    for (bool is565 : {false, true}) {
      Image16 src(37, 21, rng), dst(40, 30, rng);
      const uint16_t key = is565 ? kKey565 : kKey555;
      // A padded row is 40 pixels, so every fifth pixel puts the key in the same columns, 0, 5, 10
      // and so on, of each row.
      for (size_t i = 0; i < src.px.size(); i += 5) src.px[i] = key;
      // 5-5-5 pixels use 15 bits. The key just planted has bit 15 clear and comes through
      // unchanged.
      if (!is565) {
        for (auto& p : src.px) p &= 0x7FFF;
        for (auto& p : dst.px) p &= 0x7FFF;
      }
      Image16 want = dst;
      // Both are 27 by 18 but start at different offsets, so mixing up source and target positions
      // shows.
      const RECT s{3, 2, 30, 20}, t{10, 5, 37, 23};
      CBlitter blitter;
      blitter.SetKeyColor(key);
      const uint32_t format = is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555;
      ASSERT_EQ(blitter.BlendTranslucent(src.px.data(), src.pitch, &s, dst.px.data(), dst.pitch, &t, level, format), 1);
      fixtures::ReferenceBlend(src.Ref(), s, want.Ref(), t, level, is565, key);
      EXPECT_EQ(dst.px, want.px) << "blend level " << level << (is565 ? " 565" : " 555");

      Image16 faded(37, 21, rng);
      Image16 wantFaded = faded;
      ASSERT_EQ(blitter.Fade(src.px.data(), src.pitch, 30, 20, faded.px.data(), faded.pitch, level, format), 1);
      fixtures::ReferenceFade(src.Ref(), wantFaded.Ref(), 30, 20, level, is565);
      EXPECT_EQ(faded.px, wantFaded.px) << "fade level " << level << (is565 ? " 565" : " 555");
    }
  }
}

TEST(CBlitterTest, NamedCases) {
  std::mt19937 rng(1);
  CBlitter b;
  b.SetKeyColor(kKey565);
  // Blend at 100 leaves the target, at 0 copies every non-key pixel.
  uint16_t src[4] = {0x1234, kKey565, 0xFFFF, 0x0001};
  uint16_t dst[4] = {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
  const RECT r{0, 0, 4, 1};
  b.BlendTranslucent(src, 8, &r, dst, 8, &r, 100, BLIT_FORMAT_565);
  EXPECT_EQ(dst[0], 0xAAAA);
  EXPECT_EQ(dst[3], 0xDDDD);
  b.BlendTranslucent(src, 8, &r, dst, 8, &r, 0, BLIT_FORMAT_565);
  EXPECT_EQ(dst[0], 0x1234);
  EXPECT_EQ(dst[1], 0xBBBB);
  EXPECT_EQ(dst[2], 0xFFFF);
  // With neither format bit set, both calls refuse and return 0.
  EXPECT_EQ(b.BlendTranslucent(src, 8, &r, dst, 8, &r, 0, 0), 0);
  EXPECT_EQ(b.Fade(src, 8, 4, 1, dst, 8, 32, 0), 0);

  // Fade 40 is 32 (unchanged), 0 is 1.
  uint16_t out[4];
  b.Fade(src, 8, 4, 1, out, 8, 40, BLIT_FORMAT_565);
  EXPECT_EQ(out[2], 0xFFFF);
  b.Fade(src, 8, 4, 1, out, 8, 0, BLIT_FORMAT_565);
  uint16_t one[4];
  b.Fade(src, 8, 4, 1, one, 8, 1, BLIT_FORMAT_565);
  EXPECT_EQ(std::vector<uint16_t>(out, out + 4), std::vector<uint16_t>(one, one + 4));

  // Darken 100 % of 5-6-5 white is black; brighten 50 % of 5-5-5 black is 0x4210;
  // the key entry survives both.
  const uint16_t t565[3] = {0xFFFF, kKey565, 0x0000};
  b.tintPercent = 100;
  b.AdjustTable565(t565, 3, BLIT_DARKEN);
  EXPECT_EQ(b.adjustedTable[0], 0x0000);
  EXPECT_EQ(b.adjustedTable[1], kKey565);
  // The key changes along with the format, since the entry that must survive is now 0x7C1F.
  b.SetKeyColor(kKey555);
  const uint16_t t555[2] = {0x0000, kKey555};
  b.tintPercent = 50;
  b.AdjustTable555(t555, 2, BLIT_BRIGHTEN);
  // 0x4210 is 16 in each channel: 50 % of 31 is 15.5, which comes out as 16.
  EXPECT_EQ(b.adjustedTable[0], 0x4210);
  EXPECT_EQ(b.adjustedTable[1], kKey555);
}

TEST(CBlitterTest, OneColumnScaledTargetReadsTheFirstColumn) {
  std::vector<uint16_t> t555(256), t565(256);
  // The values are distinct and never 0, so a pixel tells which index it came from and an
  // unwritten one stands out.
  for (int i = 0; i < 256; ++i) t565[i] = static_cast<uint16_t>(i * 3 + 1);
  auto lut = fixtures::MakeColorTable(t555, t565);
  auto bmp = fixtures::MakeSheet(10, 4, [](int x, int y) { return static_cast<uint8_t>(10 * y + x); }, lut.get());
  uint16_t target[8 * 4] = {};
  CBlitter b;
  b.SetTarget(target, 1, 8, 2);
  // With a single target column, a step of (source - 1) / (target - 1), the form the rows take
  // below, would divide by zero.
  const RECT s{2, 0, 9, 4}, t{0, 0, 1, 8};
  ASSERT_EQ(b.BlitScaled(bmp.get(), &s, &t, BLIT_FORMAT_565), 1);
  // Rows advance by 3 x 65536 / 7 = 28086 in 16.16 fixed point. The fraction cut off matters at
  // the end: y = 7 gives 196602, just under 3 x 65536, so the last target row reads source row 2,
  // not 3.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(target[y], t565[10 * (y * ((3 << 16) / 7) >> 16) + 2]) << y;
}

TEST(CBlitterTest, RefusesSheetsItCannotConvert) {
  CBlitter b;
  uint16_t target[16] = {};
  b.SetTarget(target, 4, 4, 8);
  const RECT r{0, 0, 2, 2};
  auto noTable = fixtures::MakeSheet(4, 4, [](int, int) { return 1; }, nullptr);
  EXPECT_EQ(b.Blit(noTable.get(), &r, &r, BLIT_FORMAT_565), 0);
  std::vector<uint16_t> shortTable(100);
  auto lut = fixtures::MakeColorTable(shortTable, shortTable);
  // Pixel value 1 lies within the 100 entries, yet the sheet is refused: the size of the table
  // decides, not the indices in use.
  lut->SetTables(100, 100);
  auto sheet = fixtures::MakeSheet(4, 4, [](int, int) { return 1; }, lut.get());
  EXPECT_EQ(b.Blit(sheet.get(), &r, &r, BLIT_FORMAT_565), 0);
  auto deep = fixtures::MakePicture24(4, 4, [](int, int) { return fixtures::Rgb{1, 2, 3}; });
  EXPECT_EQ(b.Blit(deep.get(), &r, &r, BLIT_FORMAT_565), 0);
  for (uint16_t p : target) EXPECT_EQ(p, 0);
}

}  // namespace
