/*
 * Checks a 16-bit display: modes and pixel formats, the bitmap registry, backgrounds redrawn
 * through dirty rectangles, sprite draws, fades, screen capture and lost surfaces. Display sets up
 * the drawing object on a headless backend and records presented frames, while Sheet makes 8-bit
 * sprites whose pixels are known by formula. The comparison tests fill the back buffer, copy it,
 * let a per-pixel reference draw into the copy and demand that the display's picture be equal in
 * every pixel. Random cases come from generators with fixed seeds, so a failing round can be
 * repeated.
 */
#include "engine/CQelDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "engine/BlitFlags.h"
#include "engine/CBitmap.h"
#include "engine/PixelSpans.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/ReferenceBlitter.h"

namespace {

using fixtures::Rgb;
using plat::Surface16;

// One presented picture, copied without row padding, so a pixel is found from the width alone.
struct Frame {
  std::vector<uint16_t> px;
  int w, h;
  bool is565;
  uint16_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// A display on the headless backend, 800 x 600 (or smaller), recording every
// presented frame.
class Display {
 public:
  // The screen masks are set before SetMode, because the pixel format is taken from them. View and
  // world start at the size of the screen; a test that scrolls enlarges the world first.
  explicit Display(bool is565 = true, int32_t w = 800, int32_t h = 600) {
    plat::SetBackend(&backend);
    // The sink captures this, so the object must stay where it is until the destructor removes the
    // sink.
    plat::SetFrameSink([this](const uint16_t* px, int fw, int fh, int pitch, bool f565, uint64_t) {
      Frame f{{}, fw, fh, f565};
      for (int y = 0; y < fh; ++y) {
        // The pitch counts bytes and may be larger than a row of pixels, so rows are stepped
        // through a byte pointer and only fw pixels are kept from each.
        const uint16_t* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(px) + y * pitch);
        f.px.insert(f.px.end(), row, row + fw);
      }
      frames.push_back(std::move(f));
    });
    draw.Device().SetScreenMasks(is565 ? plat::kMasks565 : plat::kMasks555);
    EXPECT_EQ(draw.Init(0), 1);
    EXPECT_EQ(draw.SetMode(w, h, 16, true), 1);
    clipper.viewWidth = w;
    clipper.viewHeight = h;
    clipper.worldWidth = w;
    clipper.worldHeight = h;
    draw.SetClipper(&clipper);
  }
  // The drawing object is shut down while its backend is still installed. Sink and backend are
  // then taken out of the platform before the members they refer to are destroyed.
  ~Display() {
    draw.Shutdown();
    plat::SetFrameSink(nullptr);
    plat::SetBackend(nullptr);
  }
  Surface16& Back() { return *draw.BackBuffer(); }

  // First member, so it is destroyed last and outlives draw.
  plat::HeadlessBackend backend;
  CQelDraw draw;
  CClipper clipper;
  std::vector<Frame> frames;
};

// A sheet whose index is (x + 3y) % 250 + 1 with the key at index 0 on a
// diagonal band, and a table with distinct colours.
struct Sheet {
  std::unique_ptr<CColorLUT> lut;
  std::unique_ptr<CBitmap> bmp;
  // Pixel (0, 0) has the key, since 0 % 9 is 0, and its right neighbour (1, 0) has index 1 % 250 +
  // 1 = 2. Several tests below use that pair as one transparent and one opaque pixel. Palette
  // values wrap at 256 through the casts.
  Sheet(uint32_t w, uint32_t h, uint32_t id, uint32_t kind = KIND_IMAGE_A) {
    std::vector<Rgb> pal(256);
    for (int i = 0; i < 256; ++i)
      pal[i] = Rgb{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13)};
    // Magenta is the key colour; it becomes 0xF81F in 5-6-5 and 0x7C1F in 5-5-5.
    pal[0] = Rgb{255, 0, 255};
    lut = fixtures::MakeColorTable(pal);
    bmp = fixtures::MakeSheet(w, h, [](int x, int y) { return (x + y) % 9 == 0 ? 0 : (x + 3 * y) % 250 + 1; },
                              lut.get(), id, kind);
    bmp->colorKeyed = 1;
  }
};

// A view of the vector, not a copy: the vector must not be resized while the reference draws into
// it. The last value is the row length in bytes, two per pixel.
fixtures::RefSurface RefOf(std::vector<uint16_t>& px, int w, int h) { return {px.data(), w, h, w * 2}; }

// Copies row by row, so that any padding at the end of a surface row stays out of the comparison.
std::vector<uint16_t> Pixels(Surface16& s) {
  std::vector<uint16_t> out;
  for (int y = 0; y < s.Height(); ++y) out.insert(out.end(), s.Row(y), s.Row(y) + s.Width());
  return out;
}

TEST(CQelDrawTest, PixelFormatAndColoursFollowTheScreenMasks) {
  struct Case {
    plat::PixelMasks masks;
    PixelFormat format;
    uint16_t magenta;
  } cases[] = {
      {plat::kMasks565, PIXEL_FORMAT_565, 0xF81F},
      {plat::kMasks555, PIXEL_FORMAT_555, 0x7C1F},
      {{0x0F00, 0x00F0, 0x000F}, PIXEL_FORMAT_NONE, 0x0F0F},  // 4-4-4
      {{0x001F, 0x07E0, 0xF800}, PIXEL_FORMAT_565, 0xF81F},  // blue on top
  };
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  // For 4-4-4 no supported format is reported, but colours are still built from the masks: full
  // red and blue give 0x0F00 + 0x000F = 0x0F0F. With red and blue exchanged the format still
  // counts as 5-6-5, and magenta is the same value because it fills both fields.
  for (const Case& c : cases) {
    CQelDraw draw;
    draw.Device().SetScreenMasks(c.masks);
    ASSERT_EQ(draw.Init(0), 1);
    ASSERT_EQ(draw.SetMode(80, 60, 16, true), 1);
    EXPECT_EQ(draw.GetPixelFormat(), c.format);
    EXPECT_EQ(draw.MakeColor(255, 0, 255), c.magenta);
    EXPECT_EQ(draw.ConversionCache()->colorKey, c.magenta);
  }
  plat::SetBackend(nullptr);
}

TEST(CQelDrawTest, RefreshRateIsTheLastRisingRateUpTo85) {
  EXPECT_EQ(CQelDraw::PickRefreshRate({60, 75, 85, 100}), 85u);
  // The search stops where the list falls: 60 after 75 ends it, so 85 is not reached.
  EXPECT_EQ(CQelDraw::PickRefreshRate({75, 60, 85}), 75u);
  EXPECT_EQ(CQelDraw::PickRefreshRate({}), 0u);
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  CQelDraw draw;
  draw.Device().SetModeRefreshRates({60, 72, 90});
  draw.Init(0);
  EXPECT_EQ(draw.GetRefreshRate(), 72u);
  draw.SetMode(800, 600, 16, true);  // full screen takes the desktop's rate
  EXPECT_EQ(draw.GetRefreshRate(), 60u);
  plat::SetBackend(nullptr);
}

TEST(CQelDrawTest, WindowedModeNeedsA16BitDesktop) {
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  CQelDraw draw;
  draw.Init(0);
  draw.Device().SetDesktopBits(32);
  EXPECT_EQ(draw.SetMode(800, 600, 16, false), 0);
  EXPECT_EQ(draw.BackBuffer(), nullptr);
  EXPECT_EQ(draw.IsReady(), 0);
  // The failed attempt must not spoil the object; the same one takes the mode once the desktop has
  // 16 bits.
  draw.Device().SetDesktopBits(16);
  EXPECT_EQ(draw.SetMode(800, 600, 16, false), 1);
  EXPECT_EQ(draw.IsReady(), 1);
  EXPECT_EQ(draw.IsFullScreen(), 0);
  plat::SetBackend(nullptr);
}

