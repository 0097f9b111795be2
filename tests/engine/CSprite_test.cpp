/*
 * Checks sprite geometry, hit and overlap tests, visibility and the outline pulse on small
 * generated sheets whose opaque pixels are known. Frame record, hotspot, mirror and scale together
 * give the screen rectangle around the sprite's position, and the hit and overlap tests work from
 * that placement, going down to pixels when asked for an exact answer. The pulse depends on
 * elapsed time, so the fixture supplies a virtual clock that the test advances by hand.
 */
#include "engine/CSprite.h"

#include <gtest/gtest.h>

#include "engine/CRegion.h"
#include "platform/Clock.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

using fixtures::HotFrame;

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock); }
  // The installed clock is a member of the fixture, so the pointer has to be cleared before the
  // fixture is destroyed.
  void TearDown() override { plat::SetClock(nullptr); }
  plat::VirtualClock clock;
};

// The expected rectangle has exclusive right and bottom edges: left 95 with a width of 40 gives
// right 135.
struct PlacementCase {
  const char* name;
  int32_t frameWidth, frameHeight, offsetX, offsetY, hotspotX, hotspotY;
  int32_t mirror;
  float scalePercent;
  uint32_t scaleAxes;
  RECT expected;
};

TEST_F(SpriteTest, ScreenRectangleFollowsOffsetHotspotMirrorAndScale) {
  // Unmirrored, left is position + offset - hotspot: 100 + 5 - 10 = 95. Mirrored with an offset it
  // is 100 + 10 - 40 - 4 = 66; the vertical rule is the same in both. In the half scale case the
  // height rounds too: 21 becomes 10.5, then 11, so bottom is 61.
  const PlacementCase cases[] = {
      {"plain offset minus hotspot", 40, 20, 5, 7, 10, 2, 0, 100, 3, {95, 55, 135, 75}},
      {"mirrored: hotspot - width - offset", 40, 20, 0, 0, 10, 0, 1, 100, 3, {70, 50, 110, 70}},
      {"mirrored with an offset", 40, 20, 4, 3, 10, 0, 1, 100, 3, {66, 53, 106, 73}},
      // dx = 5 - 10 = -5, times 0.5 = -2.5, rounded away from zero to -3.
      {"half scale rounds away from zero", 40, 21, 5, 0, 10, 0, 0, 50, 3, {97, 50, 117, 61}},
      {"only the x axis scales", 40, 20, 5, 4, 10, 0, 0, 50, 1, {97, 54, 117, 74}},
      {"double size", 10, 10, 1, 1, 0, 0, 0, 200, 3, {102, 52, 122, 72}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = fixtures::MakeFrameSheet(64, 32, fixtures::StripRows(1, 64, 32),
                                          {HotFrame{0, 0, c.frameWidth, c.frameHeight, c.offsetX, c.offsetY, 0}});
    CSprite s;
    fixtures::AttachSheet(s, sheet);
    // Assigning the field recomputes nothing by itself, so it comes before the setters that lead
    // to the rectangle.
    s.mirror = c.mirror;
    s.SetScaleAxes(c.scaleAxes);
    s.SetScalePercent(c.scalePercent, 1);
    s.SetHotspot(c.hotspotX, c.hotspotY);
    s.SetPosition(100, 50);
    EXPECT_EQ(s.screenRect, c.expected);
  }
}

TEST_F(SpriteTest, WithoutFrameSheetTheHotspotIsAnOffsetOverTheWholeBitmap) {
  auto sheet = fixtures::MakeFrameSheet(30, 12, fixtures::StripRows(1, 30, 12), {});
  CSprite s;
  s.SetBitmap(sheet.bitmap.get());
  s.SetHotspot(-4, 6);
  s.SetPosition(10, 10);
  // The hotspot is added here, not subtracted as with a frame record: 10 - 4 = 6 and 10 + 6 = 16,
  // and the bitmap's 30 x 12 size gives the far edges.
  EXPECT_EQ(s.screenRect, (RECT{6, 16, 36, 28}));
  POINT size{};
  EXPECT_EQ(*s.GetFrameSize(&size, 0), (POINT{30, 12}));
}

TEST_F(SpriteTest, PixelHitTestSamplesTheFrameThroughMirrorFlipAndScale) {
  // Two 8 x 4 frames. Frame 1 is opaque in its left 3 columns and its top
  // row; frame 2, right beside it, is opaque everywhere, so sampling one
  // column too far shows up as a hit.
  std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(16, fixtures::kKeyIndex));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      rows[y][x] = (x < 3 || y == 0) ? 2 : fixtures::kKeyIndex;
      rows[y][8 + x] = 1;
    }
  // A record holds left, top, right and bottom, not a size, so the second frame runs from 8 to 16.
  auto sheet = fixtures::MakeFrameSheet(16, 4, rows, {HotFrame{0, 0, 8, 4, 0, 0, 0}, HotFrame{8, 0, 16, 4, 0, 0, 0}});
  struct Case {
    const char* name;
    int32_t mirror, flip;
    float percent;
    POINT point;
    int32_t exact, hit;
  };
  // With the anchor at (200, 100), point (205, 102) is frame pixel (5, 2), which is clear.
  // Mirrored, the column is 199 - x, so x 192 reads column 7; an off-by-one would read column 8,
  // the opaque start of frame 2. Flipped, the row is 103 - y. At double size (204, 106) halves to
  // pixel (2, 3), which is opaque.
  const Case cases[] = {
      {"opaque left column", 0, 0, 100, {201, 102}, 1, 1},
      {"transparent middle", 0, 0, 100, {205, 102}, 1, 0},
      {"box test ignores pixels", 0, 0, 100, {205, 102}, 0, 1},
      {"outside the box", 0, 0, 100, {208, 102}, 1, 0},
      // Mirrored, the frame lies left of the anchor (hotspot - width): 192..199.
      {"mirrored: opaque columns on the right", 1, 0, 100, {199, 102}, 1, 1},
      {"mirrored: left is clear", 1, 0, 100, {193, 102}, 1, 0},
      {"mirrored first column samples the frame's last, not the next frame", 1, 0, 100, {192, 103}, 1, 0},
      {"flipped: the opaque row is at the bottom", 0, 1, 100, {206, 103}, 1, 1},
      {"flipped: top row clear", 0, 1, 100, {206, 100}, 1, 0},
      {"double size maps back to frame pixels", 0, 0, 200, {204, 106}, 1, 1},
      {"double size transparent", 0, 0, 200, {210, 106}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSprite s;
    fixtures::AttachSheet(s, sheet);
    s.mirror = c.mirror;
    s.flip = c.flip;
    s.SetScalePercent(c.percent, 1);
    s.SetPosition(200, 100);
    EXPECT_EQ(s.HitTest(c.point.x, c.point.y, c.exact), c.hit);
  }
}

