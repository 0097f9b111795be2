/*
 * Checks that target rectangles are cut to an 800 by 600 view and their source rectangles cut to
 * match. Clip changes both in place and returns 1 if something is left to draw, otherwise 0; a
 * target in world coordinates is first shifted by the scroll. The scroll is clamped against the
 * world and view sizes, so those are set before it. A table covers the four edges plain, mirrored,
 * flipped and scaled, a sweep looks for rounding errors, and the last test goes to the limits of
 * 32 bits.
 */
#include "engine/CClipper.h"

#include <gtest/gtest.h>

#include "engine/DrawFlags.h"

namespace {

// By default the world is as large as the view, which leaves no room to scroll.
CClipper Screen(int32_t worldW = 800, int32_t worldH = 600) {
  CClipper c;
  c.viewWidth = 800;
  c.viewHeight = 600;
  c.worldWidth = worldW;
  c.worldHeight = worldH;
  return c;
}

// The upper limit is world minus view, or 0 if that is negative: 1600 - 800 holds 900 at 800,
// while 700 - 800 leaves 0.
TEST(CClipperTest, ScrollIsClampedToTheWorld) {
  struct Case {
    int32_t worldW, worldH, x, y, wantX, wantY;
  } cases[] = {
      {1600, 600, 900, 50, 800, 0},  // past the right edge; world as high as the view
      {1600, 600, -3, 0, 0, 0},
      {1600, 900, 400, 250, 400, 250},
      {700, 500, 50, 50, 0, 0},          // world smaller than the view
      {-5, 1200, 100, 2000, 0, 600},     // a negative width never scrolls off the left
  };
  for (const Case& c : cases) {
    CClipper clip = Screen(c.worldW, c.worldH);
    clip.SetScrollX(c.x);
    clip.SetScrollY(c.y);
    EXPECT_EQ(clip.scrollX, c.wantX) << c.worldW << "x" << c.worldH << " " << c.x;
    EXPECT_EQ(clip.scrollY, c.wantY) << c.worldW << "x" << c.worldH << " " << c.y;
  }
}

// world is 1 for a target in world coordinates and 0 for screen coordinates. When result is 0 the
// wanted rectangles are not compared.
struct ClipCase {
  const char* what;
  RECT source, target;
  int32_t world;
  uint32_t flags;
  int32_t result;
  RECT wantSource, wantTarget;
};

// Mirroring or flipping moves the cut to the opposite side of the source: losing 30 columns on the
// left leaves 30..100 plain but 0..70 mirrored. Scaled cuts are converted to source size, so 50 of
// 200 target columns are 25 of 100. Right and bottom are exclusive, so a target starting at 800 is
// outside.
TEST(CClipperTest, CutsTargetAndSourceAtEveryEdge) {
  const ClipCase cases[] = {
      {"inside", {0, 0, 100, 50}, {10, 10, 110, 60}, 0, 0, 1, {0, 0, 100, 50}, {10, 10, 110, 60}},
      {"left", {0, 0, 100, 50}, {-30, 0, 70, 50}, 0, 0, 1, {30, 0, 100, 50}, {0, 0, 70, 50}},
      {"left mirrored", {0, 0, 100, 50}, {-30, 0, 70, 50}, 0, DRAW_MIRROR, 1, {0, 0, 70, 50}, {0, 0, 70, 50}},
      {"right", {0, 0, 100, 50}, {750, 0, 850, 50}, 0, 0, 1, {0, 0, 50, 50}, {750, 0, 800, 50}},
      {"right mirrored", {0, 0, 100, 50}, {750, 0, 850, 50}, 0, DRAW_MIRROR, 1, {50, 0, 100, 50}, {750, 0, 800, 50}},
      {"top", {0, 0, 100, 50}, {0, -20, 100, 30}, 0, 0, 1, {0, 20, 100, 50}, {0, 0, 100, 30}},
      {"top flipped", {0, 0, 100, 50}, {0, -20, 100, 30}, 0, DRAW_FLIP_V, 1, {0, 0, 100, 30}, {0, 0, 100, 30}},
      {"bottom", {0, 10, 100, 60}, {0, 580, 100, 630}, 0, 0, 1, {0, 10, 100, 30}, {0, 580, 100, 600}},
      {"bottom flipped", {0, 10, 100, 60}, {0, 580, 100, 630}, 0, DRAW_FLIP_V, 1, {0, 40, 100, 60}, {0, 580, 100, 600}},
      {"all sides", {0, 0, 1000, 700}, {-100, -50, 900, 650}, 0, 0, 1, {100, 50, 900, 650}, {0, 0, 800, 600}},
      {"outside", {0, 0, 10, 10}, {800, 0, 810, 10}, 0, 0, 0, {0, 0, 10, 10}, {800, 0, 810, 10}},
      {"outside above", {0, 0, 10, 10}, {0, -10, 10, 0}, 0, 0, 0, {0, 0, 10, 10}, {0, -10, 10, 0}},
      {"scaled left", {0, 0, 100, 50}, {-50, 0, 150, 100}, 0, 0, 1, {25, 0, 100, 50}, {0, 0, 150, 100}},
      {"scaled left mirrored", {0, 0, 100, 50}, {-50, 0, 150, 100}, 0, DRAW_MIRROR, 1, {0, 0, 75, 50}, {0, 0, 150, 100}},
      {"scaled top flipped", {0, 0, 100, 50}, {0, -20, 200, 80}, 0, DRAW_FLIP_V, 1, {0, 0, 100, 40}, {0, 0, 200, 80}},
      // Rounding offset and length apart would give 26..101: kept inside the source.
      {"scaled past the edge", {0, 0, 100, 50}, {-51, 0, 149, 100}, 0, 0, 1, {26, 0, 100, 50}, {0, 0, 149, 100}},
      {"scaled past the edge mirrored", {0, 0, 100, 50}, {-51, 0, 149, 100}, 0, DRAW_MIRROR, 1, {0, 0, 74, 50},
       {0, 0, 149, 100}},
      {"shrunk bottom", {0, 0, 200, 200}, {0, 550, 100, 650}, 0, 0, 1, {0, 0, 200, 100}, {0, 550, 100, 600}},
  };
  for (const ClipCase& c : cases) {
    CClipper clip = Screen();
    RECT s = c.source, t = c.target;
    EXPECT_EQ(clip.Clip(&s, &t, c.world, c.flags), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(s, c.wantSource) << c.what;
      EXPECT_EQ(t, c.wantTarget) << c.what;
    }
  }
}

TEST(CClipperTest, WorldTargetsFollowTheScroll) {
  // This world allows scrolling up to 800 and 600, so neither value below is clamped.
  CClipper clip = Screen(1600, 1200);
  clip.SetScrollX(500);
  clip.SetScrollY(100);
  RECT s{0, 0, 100, 100}, t{450, 150, 550, 250};
  ASSERT_EQ(clip.Clip(&s, &t, 1, 0), 1);
  // 450 - 500 = -50, so 50 columns go from target and source alike; 150 - 100 = 50 needs no cut.
  EXPECT_EQ(t, (RECT{0, 50, 50, 150}));
  EXPECT_EQ(s, (RECT{50, 0, 100, 100}));
  // The same rectangle in screen coordinates is not shifted.
  RECT s2{0, 0, 100, 100}, t2{450, 150, 550, 250};
  ASSERT_EQ(clip.Clip(&s2, &t2, 0, 0), 1);
  EXPECT_EQ(t2, (RECT{450, 150, 550, 250}));
}

// Every clipped scaled draw keeps its source inside the original rectangle.
TEST(CClipperTest, ScaledCutsStayInsideTheSource) {
  CClipper clip = Screen();
  for (int32_t tw = 1; tw < 300; tw += 7) {
    for (int32_t x = -400; x < 820; x += 13) {
      for (uint32_t flags : {0u, uint32_t{DRAW_MIRROR}}) {
        // The source starts at 3, so a cut measured from 0 instead of from its left edge would
        // show.
        RECT s{3, 0, 103, 10}, t{x, 0, x + tw, 10};
        if (!clip.Clip(&s, &t, 0, flags)) continue;
        EXPECT_GE(s.left, 3);
        EXPECT_LE(s.right, 103);
        // Equality is allowed: one visible column of a 295-wide target is about a third of a
        // source column, which can round to none.
        EXPECT_LE(s.left, s.right);
      }
    }
  }
}

}  // namespace