TEST(CQelDrawTest, RegistryCountsAndFlags) {
  Display d;
  Sheet sheet(16, 16, 0x1001);
  auto bg = fixtures::MakePicture24(40, 30, [](int x, int y) { return Rgb{static_cast<uint8_t>(x), 0, static_cast<uint8_t>(y)}; },
                                    0x2001, KIND_BACKGROUND);
  CQelDraw& draw = d.draw;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(draw.RegisterBitmap(sheet.bmp.get(), i == 1 ? uint32_t{BITMAP_SCENE_SCOPED} : 0u), 1);
    ASSERT_EQ(draw.RegisterBitmap(bg.get(), 0), 1);
  }
  const CQelDraw::BitmapEntry* e = draw.FindEntry(0x1001);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->refCount, 0);  // an 8-bit sheet has no surface and no count
  EXPECT_EQ(e->surface, nullptr);
  EXPECT_EQ(e->flags, uint32_t{BITMAP_COLOR_KEYED | BITMAP_SCENE_SCOPED});  // flags are ORed in
  EXPECT_EQ(sheet.bmp->keyColor, 0xF81Fu);
  const CQelDraw::BitmapEntry* b = draw.FindEntry(0x2001);
  ASSERT_TRUE(b && b->surface);
  EXPECT_EQ(b->refCount, 3);
  EXPECT_EQ(b->flags, uint32_t{BITMAP_IN_VIDEO_MEMORY});

  EXPECT_EQ(draw.UnregisterBitmap(0x1001, 0), 1);  // one call removes the sheet
  EXPECT_EQ(draw.FindEntry(0x1001), nullptr);
  EXPECT_EQ(draw.UnregisterBitmap(0x1001, 0), 0);
  EXPECT_EQ(draw.UnregisterBitmap(0x2001, 0), 1);
  EXPECT_EQ(draw.UnregisterBitmap(0x2001, 0), 1);
  EXPECT_NE(draw.FindEntry(0x2001), nullptr);
  EXPECT_EQ(draw.UnregisterBitmap(0x2001, 0), 1);  // the third call removes the background
  EXPECT_EQ(draw.FindEntry(0x2001), nullptr);

  // Scene-scoped entries go whatever their count; kinds outside 1..7 and
  // objects that are not bitmaps are refused.
  draw.RegisterBitmap(bg.get(), BITMAP_SCENE_SCOPED);
  draw.RegisterBitmap(bg.get(), 0);
  draw.RegisterBitmap(sheet.bmp.get(), 0);
  // The background holds a count of 2 here and still goes with one call; the sheet was registered
  // without the scene flag and stays.
  draw.ReleaseSceneBitmaps();
  EXPECT_EQ(draw.FindEntry(0x2001), nullptr);
  EXPECT_NE(draw.FindEntry(0x1001), nullptr);
  bg->kind = 8;
  EXPECT_EQ(draw.RegisterBitmap(bg.get(), 0), 0);
  // Put back so that the wrong category alone is the reason for the next refusal.
  bg->kind = KIND_BACKGROUND;
  bg->category = CATEGORY_DATA;
  EXPECT_EQ(draw.RegisterBitmap(bg.get(), 0), 0);
  bg->category = CATEGORY_BITMAP;
  // With 1 as second argument the call empties the registry although no entry is named, as the
  // count of 0 below shows.
  EXPECT_EQ(draw.UnregisterBitmap(0, 1), 1);
  EXPECT_EQ(draw.RegistryCount(), 0u);

  // Without video memory the surface goes to system memory.
  draw.Device().SetVideoMemoryAvailable(false);
  ASSERT_EQ(draw.RegisterBitmap(bg.get(), 0), 1);
  EXPECT_EQ(draw.FindEntry(0x2001)->flags, uint32_t{BITMAP_IN_SYSTEM_MEMORY});
}

TEST(CQelDrawTest, FailingBackgroundShowsItsMessageAndRegistersNothing) {
  Display d;
  auto bg = fixtures::MakePicture24(10, 10, [](int, int) { return Rgb{1, 2, 3}; }, 0x2002, KIND_BACKGROUND);
  // Two failures are needed: the first hits the try in video memory and the second the fallback to
  // system memory.
  d.draw.Device().FailSurfaceCreations(2);
  EXPECT_EQ(d.draw.RegisterBitmap(bg.get(), 0), 0);
  EXPECT_EQ(d.draw.FindEntry(0x2002), nullptr);
  ASSERT_EQ(d.backend.ErrorLog().size(), 1u);
  EXPECT_EQ(d.backend.ErrorLog()[0].first, "Brokel - Error!");
  EXPECT_EQ(d.backend.ErrorLog()[0].second, "CreateOffscreenBuffer for Background failed!");
  // A picture whose rows are too short for its width cannot be copied.
  bg->stride = 4;
  // Both planned failures are used up, so the surface is created and the copy is what fails: 10
  // pixels of 24 bits need 30 bytes a row, and the stride says 4. No entry is left behind.
  EXPECT_EQ(d.draw.RegisterBitmap(bg.get(), 0), 0);
  EXPECT_EQ(d.backend.ErrorLog().back().second, "CopyBitmap for Background failed!");
  EXPECT_EQ(d.draw.FindEntry(0x2002), nullptr);
}

TEST(CQelDrawTest, BackgroundIsConvertedAndRedrawnInDirtyRectangles) {
  for (bool is565 : {true, false}) {
    Display d(is565, 200, 100);
    auto bg = fixtures::MakePicture24(300, 100, [](int x, int y) {
      return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y * 2), static_cast<uint8_t>(x ^ y)};
    }, 0x2003, KIND_BACKGROUND);
    d.clipper.worldWidth = 300;
    // The picture is 300 wide and the view 200, so screen column x shows picture column x + 40,
    // which is what expect computes.
    d.clipper.SetScrollX(40);
    ASSERT_EQ(d.draw.RegisterBitmap(bg.get(), 0), 1);
    ASSERT_EQ(d.draw.DrawBackground(0x2003, 0), 1);
    auto expect = [&](int x, int y) {
      const Rgb c{static_cast<uint8_t>(x + 40), static_cast<uint8_t>(y * 2), static_cast<uint8_t>((x + 40) ^ y)};
      return is565 ? fixtures::To565(c) : fixtures::To555(c);
    };
    for (int y = 0; y < 100; y += 7)
      for (int x = 0; x < 200; x += 3) ASSERT_EQ(d.Back().At(x, y), expect(x, y)) << x << "," << y;
    EXPECT_TRUE(d.draw.DirtyList(d.draw.CurrentList()).empty());

    // Dirty rectangles reaching outside the screen are cut to it.
    d.draw.FillScreen(0, 0);
    // Cut to a 200 x 100 screen, the first two leave the corners (0, 0)-(10, 10) and (190,
    // 90)-(200, 100), and the third leaves nothing. Pixels elsewhere must keep the 0 of the fill.
    const RECT dirty[] = {{-50, -20, 10, 10}, {190, 90, 400, 300}, {500, 0, 600, 10}};
    for (const RECT& r : dirty) d.draw.AddDirtyRect(&r);
    ASSERT_EQ(d.draw.DrawBackground(0x2003, 1), 1);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const bool inside = (x < 10 && y < 10) || (x >= 190 && y >= 90);
        ASSERT_EQ(d.Back().At(x, y), inside ? expect(x, y) : 0) << x << "," << y;
      }
  }
}

