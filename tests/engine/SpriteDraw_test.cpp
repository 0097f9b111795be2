// Sprites drawn through the display layer on the headless backend; each
// presented frame is compared with a picture built pixel by pixel here.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "engine/CAnimation.h"
#include "engine/CFXMask.h"
#include "engine/CSprite.h"
#include "platform/Clock.h"
#include "tests/fixtures/HeadlessScreen.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

using fixtures::HotFrame;
using fixtures::Picture16;

constexpr int kW = 64;
constexpr int kH = 48;
constexpr uint16_t kGround = 0x0841;  // no sheet colour

uint16_t Colour(uint8_t index) { return fixtures::To565(fixtures::kSheetPalette[index]); }

// Two 6 x 4 frames side by side. Frame 2 has a different colour in each
// column and row, and key pixels at its top-left corner and on a diagonal, so
// every mirror, flip and misplacement shows.
std::vector<std::vector<uint8_t>> PatternRows() {
  std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(12, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t v = static_cast<uint8_t>(2 + (x + 2 * y) % 6);
      if ((x == 0 && y == 0) || x == y + 2) v = fixtures::kKeyIndex;
      rows[y][6 + x] = v;
    }
  return rows;
}

class SpriteDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock);
    screen.draw.FillScreen(kGround, 0);
  }
  void TearDown() override { plat::SetClock(nullptr); }

  // The expected picture of frame `frame` of `rows` placed with its top-left
  // at (left, top), mirrored and flipped as asked, over the ground.
  static void Paint(Picture16& pic, const std::vector<std::vector<uint8_t>>& rows, const RECT& frame, int left, int top,
                    bool mirror, bool flip) {
    const int w = frame.Width(), h = frame.Height();
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u) {
        const int sx = frame.left + (mirror ? w - 1 - u : u);
        const int sy = frame.top + (flip ? h - 1 - v : v);
        const uint8_t index = rows[sy][sx];
        if (index != fixtures::kKeyIndex) pic.Set(left + u, top + v, Colour(index));
      }
  }

  plat::VirtualClock clock;
  fixtures::HeadlessScreen screen{kW, kH};
};