TEST_F(SpriteTest, InvisibleFrameZeroAndEmptyTablesNeitherHitNorDraw) {
  auto sheet = fixtures::MakeFrameSheet(8, 8, fixtures::StripRows(1, 8, 8), fixtures::StripFrames(1, 8, 8));
  CSprite s;
  fixtures::AttachSheet(s, sheet);
  ASSERT_EQ(s.HitTest(3, 3, 1), 1);
  s.SetVisible(0, 0);
  EXPECT_EQ(s.HitTest(3, 3, 0), 0);
  s.SetVisible(1, 0);
  // Frames count from 1, so 0 selects none, and even the box test then fails on a visible sprite.
  s.SetFrame(0);
  EXPECT_FALSE(s.HasDrawableFrame());
  EXPECT_EQ(s.HitTest(3, 3, 0), 0);

  // A table without records differs from having no table: the sprite does not fall back to the
  // whole bitmap, although one is set.
  auto empty = fixtures::MakeFrameTable({});
  CSprite e;
  e.SetFrameSheet(empty.get());
  e.SetBitmap(sheet.bitmap.get());
  EXPECT_FALSE(e.HasDrawableFrame());
  EXPECT_EQ(e.HitTest(0, 0, 0), 0);
}

TEST_F(SpriteTest, FrameRecordsOutsideTheSheetAreTrimmedToIt) {
  // Clipped to the 16 x 8 sheet, the first record becomes the full sheet. The second starts at x
  // 20, beyond the right edge, so nothing of it remains and it can never be hit.
  auto sheet = fixtures::MakeFrameSheet(16, 8, fixtures::StripRows(1, 16, 8),
                                        {HotFrame{-100, -5, 1000000, 2000000000, 0, 0, 0}, HotFrame{20, 0, 30, 8, 0, 0, 0}});
  CSprite s;
  fixtures::AttachSheet(s, sheet);
  EXPECT_EQ(s.CurrentFrameRect(), (RECT{0, 0, 16, 8}));
  s.SetFrame(2);
  EXPECT_TRUE(s.CurrentFrameRect().IsEmpty());
  EXPECT_EQ(s.HitTest(0, 0, 1), 0);
}

TEST_F(SpriteTest, VisibilityLockAndAlphaClamp) {
  CSprite s;
  s.LockVisibility();
  s.SetVisible(0, 0);
  EXPECT_EQ(s.visible, 1);
  // A second argument of 1 overrides the lock for this call, and the lock itself stays on.
  s.SetVisible(0, 1);
  EXPECT_EQ(s.visible, 0);
  EXPECT_EQ(s.IsVisibilityLocked(), 1);
  s.UnlockVisibility();
  s.SetVisible(1, 0);
  EXPECT_EQ(s.visible, 1);
  // Alpha is limited to 0 through 100.
  for (auto [in, out] : {std::pair{150, 100}, {-1, 0}, {37, 37}}) {
    s.SetAlpha(in);
    EXPECT_EQ(s.blendLevel, out);
  }
}