TEST(CQelDrawTest, OverlappingDirtyRectanglesRestoreExactlyTheirArea) {
  std::mt19937 rng(7);
  Display d(true, 200, 100);
  auto bg = fixtures::MakePicture24(260, 120, [](int x, int y) {
    return Rgb{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 2), static_cast<uint8_t>(x ^ y)};
  }, 0x2004, KIND_BACKGROUND);
  d.clipper.worldWidth = 260;
  d.clipper.worldHeight = 120;
  ASSERT_EQ(d.draw.RegisterBitmap(bg.get(), 0), 1);
  for (int round = 0; round < 40; ++round) {
    // The offsets drawn can be larger than the room of 60 columns and 20 rows, so the check below
    // reads the real scroll position back from the clipper.
    d.clipper.SetScrollX(static_cast<int32_t>(rng() % 80));
    d.clipper.SetScrollY(static_cast<int32_t>(rng() % 30));
    // Marks pixels that no dirty rectangle covers, so a redraw that reaches too far shows up.
    d.draw.FillScreen(0x0001, 0);
    std::vector<RECT> dirty;
    const int count = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) {
      const int32_t x = static_cast<int32_t>(rng() % 260) - 30, y = static_cast<int32_t>(rng() % 140) - 20;
      dirty.push_back(RECT{x, y, x + 1 + static_cast<int32_t>(rng() % 70), y + 1 + static_cast<int32_t>(rng() % 50)});
      d.draw.AddDirtyRect(&dirty.back());
    }
    // Copied before the draw, which empties the list. The check uses the stored rectangles and not
    // those passed in, since they are widened when added.
    const std::vector<RECT> stored = d.draw.DirtyList(d.draw.CurrentList());
    ASSERT_EQ(d.draw.DrawBackground(0x2004, 1), 1);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        bool inside = false;
        for (const RECT& r : stored) inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        const int wx = x + d.clipper.scrollX, wy = y + d.clipper.scrollY;
        const uint16_t want =
            inside ? fixtures::To565(Rgb{static_cast<uint8_t>(wx * 3), static_cast<uint8_t>(wy * 2),
                                         static_cast<uint8_t>(wx ^ wy)})
                   : 0x0001;
        ASSERT_EQ(d.Back().At(x, y), want) << "round " << round << " at " << x << "," << y;
      }
    EXPECT_TRUE(d.draw.DirtyList(d.draw.CurrentList()).empty());
  }
}

TEST(CQelDrawTest, DirtyRectanglesAreWidenedAndCapped) {
  // The odd width matters: the rectangle for the whole screen is rounded to even columns as well
  // and ends at 802, one past the screen.
  Display d(true, 801, 600);
  const RECT r{3, 0, 7, 10};
  d.draw.FillScreen(0, 0);
  d.draw.AddDirtyRect(&r);
  ASSERT_EQ(d.draw.DirtyList(1).size(), 1u);
  // Left edges go down and right edges up to an even column: 3 becomes 2 and 7 becomes 8. Rows are
  // left as they are.
  EXPECT_EQ(d.draw.DirtyList(1)[0], (RECT{2, 0, 8, 10}));
  // A null rectangle means the whole screen, is entered in both lists and replaces what was there.
  d.draw.AddDirtyRect(nullptr);
  EXPECT_EQ(d.draw.CurrentList(), 1);
  EXPECT_EQ(d.draw.DirtyList(0), (std::vector<RECT>{{0, 0, 802, 600}}));
  EXPECT_EQ(d.draw.DirtyList(1), (std::vector<RECT>{{0, 0, 802, 600}}));
  for (int i = 0; i < 1000; ++i) d.draw.AddDirtyRect(&r);
  EXPECT_LE(d.draw.DirtyList(1).size(), CQelDraw::kMaxDirtyRects);
  // The fill of dirty rectangles outside the screen stays inside it.
  const RECT out{700, 500, 2000, 2000};
  d.draw.AddDirtyRect(&out);
  EXPECT_EQ(d.draw.FillScreen(0x1234, 1), 1);
  // Column 800 and row 599 are the last of the screen and lie in the rectangle, which runs on to
  // 2000.
  EXPECT_EQ(d.Back().At(800, 599), 0x1234);
}

// Sprites drawn through the display equal the reference conversion at the
// clipped place, for plain, mirrored, flipped, scaled and masked draws at and
// across every edge of the screen.
TEST(CQelDrawTest, DrawsEqualTheReferenceAtEveryEdge) {
  std::mt19937 rng(99);
  for (bool is565 : {true, false}) {
    Display d(is565, 160, 120);
    Sheet sheet(40, 30, 0x1002);
    ASSERT_EQ(d.draw.RegisterBitmap(sheet.bmp.get(), 0), 1);
    std::vector<uint8_t> maskPx(300 * 200);
    // About one pixel in three carries the bit 0x02, which matters to the draws with
    // DRAW_MASK_BIT1.
    for (auto& m : maskPx) m = static_cast<uint8_t>(rng() % 3 == 0 ? 0x02 : 0);
    auto mask = fixtures::MakeSheet(300, 200, [&](int x, int y) { return maskPx[y * 300 + x]; }, nullptr);
    d.draw.SetOcclusionMask(mask.get());
    d.clipper.worldWidth = 300;
    d.clipper.worldHeight = 200;
    const uint16_t key = is565 ? 0xF81F : 0x7C1F;
    int drawn = 0;
    for (int round = 0; round < 600; ++round) {
      d.clipper.SetScrollX(static_cast<int32_t>(rng() % 200));
      d.clipper.SetScrollY(static_cast<int32_t>(rng() % 100));
      const int32_t world = rng() & 1;
      const uint32_t flags = (rng() & 1 ? uint32_t{DRAW_MIRROR} : 0u) | (rng() & 1 ? uint32_t{DRAW_FLIP_V} : 0u) |
                             (rng() % 3 == 0 ? uint32_t{DRAW_MASK_BIT1} : 0u);
      // Left and top are below 10, and right and bottom are at least 30 and 20, so the source is
      // inside the 40 x 30 sheet and not empty.
      const RECT src{static_cast<int32_t>(rng() % 10), static_cast<int32_t>(rng() % 10),
                     30 + static_cast<int32_t>(rng() % 11), 20 + static_cast<int32_t>(rng() % 11)};
      const int32_t x = static_cast<int32_t>(rng() % 260) - 60, y = static_cast<int32_t>(rng() % 200) - 60;
      const bool scaled = rng() & 1;
      const RECT tgt{x, y, x + (scaled ? 1 + static_cast<int32_t>(rng() % 90) : src.Width()),
                     y + (scaled ? 1 + static_cast<int32_t>(rng() % 70) : src.Height())};
      d.Back().Fill(nullptr, static_cast<uint16_t>(rng()));
      std::vector<uint16_t> want = Pixels(d.Back());
      // The reference: clip as the display does, then convert per pixel.
      RECT cs = src, ct = tgt;
      // Clip trims both rectangles. When it finds nothing visible, want stays the plain fill, and
      // the display must leave the screen alone too.
      if (d.clipper.Clip(&cs, &ct, world, flags) && !cs.IsEmpty()) {
        ++drawn;
        fixtures::RefDraw r;
        // Decided from the clipped sizes, because a random target may happen to have the size of
        // the source.
        const bool isScaled = cs.Width() != ct.Width() || cs.Height() != ct.Height();
        const bool masked = flags & DRAW_MASK_BITS;
        r.member = masked ? (isScaled ? fixtures::RefMember::kMaskedScaled : fixtures::RefMember::kMasked)
                          : (isScaled ? fixtures::RefMember::kScaled : fixtures::RefMember::kBlit);
        r.source = cs;
        r.target = ct;
        r.flags = (is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555) | BLIT_KEY_TRANSPARENT |
                  ((flags & DRAW_MIRROR) ? uint32_t{BLIT_MIRROR} : 0u) | ((flags & DRAW_FLIP_V) ? uint32_t{BLIT_FLIP_ROWS} : 0u) |
                  (flags & DRAW_MASK_BITS);
        r.key = key;
        // The mask lies in world coordinates, so the target's place on screen is moved by the
        // scroll position to find its first mask pixel.
        r.maskOrigin = POINT{ct.left + d.clipper.scrollX, ct.top + d.clipper.scrollY};
        r.mask = fixtures::RefMask{maskPx.data(), 300, 200, 300};
        fixtures::ReferenceConvert(*sheet.bmp, r, RefOf(want, 160, 120));
      }
      ASSERT_EQ(d.draw.DrawBitmap(0x1002, &src, &tgt, world, 0, flags), 1);
      ASSERT_EQ(Pixels(d.Back()), want) << "round " << round;
    }
    // Guards against a test that passes because nearly all draws were clipped away: over 200 of
    // the 600 rounds must show something.
    EXPECT_GT(drawn, 200);
  }
}