TEST_F(SpriteDrawTest, PlacementMirrorFlipAndClippingMatchTheExpectedPixels) {
  const auto rows = PatternRows();
  auto sheet = fixtures::MakeFrameSheet(12, 4, rows, {HotFrame{0, 0, 6, 4, 0, 0, 0}, HotFrame{6, 0, 12, 4, 2, 1, 0}});
  ASSERT_EQ(screen.draw.RegisterBitmap(sheet.bitmap.get(), 0), 1);
  struct Case {
    const char* name;
    int32_t mirror, flip, x, y;
    int left, top;  // where the frame's top-left lands
  };
  // Frame 2 has offset (2, 1); the hotspot is (3, 2): unmirrored dx = 2 - 3,
  // mirrored dx = 3 - 6 - 2; dy = 1 - 2.
  const Case cases[] = {
      {"plain", 0, 0, 20, 20, 19, 19},
      {"mirrored", 1, 0, 20, 20, 15, 19},
      {"flipped", 0, 1, 20, 20, 19, 19},
      {"mirrored and flipped", 1, 1, 20, 20, 15, 19},
      {"cut at the left and top edges", 0, 0, -1, 0, -2, -1},
      {"cut at the right and bottom edges", 1, 0, 66, 48, 61, 47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen.draw.FillScreen(kGround, 0);
    CSprite s;
    fixtures::AttachSheet(s, sheet);
    s.SetFrame(2);
    s.SetHotspot(3, 2);
    s.mirror = c.mirror;
    s.flip = c.flip;
    s.SetPosition(c.x, c.y);
    s.Draw(&screen.draw);
    Picture16 want(kW, kH, kGround);
    Paint(want, rows, RECT{6, 0, 12, 4}, c.left, c.top, c.mirror, c.flip);
    const Picture16 got = screen.PresentAndCapture();
    EXPECT_TRUE(got == want) << fixtures::DescribeDifference(got, want);
    // The pixel hit test agrees with what is on screen.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(s.HitTest(x, y, 1), got.At(x, y) != kGround ? 1 : 0) << x << "," << y;
  }
}

TEST_F(SpriteDrawTest, ScaledHiddenAndFrameZeroSprites) {
  const auto rows = PatternRows();
  auto sheet = fixtures::MakeFrameSheet(12, 4, rows, {HotFrame{0, 0, 6, 4, 0, 0, 0}, HotFrame{6, 0, 12, 4, 2, 1, 0}});
  ASSERT_EQ(screen.draw.RegisterBitmap(sheet.bitmap.get(), 0), 1);
  CSprite big;
  fixtures::AttachSheet(big, sheet);
  big.SetHotspot(1, 1);
  big.SetScalePercent(250, 1);
  big.SetPosition(10, 10);  // dx = round(-1 x 2.5) = -3 (away from zero); 6 x 4 becomes 15 x 10
  CSprite hidden;
  fixtures::AttachSheet(hidden, sheet);
  hidden.SetPosition(40, 30);
  hidden.SetVisible(0, 0);
  CSprite none;
  fixtures::AttachSheet(none, sheet);
  none.SetPosition(40, 5);
  none.SetFrame(0);
  for (CSprite* s : {&big, &hidden, &none}) s->Draw(&screen.draw);
  Picture16 want(kW, kH, kGround);
  want.FillRect(7, 7, 22, 17, Colour(1));
  const Picture16 got = screen.PresentAndCapture();
  EXPECT_TRUE(got == want) << fixtures::DescribeDifference(got, want);
}

TEST_F(SpriteDrawTest, OutlineDrawsTheSilhouetteAroundTheFrameInThePulseColour) {
  auto sheet = fixtures::MakeFrameSheet(4, 4, fixtures::StripRows(1, 4, 4), fixtures::StripFrames(1, 4, 4));
  ASSERT_EQ(screen.draw.RegisterBitmap(sheet.bitmap.get(), 0), 1);
  CSprite s;
  fixtures::AttachSheet(s, sheet);
  s.SetPixelFormat(screen.draw.GetPixelFormat());
  s.outlineBaseColor = s.outlineColor = screen.draw.MakeColor(255, 0, 0);
  s.outline = 1;
  s.StartPulseTimer();
  s.SetPosition(10, 10);
  clock.AdvanceBy(21 * plat::kNsPerMs);
  s.Draw(&screen.draw);
  const uint16_t pulse = 0xF800 | (2 << 5) | 1;  // red with green + 2 and blue + 1
  EXPECT_EQ(sheet.bitmap->silhouetteColor, pulse);
  Picture16 want(kW, kH, kGround);
  want.FillRect(9, 9, 15, 15, pulse);
  want.FillRect(10, 10, 14, 14, Colour(1));
  const Picture16 got = screen.PresentAndCapture();
  EXPECT_TRUE(got == want) << fixtures::DescribeDifference(got, want);
}

// A hero with one stand animation for facing 90 (a 6 x 4 figure with a key
// column on its right) and a grey 6 x 2 shadow lying one row into the figure,
// turned to 270 and placed at (30, 30) with hotspot (3, 4).
struct MirroredHero {
  explicit MirroredHero(CQelDraw& draw) {
    draw.RegisterBitmap(stand.bitmap.get(), 0);
    draw.RegisterBitmap(shade.bitmap.get(), 0);
    fixtures::AttachSheet(standAnim, stand);
    fixtures::AttachSheet(shadowAnim, shade);
    hero.SetHotspot(3, 4);
    hero.AddStand(90, &standAnim);
    hero.AddShadow(90, &shadowAnim);
    hero.facing = hero.targetFacing = 270;
    hero.SetPosition(30, 30);
    hero.RequestAction(0);
  }
  // Mirrored: dx = 3 - 6 - 0 = -3; the figure covers (27, 26)-(33, 30), the
  // shadow (27, 29)-(33, 31) under it.
  Picture16 Expected(bool withShadow) const {
    Picture16 want(kW, kH, kGround);
    if (withShadow) want.FillRect(27, 29, 33, 31, Colour(7));
    for (int v = 0; v < 4; ++v)
      for (int u = 0; u < 6; ++u) {
        const uint8_t index = standRows[v][5 - u];
        if (index != fixtures::kKeyIndex) want.Set(27 + u, 26 + v, Colour(index));
      }
    return want;
  }

  std::vector<std::vector<uint8_t>> standRows = std::vector<std::vector<uint8_t>>(4, {2, 3, 4, 5, 6, fixtures::kKeyIndex});
  fixtures::Sheet stand = fixtures::MakeFrameSheet(6, 4, standRows, {HotFrame{0, 0, 6, 4, 0, 0, 0}}, 0x80003);
  fixtures::Sheet shade = fixtures::MakeFrameSheet(6, 2, std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(6, 7)),
                                                   {HotFrame{0, 0, 6, 2, 0, 3, 0}}, 0x80052);
  CAnimation standAnim, shadowAnim;
  CCharacterAnim hero;
};