TEST_F(SpriteTest, OutlinePulseClimbsToWhiteAndReturnsToTheBase) {
  // 5-6-5 green climbs in steps of 2 to 63, one step more than the others.
  struct Case {
    int32_t format;
    uint32_t base, white;
    int steps;
  };
  for (const Case& c : {Case{1, 0x7C00, 0x7FFF, 31}, Case{2, 0xF800, 0xFFFF, 32}}) {
    SCOPED_TRACE(c.format);
    auto sheet = fixtures::MakeFrameSheet(4, 4, fixtures::StripRows(1, 4, 4), fixtures::StripFrames(1, 4, 4));
    CSprite s;
    fixtures::AttachSheet(s, sheet);
    s.SetPixelFormat(c.format);
    s.outlineBaseColor = c.base;
    s.outlineColor = c.base;
    s.StartPulseTimer();
    // No time has passed since the timer was started, so this call must leave the colour alone.
    s.PulseStep();  // not due yet
    EXPECT_EQ(s.outlineColor, c.base);
    int steps = 0;
    // The limit of 100 ends the loop if the target colour is never met; the step count check then
    // fails instead of the test hanging.
    while (s.outlineColor != c.white && steps < 100) {
      // Just over 20 ms, so that each call finds exactly one step due.
      clock.AdvanceBy(20 * plat::kNsPerMs + 1000);
      s.PulseStep();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    // The pulse also passes its colour on to the bitmap, and the direction flips as soon as white
    // is reached.
    EXPECT_EQ(sheet.bitmap->silhouetteColor, c.white);
    EXPECT_EQ(s.outlineRising, 0);
    steps = 0;
    // The way down takes as many steps: in 5-6-5, green falls from 63 to 1 in 31 steps and needs
    // one more to reach 0.
    while (s.outlineColor != c.base && steps < 100) {
      clock.AdvanceBy(20 * plat::kNsPerMs + 1000);
      s.PulseStep();
      ++steps;
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(s.outlineRising, 1);
  }
}

TEST_F(SpriteTest, TouchOverlapAndRegionTests) {
  // 10 x 10 frames: frame 1 opaque on its left half only.
  auto sheet = fixtures::MakeFrameSheet(10, 10, fixtures::StripRows(1, 10, 10, 5), fixtures::StripFrames(1, 10, 10));
  CSprite a, b;
  fixtures::AttachSheet(a, sheet);
  fixtures::AttachSheet(b, sheet);
  a.SetPosition(0, 0);
  b.SetPosition(7, 0);  // b's opaque half covers x 7..11, a's only 0..4
  EXPECT_EQ(a.Overlaps(&b, 0), 1);
  // The boxes share x 7 to 9, but a is clear there, so only the box form reports an overlap.
  EXPECT_EQ(a.Overlaps(&b, 1), 0);
  // Now the opaque halves, 0 to 4 and 3 to 7, share columns 3 and 4.
  b.SetPosition(3, 0);
  EXPECT_EQ(a.Overlaps(&b, 1), 1);
  b.SetVisible(0, 0);
  EXPECT_EQ(a.Overlaps(&b, 0), 0);
  b.SetVisible(1, 0);
  b.SetPosition(10, 0);
  EXPECT_EQ(a.Overlaps(&b, 0), 0);  // edges touch: no overlap

  // Touches: box form with strict edges; probe form asks the other's pixels.
  a.pixelExact = 0;
  b.SetPosition(9, 9);
  EXPECT_EQ(a.Touches(&b, 1), 1);
  b.SetPosition(10, 0);
  EXPECT_EQ(a.Touches(&b, 1), 0);
  a.pixelExact = 1;
  b.SetPosition(10, 0);  // probe (10, 0) lies in b's opaque half
  EXPECT_EQ(a.Touches(&b, 1), 1);
  // The boxes overlap here, yet the probe form says no: x 10 is column 5 of b, its first clear
  // one. Probes sit on a's exclusive right edge, so sprites that merely abut can touch while
  // deeply overlapping ones may not.
  b.SetPosition(5, 0);  // probes at x 10 fall on b's clear half
  EXPECT_EQ(a.Touches(&b, 1), 0);

  // A region counts though it is never visible; its box is position + size.
  CRegion r;
  r.regionWidth = 4;
  r.regionHeight = 4;
  r.SetPosition(8, 2);
  EXPECT_EQ(a.OverlapsRegion(&r, 0), 1);
  EXPECT_EQ(a.OverlapsRegion(&r, 1), 0);  // only a's clear half lies under it
  // The region now spans x 3 to 6 and covers a's opaque columns 3 and 4.
  r.SetPosition(3, 2);
  EXPECT_EQ(a.OverlapsRegion(&r, 1), 1);
  // Visibility still matters for the sprite itself: once hidden, it overlaps no region, even by
  // box.
  a.SetVisible(0, 0);
  EXPECT_EQ(a.OverlapsRegion(&r, 0), 0);
}

}  // namespace