// The kept conversion of a sheet follows every change that alters what a draw
// shows: the next draw has the new pixels, as the per-pixel conversion has.
TEST(CQelDrawTest, KeptConversionsFollowTableFormatAndRelease) {
  constexpr uint32_t kId = 0x1010;
  // One event that a kept conversion has to follow. It is applied between two pairs of draws, and
  // is565After names the format in which the later pair is compared.
  struct Case {
    const char* name;
    // Changes the sheet or the display; returns the bitmap now registered under kId.
    std::function<CBitmap*(Display&, Sheet&, Sheet&)> change;
    bool is565After;
  };
  const std::vector<Case> cases = {
      {"a colour table entry changes",
       [](Display&, Sheet& s, Sheet&) {
         for (uint32_t i = 1; i < 40; ++i) {
           s.lut->SetEntry565(i, static_cast<uint16_t>(0x0841 * i));
           s.lut->SetEntry555(i, static_cast<uint16_t>(0x0421 * i));
         }
         return s.bmp.get();
       },
       true},
      {"the sheet is given another colour table",
       [](Display&, Sheet& s, Sheet& other) {
         // Only the pointer changes and the sheet is not registered again, so the next draw must
         // notice the other table by itself.
         s.bmp->colorTable = other.lut.get();
         return s.bmp.get();
       },
       true},
      {"the pixel format switches",
       [](Display& d, Sheet& s, Sheet&) {
         // The masks take effect with the mode set after them. The sheet stays registered across
         // the change and is not announced again.
         d.draw.Device().SetScreenMasks(plat::kMasks555);
         EXPECT_EQ(d.draw.SetMode(96, 64, 16, true), 1);
         return s.bmp.get();
       },
       false},
      {"the sheet is released and another registered under its id",
       [](Display& d, Sheet&, Sheet& other) {
         // Its kept pixels have to go with it, as the cache size of 0 shows; otherwise the new
         // sheet under the same id could be drawn from them.
         EXPECT_EQ(d.draw.UnregisterBitmap(kId, 0), 1);
         EXPECT_EQ(d.draw.SheetCache().Bytes(), 0u);
         other.bmp->id = kId;
         EXPECT_EQ(d.draw.RegisterBitmap(other.bmp.get(), 0), 1);
         return other.bmp.get();
       },
       true},
      {"the scene's sheets are released and another registered",
       [](Display& d, Sheet&, Sheet& other) {
         d.draw.ReleaseSceneBitmaps();
         EXPECT_EQ(d.draw.SheetCache().Bytes(), 0u);
         other.bmp->id = kId;
         EXPECT_EQ(d.draw.RegisterBitmap(other.bmp.get(), 0), 1);
         return other.bmp.get();
       },
       true},
      {"the sheet's pixels change and it is registered again",
       [](Display& d, Sheet& s, Sheet&) {
         for (uint32_t y = 0; y < s.bmp->height; ++y)
           for (uint32_t x = 0; x < s.bmp->width; ++x) s.bmp->Row(y)[x] = static_cast<uint8_t>((x * y) % 7);
         EXPECT_EQ(d.draw.RegisterBitmap(s.bmp.get(), 0), 1);
         return s.bmp.get();
       },
       true},
      {"the cache has no room",
       [](Display& d, Sheet& s, Sheet&) {
         // With no budget nothing may stay in the cache, and the draws must still come out right
         // without it.
         d.draw.SheetCache().SetBudget(0);
         EXPECT_EQ(d.draw.SheetCache().Bytes(), 0u);
         return s.bmp.get();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display d(true, 96, 64);
    Sheet sheet(40, 30, kId), other(40, 30, 0x1011);
    // The other sheet differs in its pixels and its colours.
    for (uint32_t y = 0; y < 30; ++y)
      for (uint32_t x = 0; x < 40; ++x) other.bmp->Row(y)[x] = static_cast<uint8_t>(x % 5 == 0 ? 0 : 200 - x - y);
    // Only the 5-6-5 table is altered; the cases that use the other sheet are all compared in that
    // format.
    for (uint32_t i = 1; i < 256; ++i) other.lut->SetEntry565(i, static_cast<uint16_t>(0xFFFF - 97 * i));
    ASSERT_EQ(d.draw.RegisterBitmap(sheet.bmp.get(), BITMAP_SCENE_SCOPED), 1);
    auto drawAndCheck = [&](CBitmap* bmp, bool is565, uint32_t flags) {
      // Both rectangles measure 35 x 27 and the target lies inside the 96 x 64 screen, so neither
      // clipping nor scaling is involved.
      const RECT src{3, 2, 38, 29}, tgt{20, 10, 55, 37};
      d.Back().Fill(nullptr, 0x0842);
      std::vector<uint16_t> want = Pixels(d.Back());
      fixtures::RefDraw r;
      r.source = src;
      r.target = tgt;
      r.key = is565 ? 0xF81F : 0x7C1F;
      r.flags = (is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555) | BLIT_KEY_TRANSPARENT |
                ((flags & DRAW_MIRROR) ? uint32_t{BLIT_MIRROR} : 0u) |
                ((flags & DRAW_FLIP_V) ? uint32_t{BLIT_FLIP_ROWS} : 0u);
      fixtures::ReferenceConvert(*bmp, r, RefOf(want, 96, 64));
      ASSERT_EQ(d.draw.DrawBitmap(kId, &src, &tgt, 0, 0, flags), 1);
      EXPECT_EQ(Pixels(d.Back()), want);
    };
    // Drawn before the change so that a conversion can already be kept when it happens; without
    // this the later draws would convert for the first time anyway.
    drawAndCheck(sheet.bmp.get(), true, 0);
    drawAndCheck(sheet.bmp.get(), true, DRAW_MIRROR);
    CBitmap* now = c.change(d, sheet, other);
    drawAndCheck(now, c.is565After, 0);
    drawAndCheck(now, c.is565After, DRAW_MIRROR | DRAW_FLIP_V);
    EXPECT_LE(d.draw.SheetCache().Bytes(), d.draw.SheetCache().Budget());
  }
}

// Opaque and translucent draws from the kept conversions, clipped, mirrored
// and flipped, on the wide vector path and on the SSE2 one, against the
// per-pixel reference: convert, then blend the converted area.
TEST(CQelDrawTest, KeptConversionsDrawAsTheReferenceOnEitherVectorPath) {
  std::mt19937 rng(41);
  for (bool wide : {true, false}) {
    // The setting is not tied to a display, so it holds for the displays made below and is put
    // back to true at the end.
    spans::AllowWidePath(wide);
    for (bool is565 : {true, false}) {
      Display d(is565, 160, 120);
      Sheet sheet(70, 40, 0x1005);
      ASSERT_EQ(d.draw.RegisterBitmap(sheet.bmp.get(), 0), 1);
      const uint16_t key = is565 ? 0xF81F : 0x7C1F;
      const uint32_t format = is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555;
      for (int round = 0; round < 300; ++round) {
        const uint32_t flags = (rng() & 1 ? uint32_t{DRAW_MIRROR} : 0u) | (rng() & 1 ? uint32_t{DRAW_FLIP_V} : 0u);
        const bool translucent = rng() % 2 == 0;
        // A third of the rounds use 50, the level at which blending is a plain average; the rest
        // are spread over 0 to 100.
        const int32_t level = rng() % 3 == 0 ? 50 : static_cast<int32_t>(rng() % 101);
        const RECT src{static_cast<int32_t>(rng() % 20), static_cast<int32_t>(rng() % 10),
                       40 + static_cast<int32_t>(rng() % 31), 25 + static_cast<int32_t>(rng() % 16)};
        const int32_t x = static_cast<int32_t>(rng() % 200) - 40, y = static_cast<int32_t>(rng() % 150) - 30;
        const RECT tgt{x, y, x + src.Width(), y + src.Height()};
        d.Back().Fill(nullptr, static_cast<uint16_t>(rng()));
        std::vector<uint16_t> want = Pixels(d.Back());
        RECT cs = src, ct = tgt;
        if (d.clipper.Clip(&cs, &ct, 0, flags)) {
          fixtures::RefDraw r;
          r.source = cs;
          r.key = key;
          r.flags = format | ((flags & DRAW_MIRROR) ? uint32_t{BLIT_MIRROR} : 0u) |
                    ((flags & DRAW_FLIP_V) ? uint32_t{BLIT_FLIP_ROWS} : 0u);
          if (translucent && level == 100) {
            // Invisible: the display leaves the target as it is.
          } else if (translucent) {
            // The area starts as all key and is converted without leaving the key out, so
            // transparent pixels hold the key colour. The blend gets the same key and can skip
            // them.
            std::vector<uint16_t> area(static_cast<size_t>(ct.Width()) * ct.Height(), key);
            r.target = RECT{0, 0, ct.Width(), ct.Height()};
            fixtures::ReferenceConvert(*sheet.bmp, r, RefOf(area, ct.Width(), ct.Height()));
            fixtures::ReferenceBlend(RefOf(area, ct.Width(), ct.Height()), r.target, RefOf(want, 160, 120), ct, level,
                                     is565, key);
          } else {
            r.target = ct;
            r.flags |= BLIT_KEY_TRANSPARENT;
            fixtures::ReferenceConvert(*sheet.bmp, r, RefOf(want, 160, 120));
          }
        }
        // The forcing flag is needed, as this test does not turn the translucency switch on.
        const uint32_t drawFlags = flags | (translucent ? uint32_t{DRAW_TRANSLUCENT | DRAW_FORCE_TRANSLUCENT} : 0u);
        ASSERT_EQ(d.draw.DrawBitmap(0x1005, &src, &tgt, 0, level, drawFlags), 1);
        ASSERT_EQ(Pixels(d.Back()), want) << "round " << round << (wide ? " wide" : " sse2");
      }
      // The display is new for each format, so 1 means that all 300 rounds, plain, mirrored and
      // flipped, were drawn from a single conversion.
      EXPECT_EQ(d.draw.SheetCache().Conversions(), 1u);
    }
  }
  spans::AllowWidePath(true);
}

// The reference picture of a draw into want (w x h): clipped as the display
// clips, converted per pixel, blended at level (-1: opaque, the key left out).
void ExpectDrawn(const CClipper& clipper, const CBitmap& sheet, const RECT& src, const RECT& tgt, uint32_t flags,
                 int32_t level, bool is565, std::vector<uint16_t>* want, int w, int h) {
  RECT cs = src, ct = tgt;
  // Nothing visible: want keeps what the caller put there, the screen before the draw.
  if (!clipper.Clip(&cs, &ct, 0, flags)) return;
  const uint16_t key = is565 ? 0xF81F : 0x7C1F;
  fixtures::RefDraw r;
  r.source = cs;
  r.key = key;
  r.flags = (is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555) | ((flags & DRAW_MIRROR) ? uint32_t{BLIT_MIRROR} : 0u) |
            ((flags & DRAW_FLIP_V) ? uint32_t{BLIT_FLIP_ROWS} : 0u);
  if (level < 0) {
    r.target = ct;
    r.flags |= BLIT_KEY_TRANSPARENT;
    fixtures::ReferenceConvert(sheet, r, RefOf(*want, w, h));
    return;
  }
  // Blending takes two steps: the sheet is converted into an area of its own that starts as all
  // key, and that area is blended onto want at the clipped target.
  std::vector<uint16_t> area(static_cast<size_t>(ct.Width()) * ct.Height(), key);
  r.target = RECT{0, 0, ct.Width(), ct.Height()};
  fixtures::ReferenceConvert(sheet, r, RefOf(area, ct.Width(), ct.Height()));
  fixtures::ReferenceBlend(RefOf(area, ct.Width(), ct.Height()), r.target, RefOf(*want, w, h), ct, level, is565, key);
}

// Sheets as drawn figures are: long runs of every length with a few short
// ones, drawn whole (the draw that cuts no run) and cut, at every alignment
// of the target row, mirrored and flipped, opaque and translucent, on both
// vector paths, against the per-pixel reference.
TEST(CQelDrawTest, LongRunsDrawAsTheReferenceWholeAndCut) {
  constexpr uint32_t kW = 150, kH = 48;
  std::mt19937 rng(7);
  for (bool wide : {true, false}) {
    spans::AllowWidePath(wide);
    for (bool is565 : {true, false}) {
      Display d(is565, 320, 120);
      Sheet sheet(kW, kH, 0x1006);
      // Row y is opaque from y to kW - 1 - y / 3 but for a key pixel every 23 + y columns.
      for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
          // In row 0 this leaves runs of 22 pixels and a last one of 12. In row 47 only column 69
          // is a key inside the figure, which gives one run of 22 and one of 65.
          const bool drawn = x >= y && x < kW - y / 3 && (x + 1) % (23 + y) != 0;
          sheet.bmp->Row(y)[x] = drawn ? static_cast<uint8_t>(1 + (x * 5 + y) % 250) : 0;
        }
      ASSERT_EQ(d.draw.RegisterBitmap(sheet.bmp.get(), 0), 1);
      for (int round = 0; round < 160; ++round) {
        const uint32_t flags = (round & 1 ? uint32_t{DRAW_MIRROR} : 0u) | (round & 2 ? uint32_t{DRAW_FLIP_V} : 0u);
        const bool translucent = round % 5 == 4;
        const bool whole = round % 3 != 0;
        // A whole draw keeps the full width and trims at most 7 rows at the top and bottom; a cut
        // one loses up to 39 columns on each side.
        const RECT src = whole ? RECT{0, static_cast<int32_t>(rng() % 8), static_cast<int32_t>(kW),
                                      static_cast<int32_t>(kH - rng() % 8)}
                               : RECT{static_cast<int32_t>(rng() % 40), 0, static_cast<int32_t>(kW - rng() % 40),
                                      static_cast<int32_t>(kH)};
        // Every alignment within a cache line of the row, some of them cut by the screen's edge.
        const int32_t x = round % 32 + (round % 7 == 0 ? 200 : 0) - (round % 11 == 0 ? 20 : 0);
        const int32_t y = static_cast<int32_t>(rng() % 90) - 10;
        const RECT tgt{x, y, x + src.Width(), y + src.Height()};
        d.Back().Fill(nullptr, static_cast<uint16_t>(rng()));
        std::vector<uint16_t> want = Pixels(d.Back());
        ExpectDrawn(d.clipper, *sheet.bmp, src, tgt, flags, translucent ? 30 : -1, is565, &want, 320, 120);
        const uint32_t drawFlags = flags | (translucent ? uint32_t{DRAW_TRANSLUCENT | DRAW_FORCE_TRANSLUCENT} : 0u);
        // Opaque rounds pass level 30 too; without the translucent flags it must have no effect.
        ASSERT_EQ(d.draw.DrawBitmap(0x1006, &src, &tgt, 0, 30, drawFlags), 1);
        ASSERT_EQ(Pixels(d.Back()), want) << "round " << round << (wide ? " wide" : " sse2");
      }
      EXPECT_EQ(d.draw.SheetCache().Conversions(), 1u);
    }
  }
  spans::AllowWidePath(true);
}

// Every vector path, each draw width from one store of 32 pixels to more
// than four, sources starting on and off a byte of the masks, cut by the
// screen's edges, flipped and mirrored, keyed and unkeyed sheets and keyed
// ones with transparent margins on all four sides (some draws lie wholly in
// a margin), against the per-pixel reference: the pixels outside the draw
// stay as they were.
TEST(CQelDrawTest, OpaqueDrawsOnEveryVectorPathAsTheReference) {
  constexpr uint32_t kW = 150, kH = 40;
  constexpr int32_t kScreenW = 300, kScreenH = 100;
  const int32_t lefts[] = {0, 8, 16, 40, 3, 13};
  // Some lie just below, on and just above multiples of 32, where a further store begins, for
  // example 31, 32 and 33.
  const int32_t widths[] = {1, 7, 31, 32, 33, 64, 65, 96, 100, 128, 129, 142};
  std::mt19937 rng(19);
  for (spans::Path path : {spans::Path::kSse2, spans::Path::kAvx2, spans::Path::kAvx512}) {
    spans::LimitPath(path);
    for (bool is565 : {true, false}) {
      for (int kind = 0; kind < 3; ++kind) {
        // Kind 0 is keyed, kind 1 is not, and kind 2 is keyed with margins.
        const bool keyed = kind != 1, margins = kind == 2;
        Display d(is565, kScreenW, kScreenH);
        Sheet sheet(kW, kH, 0x1007);
        sheet.bmp->colorKeyed = keyed ? 1 : 0;
        if (margins)
          for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x)
              if (x < 21 || x >= 130 - y % 3 || y < 5 || y >= kH - 3) sheet.bmp->Row(y)[x] = 0;
        ASSERT_EQ(d.draw.RegisterBitmap(sheet.bmp.get(), 0), 1);
        for (int round = 0; round < 96; ++round) {
          const int32_t left = lefts[round % 6];
          // Round r + 6k takes left edge r and width (r + 7k) % 12. As 7 and 12 share no factor,
          // the 96 rounds bring every left edge together with every width. The width is cut at the
          // sheet's edge: 142 from column 40 becomes 110.
          const int32_t width = std::min<int32_t>(widths[(round / 6 + round) % 12], kW - left);
          const int32_t top = static_cast<int32_t>(rng() % 8);
          const RECT src{left, top, left + width, static_cast<int32_t>(kH - rng() % 8)};
          const uint32_t flags = (round % 4 == 3 ? uint32_t{DRAW_MIRROR} : 0u) | (round & 4 ? uint32_t{DRAW_FLIP_V} : 0u);
          // Some at the right and bottom edges, where the last store's masked lanes lie past the screen.
          const int32_t x = round % 5 == 0 ? kScreenW - width / 2 : static_cast<int32_t>(rng() % 200) - 20;
          const int32_t y = round % 7 == 0 ? kScreenH - 20 : static_cast<int32_t>(rng() % 80) - 10;
          const RECT tgt{x, y, x + src.Width(), y + src.Height()};
          d.Back().Fill(nullptr, static_cast<uint16_t>(rng()));
          std::vector<uint16_t> want = Pixels(d.Back());
          if (keyed) {
            ExpectDrawn(d.clipper, *sheet.bmp, src, tgt, flags, -1, is565, &want, kScreenW, kScreenH);
          } else {
            // An unkeyed sheet has no transparent pixels, so BLIT_KEY_TRANSPARENT is left out and
            // index 0 is drawn in its own colour. That is why ExpectDrawn, which leaves the key
            // out, does not serve here.
            RECT cs = src, ct = tgt;
            if (d.clipper.Clip(&cs, &ct, 0, flags)) {
              fixtures::RefDraw r;
              r.source = cs;
              r.target = ct;
              r.key = is565 ? 0xF81F : 0x7C1F;
              r.flags = (is565 ? BLIT_FORMAT_565 : BLIT_FORMAT_555) |
                        ((flags & DRAW_MIRROR) ? uint32_t{BLIT_MIRROR} : 0u) |
                        ((flags & DRAW_FLIP_V) ? uint32_t{BLIT_FLIP_ROWS} : 0u);
              fixtures::ReferenceConvert(*sheet.bmp, r, RefOf(want, kScreenW, kScreenH));
            }
          }
          ASSERT_EQ(d.draw.DrawBitmap(0x1007, &src, &tgt, 0, 0, flags), 1);
          ASSERT_EQ(Pixels(d.Back()), want) << "round " << round << " path " << static_cast<int>(path) << " kind "
                                            << kind;
        }
        EXPECT_EQ(d.draw.SheetCache().Conversions(), 1u);
      }
    }
  }
  spans::AllowWidePath(true);
}