TEST_F(SpriteDrawTest, HeroFacingAwayFromItsSheetIsDrawnMirroredOverItsShadow) {
  MirroredHero h(screen.draw);
  CCharacterAnim& hero = h.hero;
  CAnimation& standAnim = h.standAnim;
  const Picture16 want = h.Expected(true);
  hero.Update(&screen.draw, nullptr);
  EXPECT_EQ(standAnim.mirror, 1);
  Picture16 got = screen.PresentAndCapture();
  EXPECT_TRUE(got == want) << fixtures::DescribeDifference(got, want);

  // Without shadows only the figure is drawn; hidden, nothing.
  screen.draw.FillScreen(kGround, 0);
  hero.SetShadow(0);
  hero.Update(&screen.draw, nullptr);
  const Picture16 bare = h.Expected(false);
  got = screen.PresentAndCapture();
  EXPECT_TRUE(got == bare) << fixtures::DescribeDifference(got, bare);
  screen.draw.FillScreen(kGround, 0);
  hero.SetVisible(0, 0);
  hero.Update(&screen.draw, nullptr);
  got = screen.PresentAndCapture();
  EXPECT_TRUE(got == Picture16(kW, kH, kGround));
}

TEST_F(SpriteDrawTest, HeroInADepthZoneIsHiddenBehindThatZonesOcclusionPlane) {
  // Columns 28 and 29 of the location belong to occlusion plane 2 (green bit
  // 4); zone 2 covers every row, so the hero there is drawn with mask bit 2.
  auto picture = fixtures::MakePicture24(kW, kH, [](int x, int) {
    return fixtures::Rgb{96, static_cast<uint8_t>(x == 28 || x == 29 ? 0x11 : 0x01), 0};
  });
  std::unique_ptr<CFXMask> mask(CFXMask::Build(picture.get()));
  ASSERT_NE(mask, nullptr);
  mask->SetZoneRows(2, 0, kH);
  screen.draw.SetOcclusionMask(mask->mask);
  MirroredHero h(screen.draw);
  h.hero.SetScaleMap(mask.get());
  h.hero.Update(&screen.draw, nullptr);
  EXPECT_EQ(h.standAnim.maskBits, static_cast<uint32_t>(DRAW_MASK_BIT2));
  Picture16 want = h.Expected(true);
  want.FillRect(28, 0, 30, kH, kGround);
  Picture16 got = screen.PresentAndCapture();
  EXPECT_TRUE(got == want) << fixtures::DescribeDifference(got, want);

  // Outside every zone the hero is drawn whole.
  mask->zones[1] = RECT{-1, -1, -1, -1};
  screen.draw.FillScreen(kGround, 0);
  h.hero.Update(&screen.draw, nullptr);
  got = screen.PresentAndCapture();
  EXPECT_TRUE(got == h.Expected(true)) << fixtures::DescribeDifference(got, h.Expected(true));
  screen.draw.SetOcclusionMask(nullptr);
  h.hero.SetScaleMap(nullptr);
}

}  // namespace