namespace {

// Rectangles from archive data may hold any 32-bit value: no overflow, and a
// target spanning the whole range shows the view with its source cut to match.
TEST(CClipperTest, ExtremeCoordinatesStayDefined) {
  CClipper clip = Screen(2000000000, 600);
  clip.SetScrollX(INT32_MAX);
  EXPECT_EQ(clip.scrollX, 2000000000 - 800);
  // Shifted by the scroll this target lies near -4.1 billion, below the 32-bit range. It must
  // count as left of the view and not wrap round into it.
  RECT s{0, 0, 10, 10}, t{INT32_MIN, 0, INT32_MIN + 10, 10};
  EXPECT_EQ(clip.Clip(&s, &t, 1, 0), 0);
  // The target is 4294967295 wide, more than a signed 32-bit length can hold. The view shows only
  // a sliver of the 100 source columns, so the source is checked against bounds, not exact values.
  RECT s2{0, 0, 100, 100}, t2{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  ASSERT_EQ(clip.Clip(&s2, &t2, 0, DRAW_MIRROR), 1);
  EXPECT_EQ(t2, (RECT{0, 0, 800, 600}));
  EXPECT_GE(s2.left, 0);
  EXPECT_LE(s2.right, 100);
  // Here the source spans the range: scaling the 5 columns cut from 105 multiplies by a width of
  // 4294967295, which needs more than 32 bits.
  RECT s3{INT32_MIN, 0, INT32_MAX, 10}, t3{-5, 0, 100, 10};
  EXPECT_EQ(clip.Clip(&s3, &t3, 0, 0), 1);
}

}  // namespace