TEST(CQelDrawTest, SourcesPastTheSheetAreTrimmed) {
  Display d(true, 100, 100);
  Sheet sheet(20, 20, 0x1003);
  sheet.bmp->colorKeyed = 0;
  d.draw.RegisterBitmap(sheet.bmp.get(), 0);
  d.Back().Fill(nullptr, 0x0001);
  // A frame rectangle from a bad table, 10 pixels past the right and bottom.
  const RECT src{10, 10, 30, 30}, tgt{0, 0, 20, 20};
  ASSERT_EQ(d.draw.DrawBitmap(0x1003, &src, &tgt, 0, 0, 0), 1);
  // The source is cut from 30 to 20 and the target by the same amount, to 10 x 10 pixels, not
  // stretched: (9, 9) shows the sheet's last pixel (19, 19) and (10, 10) keeps the fill.
  EXPECT_EQ(d.Back().At(0, 0), sheet.lut->table565[sheet.bmp->Row(10)[10]]);
  EXPECT_EQ(d.Back().At(9, 9), sheet.lut->table565[sheet.bmp->Row(19)[19]]);
  EXPECT_EQ(d.Back().At(10, 10), 0x0001);
  EXPECT_EQ(d.Back().At(5, 15), 0x0001);
  // Entirely off the sheet: nothing, and no table means nothing either.
  const RECT off{50, 50, 60, 60};
  // A draw with nothing left to show counts as done and returns 1, unlike the one without a colour
  // table below, which returns 0.
  EXPECT_EQ(d.draw.DrawBitmap(0x1003, &off, &tgt, 0, 0, 0), 1);
  sheet.bmp->colorTable = nullptr;
  EXPECT_EQ(d.draw.DrawBitmap(0x1003, &src, &tgt, 0, 0, 0), 0);
  EXPECT_EQ(d.Back().At(10, 10), 0x0001);
}

TEST(CQelDrawTest, TranslucentDrawsBlendUnlessInvisible) {
  Display d(true, 64, 64);
  Sheet sheet(16, 16, 0x1004);
  d.draw.RegisterBitmap(sheet.bmp.get(), 0);
  d.draw.SetTranslucencySwitch(1);
  d.Back().Fill(nullptr, 0x8410);
  d.draw.FillScreen(0x8410, 0);
  const std::vector<uint16_t> before = Pixels(d.Back());
  const RECT src{0, 0, 16, 16}, tgt{8, 8, 24, 24};
  // Level 100 leaves the pixels alone, but the rectangle is still entered in the dirty list.
  ASSERT_EQ(d.draw.DrawBitmap(0x1004, &src, &tgt, 0, 100, DRAW_TRANSLUCENT), 1);
  EXPECT_EQ(Pixels(d.Back()), before);
  EXPECT_EQ(d.draw.DirtyList(1), (std::vector<RECT>{{8, 8, 24, 24}}));
  // Level 50 averages; a key pixel (1, 0)+... stays.
  ASSERT_EQ(d.draw.DrawBitmap(0x1004, &src, &tgt, 0, 50, DRAW_TRANSLUCENT), 1);
  const uint16_t c = sheet.lut->table565[sheet.bmp->Row(0)[1]];
  // Halving a 5-6-5 colour with a shift lets the lowest bit of a channel drop into the next one;
  // the mask 0x7BEF removes those bits. The fill 0x8410 becomes 0x4208.
  EXPECT_EQ(d.Back().At(9, 8), ((c >> 1) & 0x7BEF) + ((0x8410 >> 1) & 0x7BEF));
  EXPECT_EQ(d.Back().At(8, 8), 0x8410);  // index 0, the key
  // With the switch off the draw is opaque, unless forced.
  d.draw.SetTranslucencySwitch(0);
  d.draw.DrawBitmap(0x1004, &src, &tgt, 0, 50, DRAW_TRANSLUCENT);
  EXPECT_EQ(d.Back().At(9, 8), c);
}

TEST(CQelDrawTest, FadeOutAndInStepThroughTheLevels) {
  Display d(true, 32, 16);
  CQelDraw& draw = d.draw;
  EXPECT_EQ(draw.StartTransition(TRANSITION_FADE_IN), 1);  // not faded out: nothing
  EXPECT_EQ(draw.GetTransitionMode(), 0);
  draw.FillScreen(0xFFFF, 0);
  ASSERT_EQ(draw.StartTransition(TRANSITION_FADE_OUT), 1);
  EXPECT_EQ(draw.StartTransition(TRANSITION_HOLD), TRANSITION_FADE_OUT);  // ignored while fading
  // Drawing now goes to the staging cache.
  draw.FillScreen(0xFFFF, 0);
  d.frames.clear();
  for (int i = 0; i < 31; ++i) ASSERT_EQ(draw.Present(), 1);
  ASSERT_EQ(d.frames.size(), 31u);
  for (int i = 0; i < 31; ++i) {
    // The first present has level 31, not 32, so white is already a little darker: 31 * 31 >> 5 =
    // 30 for red and blue and 63 * 31 >> 5 = 61 for green. At level 1 only green is left, with 1.
    const int level = 31 - i;
    EXPECT_EQ(d.frames[i].At(5, 5), ((31 * level >> 5) << 11) | ((63 * level >> 5) << 5) | (31 * level >> 5)) << i;
  }
  EXPECT_EQ(draw.GetScreenState(), 0);
  draw.Present();  // level 0: faded out, nothing shown
  EXPECT_EQ(d.frames.size(), 31u);
  EXPECT_EQ(draw.Present(), 1);
  EXPECT_EQ(d.frames.size(), 31u);
  EXPECT_EQ(draw.GetScreenState(), 1);
  EXPECT_EQ(draw.GetTransitionMode(), 0);
  // Being faded out still counts as a running transition, although the mode is back at 0. The
  // screen state of 1 is also what the next fade-in needs; at state 0 the request at the top of
  // this test did nothing.
  EXPECT_EQ(draw.IsTransitionRunning(), 1);

  draw.FillScreen(0x07E0, 0);  // what the fade-in reveals
  ASSERT_EQ(draw.StartTransition(TRANSITION_FADE_IN), 1);
  EXPECT_EQ(draw.StartTransition(TRANSITION_FADE_OUT), TRANSITION_FADE_IN);
  d.frames.clear();
  for (int i = 0; i < 32; ++i) draw.Present();
  EXPECT_EQ(d.frames.size(), 31u);  // levels 1..31; at 32 the transition ends
  EXPECT_EQ(d.frames.front().At(0, 0), (63 * 1 >> 5) << 5);
  EXPECT_EQ(draw.GetScreenState(), 0);
  EXPECT_EQ(draw.IsTransitionRunning(), 0);
  EXPECT_EQ(draw.DirtyList(1).size(), 1u);  // whole screen dirty

  // At once: 33 steps in one call, 0 and 1 alike.
  draw.StartTransition(TRANSITION_FADE_OUT_NOW);
  d.frames.clear();
  draw.Present();
  EXPECT_EQ(d.frames.size(), 33u);
  EXPECT_EQ(draw.GetScreenState(), 1);
  draw.StartTransition(TRANSITION_FADE_IN_NOW);
  d.frames.clear();
  draw.Present();
  ASSERT_EQ(d.frames.size(), 33u);
  EXPECT_EQ(d.frames[0].px, d.frames[1].px);
  EXPECT_EQ(draw.GetScreenState(), 0);

  // Hold shows the staged frame unchanged until mode 0.
  draw.StartTransition(TRANSITION_HOLD);
  draw.FillScreen(0x001F, 0);
  d.frames.clear();
  draw.Present();
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].At(1, 1), 0x001F);
  draw.StartTransition(TRANSITION_NONE);
  EXPECT_EQ(draw.IsTransitionRunning(), 0);
}

TEST(CQelDrawTest, TransitionStateIsSavedOnce) {
  Display d(true, 16, 16);
  // Hold puts the screen state at 2, which is what the restore has to bring back.
  d.draw.StartTransition(TRANSITION_HOLD);
  d.draw.SaveTransitionState();
  d.draw.StartTransition(TRANSITION_NONE);
  d.draw.SaveTransitionState();  // the first copy stays
  d.draw.RestoreTransitionState();
  EXPECT_EQ(d.draw.GetTransitionMode(), TRANSITION_HOLD);
  EXPECT_EQ(d.draw.GetScreenState(), 2);
  d.draw.StartTransition(TRANSITION_NONE);
  // The first restore used up the saved copy, so this one leaves the mode at 0.
  d.draw.RestoreTransitionState();  // none held: nothing
  EXPECT_EQ(d.draw.GetTransitionMode(), 0);
}

TEST(CQelDrawTest, CaptureMakesTheThumbnailFromTheScreen) {
  for (bool is565 : {true, false}) {
    Display d(is565);
    EXPECT_EQ(d.draw.GetScreenCapture(), nullptr);
    // Four quadrants of known colours.
    const uint16_t colours[4] = {d.draw.MakeColor(255, 0, 0), d.draw.MakeColor(0, 255, 0),
                                 d.draw.MakeColor(0, 0, 255), d.draw.MakeColor(248, 252, 8)};
    // Index q counts the quarters by rows: 0 is top left, 1 top right, 2 bottom left and 3 bottom
    // right.
    for (int q = 0; q < 4; ++q) {
      const RECT r{(q % 2) * 400, (q / 2) * 300, (q % 2) * 400 + 400, (q / 2) * 300 + 300};
      d.Back().Fill(&r, colours[q]);
    }
    d.draw.Flip();
    ASSERT_EQ(d.draw.CaptureScreen(168, 118), 1);
    CBitmap* cap = d.draw.GetScreenCapture();
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->width, 168u);
    EXPECT_EQ(cap->height, 118u);
    EXPECT_EQ(cap->bits, 24);
    EXPECT_EQ(cap->stride, 504u);
    EXPECT_EQ(cap->kind, uint32_t{KIND_IMAGE_A});
    // Row counts from the top, and the bytes of a pixel are blue, green, red.
    auto bgr = [&](int x, int y) {
      const uint8_t* p = cap->Row(static_cast<uint32_t>(y)) + 3 * x;
      return std::vector<int>{p[0], p[1], p[2]};
    };
    // Five bits hold 255 as 31, which comes back as 31 * 8 = 248. Green has six bits in 5-6-5, so
    // it returns as 63 * 4 = 252, but as 248 in 5-5-5.
    EXPECT_EQ(bgr(10, 10), (std::vector<int>{0, 0, 248}));
    EXPECT_EQ(bgr(160, 10), (std::vector<int>{0, is565 ? 252 : 248, 0}));
    EXPECT_EQ(bgr(10, 110), (std::vector<int>{248, 0, 0}));
    EXPECT_EQ(bgr(160, 110), (std::vector<int>{8, is565 ? 252 : 248, 248}));
    // A second capture replaces the first picture.
    ASSERT_EQ(d.draw.CaptureScreen(4, 3), 1);
    // The bitmap object is used again, so a pointer from the first capture now sees the second
    // picture.
    EXPECT_EQ(d.draw.GetScreenCapture(), cap);
    EXPECT_EQ(cap->width, 4u);
  }
}

TEST(CQelDrawTest, LostSurfacesAreRestoredAndTheScreenMarkedDirty) {
  Display d(true, 64, 48);
  Sheet sheet(8, 8, 0x1005);
  auto bg = fixtures::MakePicture24(64, 48, [](int x, int y) { return Rgb{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 9}; },
                                    0x2005, KIND_BACKGROUND);
  CQelDraw& draw = d.draw;
  draw.RegisterBitmap(sheet.bmp.get(), 0);
  draw.RegisterBitmap(bg.get(), 0);
  draw.FillScreen(0, 0);
  const RECT src{0, 0, 8, 8}, tgt{4, 4, 12, 12};

  // The back buffer is lost under a sprite draw.
  d.Back().SetLost();
  // The draw itself restores the surface, marks the whole screen in both lists, because the old
  // pixels are gone, and then still paints the sprite.
  ASSERT_EQ(draw.DrawBitmap(0x1005, &src, &tgt, 0, 0, 0), 1);
  EXPECT_FALSE(d.Back().IsLost());
  EXPECT_EQ(draw.DirtyList(1), (std::vector<RECT>{{0, 0, 64, 48}}));
  EXPECT_EQ(draw.DirtyList(0), (std::vector<RECT>{{0, 0, 64, 48}}));
  EXPECT_EQ(d.Back().At(5, 4), sheet.lut->table565[sheet.bmp->Row(0)[1]]);

  // The background's own surface is lost: restored and its pixels uploaded again.
  const Surface16* bgSurface = draw.FindEntry(0x2005)->surface.get();
  const_cast<Surface16*>(bgSurface)->SetLost();
  draw.FillScreen(0, 0);
  ASSERT_EQ(draw.DrawBackground(0x2005, 0), 1);
  // Picture pixel (10, 20) is (40, 80, 9), so finding it over the black fill shows that the
  // picture's pixels were uploaded again.
  EXPECT_EQ(d.Back().At(10, 20), fixtures::To565(Rgb{40, 80, 9}));
  EXPECT_EQ(draw.DirtyList(1).size(), 0u);  // the background draw empties the current list
  EXPECT_EQ(draw.DirtyList(0), (std::vector<RECT>{{0, 0, 64, 48}}));

  // The front image is lost at a flip: nothing shown, whole screen dirty.
  d.frames.clear();
  draw.FrontImage()->SetLost();
  // This present finds the front image lost and shows nothing; the next one works again.
  draw.Present();
  EXPECT_TRUE(d.frames.empty());
  EXPECT_EQ(draw.DirtyList(1), (std::vector<RECT>{{0, 0, 64, 48}}));
  draw.Present();
  EXPECT_EQ(d.frames.size(), 1u);

  // A surface that cannot be restored makes the draw fail and draws nothing.
  d.Back().SetLost();
  d.Back().SetRestoreFails(true);
  EXPECT_EQ(draw.DrawBitmap(0x1005, &src, &tgt, 0, 0, 0), 0);
  d.Back().SetRestoreFails(false);
}

TEST(CQelDrawTest, SavedFrameTakesTheBusyCursor) {
  Display d(true, 64, 48);
  Sheet sheet(8, 8, 0x1006);
  d.draw.RegisterBitmap(sheet.bmp.get(), 0);
  d.draw.FillScreen(0x0010, 0);
  // Takes a copy of the back buffer, which the draw below changes without touching the back buffer
  // itself.
  d.draw.SaveFrame();
  const RECT src{0, 0, 8, 8}, tgt{20, 20, 28, 28};
  ASSERT_EQ(d.draw.DrawBitmap(0x1006, &src, &tgt, 0, 0, DRAW_TO_SAVED_FRAME), 1);
  EXPECT_EQ(d.Back().At(21, 20), 0x0010);  // the back buffer is untouched
  EXPECT_EQ(d.draw.SavedFrame()->At(21, 20), sheet.lut->table565[sheet.bmp->Row(0)[1]]);
  EXPECT_EQ(d.draw.SavedFrame()->At(0, 0), 0x0010);  // no block left in the corner
  d.frames.clear();
  d.draw.ShowSavedFrame();
  ASSERT_EQ(d.frames.size(), 1u);
  EXPECT_EQ(d.frames[0].At(21, 20), sheet.lut->table565[sheet.bmp->Row(0)[1]]);
}

TEST(CQelDrawTest, PixelFormatNoneDrawsNothing) {
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  {
    // The inner block destroys the display while its backend is still installed.
    CQelDraw draw;
    draw.Device().SetScreenMasks({0x0F00, 0x00F0, 0x000F});
    draw.Init(0);
    draw.SetMode(32, 32, 16, true);
    Sheet sheet(8, 8, 0x1007);
    draw.RegisterBitmap(sheet.bmp.get(), 0);
    draw.FillScreen(0x0123, 0);
    const RECT src{0, 0, 8, 8};
    EXPECT_EQ(draw.DrawBitmap(0x1007, &src, &src, 0, 0, 0), 0);
    // Pixel (1, 0) of the sheet is opaque, so a draw would have changed it.
    EXPECT_EQ(draw.BackBuffer()->At(1, 0), 0x0123);
    draw.StartTransition(TRANSITION_HOLD);
    EXPECT_EQ(draw.Present(), 0);
  }
  plat::SetBackend(nullptr);
}

}  // namespace
