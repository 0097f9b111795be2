/*
 * Builds effect masks from generated pictures and compares what they read back with values
 * computed from the same colours. A 24-bit picture goes in; the mask object keeps pointers to the
 * channels of its rows and makes a separate 8-bit bitmap for the planes. Because of those pointers
 * the picture has to outlive the mask, so the tests declare the picture first or leave both to the
 * resource manager. Zones do not depend on the pixels and take just their width from the picture.
 */
#include "engine/CFXMask.h"

#include <gtest/gtest.h>

#include "engine/CBMPLoader.h"
#include "engine/CBitmap.h"
#include "engine/CResource.h"
#include "engine/CResourceManager.h"
#include "engine/DrawFlags.h"
#include "platform/File.h"
#include "tests/fixtures/DataFiles.h"

namespace {

using fixtures::Rgb;

// An effect picture: red = depth x, green = floor (y % 8) with planes from
// the column, blue bit 7 on odd columns.
Rgb Effect(uint32_t x, uint32_t y) {
  // For x = 5, y = 3 this gives red 5, green 3 | (5 << 3) = 0x2B and blue 0x83. Read back, the
  // floor is 0x2B & 7 = 3 and the planes are 1 | ((0x2B >> 2) & 0x3E) = 0x0B.
  return Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>((y % 8) | ((x % 32) << 3)),
             static_cast<uint8_t>((x & 1) ? 0x80 | (y & 0x7F) : y & 0x7F)};
}

CBitmap* LoadPicture(const fixtures::Bytes& bytes) {
  // The file object ends with this call, so the bitmap must hold its own pixels by then. A result
  // that is no CBitmap comes back as null, which the caller asserts on.
  plat::MemoryFile f(bytes);
  CBMPLoader loader;
  return dynamic_cast<CBitmap*>(loader.LoadFromHandle(&f, static_cast<uint32_t>(bytes.size())));
}

TEST(CFXMaskTest, BuiltFromAFixturePictureThroughTheResourceManager) {
  CFXMask::RegisterBuilder();
  CResourceManager mgr;
  CResource* res = mgr.CreateResource(0x8000006);
  ASSERT_TRUE(res);
  CBitmap* picture = LoadPicture(fixtures::Bmp24(256, 40, &Effect));
  ASSERT_TRUE(picture);
  picture->id = 0x8000006;
  res->SetMainObject(picture);
  // The mask is fetched from the picture's resource under an id of its own; the builder registered
  // at the top makes it from the main object.
  auto* m = dynamic_cast<CFXMask*>(mgr.FetchObject(0x8000006, 0x60006));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 0x60006u);
  EXPECT_EQ(m->category, uint32_t{CATEGORY_ELEMENT});
  EXPECT_EQ(m->kind, uint32_t{KIND_FX_MASK});
  EXPECT_EQ(m->changed, 1);
  EXPECT_EQ(m->source, picture);
  // Row tables point at the channels of pixel 0 of each row.
  for (uint32_t y : {0u, 17u, 39u}) {
    // Pixels lie in memory as blue, green, red, hence the offsets 0, 1 and 2. The tables point
    // into the picture itself, not into a copy.
    EXPECT_EQ(m->blueRows[y], picture->Row(y));
    EXPECT_EQ(m->greenRows[y], picture->Row(y) + 1);
    EXPECT_EQ(m->redRows[y], picture->Row(y) + 2);
  }
  EXPECT_EQ(m->redRows[40], nullptr);
  // Channels, depth scale and planes.
  for (int y = 0; y < 40; y += 3) {
    for (int x = 0; x < 256; x += 5) {
      const Rgb c = Effect(x, y);
      ASSERT_EQ(m->RedAt(x, y), c.r);
      ASSERT_EQ(m->FloorTypeAt(x, y), c.g & 7);
      ASSERT_EQ(m->PlanesAt(x, y), (c.b >> 7) | ((c.g >> 2) & 0x3E));
      // Depth 0 gives 7 percent, and depth 255 gives 255 * 0.8828125 + 7, about 232.1 percent.
      ASSERT_FLOAT_EQ(m->ScalePercentAt(x, y), c.r * 0.8828125f + 7.0f);
    }
  }
  ASSERT_TRUE(m->mask);
  EXPECT_EQ(m->mask->bits, 8);
  // The plane bitmap carries the picture's id, not the 0x60006 of the mask object.
  EXPECT_EQ(m->mask->id, 0x8000006u);
  EXPECT_EQ(m->mask->width, 256u);
  // Off the picture: depth 0, no floor, no plane.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{256, 3}, std::pair{5, 40}, std::pair{5, -7}}) {
    EXPECT_EQ(m->RedAt(x, y), 0);
    EXPECT_EQ(m->FloorTypeAt(x, y), 0);
    EXPECT_EQ(m->PlanesAt(x, y), 0);
  }
  // A second fetch gives the same object.
  EXPECT_EQ(mgr.FetchObject(0x8000006, 0x60006), m);
  mgr.Shutdown();
}

TEST(CFXMaskTest, MaskBytesTakeBlueBit7AndGreenBits3To7) {
  // Green 0x08 shifted right by 2 is 0x02, and blue bit 7 adds 0x01, giving 0x03. Green 0x07 with
  // blue 0x7F has just the unused bits set and gives 0.
  struct Case {
    uint8_t green, blue, mask;
  } cases[] = {{0x08, 0x80, 0x03}, {0x07, 0x7F, 0x00}, {0xF8, 0x00, 0x3E}, {0xFF, 0xFF, 0x3F}};
  for (const Case& c : cases) {
    auto pic = fixtures::MakePicture24(2, 1, [&](int, int) { return Rgb{9, c.green, c.blue}; });
    std::unique_ptr<CFXMask> m(CFXMask::Build(pic.get()));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->PlanesAt(1, 0), c.mask) << int{c.green} << " " << int{c.blue};
    m->BuildMask();  // a rebuild frees the first mask (the leak check sees it)
    EXPECT_EQ(m->PlanesAt(1, 0), c.mask);
  }
}

TEST(CFXMaskTest, PicturesItCannotIndexAreRefused) {
  CFXMask::RegisterBuilder();
  auto tall = fixtures::MakePicture24(4, 601, [](int, int) { return Rgb{1, 1, 1}; });
  EXPECT_EQ(CFXMask::Build(tall.get()), nullptr);
  // 600 rows is the tallest picture accepted; one more, as above, is refused.
  auto highest = fixtures::MakePicture24(4, 600, [](int, int) { return Rgb{1, 1, 1}; });
  std::unique_ptr<CFXMask> ok(CFXMask::Build(highest.get()));
  EXPECT_NE(ok, nullptr);
  auto sheet = fixtures::MakeSheet(4, 4, [](int, int) { return 1; }, nullptr);
  EXPECT_EQ(CFXMask::Build(sheet.get()), nullptr);
  EXPECT_EQ(CFXMask::Build(nullptr), nullptr);
  // Through the manager a refused entry builds nothing.
  CResourceManager mgr;
  CResource* res = mgr.CreateResource(0x8000007);
  // The resource gets the picture by release(), so the test must not free it. Its 700 rows are
  // over the limit, and the fetch then returns null instead of a half-built mask.
  res->SetMainObject(fixtures::MakePicture24(4, 700, [](int, int) { return Rgb{1, 1, 1}; }).release());
  EXPECT_EQ(mgr.FetchObject(0x8000007, 0x60007), nullptr);
  mgr.Shutdown();
}

TEST(CFXMaskTest, ZonesAreFullWidthBandsWithExclusiveEdges) {
  auto pic = fixtures::MakePicture24(800, 600, [](int, int) { return Rgb{0, 0, 0}; });
  std::unique_ptr<CFXMask> m(CFXMask::Build(pic.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->ZoneMaskBits(10, 10), 0u);  // no zone set: no point inside
  // The rows may come in either order: 480, 0 is stored as top 0, bottom 480. Zone numbers start
  // at 1, so zone 2 is zones[1].
  m->SetZoneRows(2, 480, 0);
  m->SetZoneRows(4, 100, 300);
  EXPECT_EQ(m->zones[1], (RECT{0, 0, 799, 480}));
  EXPECT_TRUE(m->ZoneContains(2, 0, 479));
  EXPECT_FALSE(m->ZoneContains(2, 0, 480));
  EXPECT_FALSE(m->ZoneContains(2, 799, 10));  // the last column lies in no zone
  EXPECT_TRUE(m->ZoneContains(2, 798, 10));
  // Row 200 lies in both 0..479 and 100..299, so two bits are set; row 400 is past zone 4 and
  // keeps just the bit of zone 2.
  EXPECT_EQ(m->ZoneMaskBits(50, 200), uint32_t{DRAW_MASK_BIT2 | DRAW_MASK_BIT4});
  EXPECT_EQ(m->ZoneMaskBits(50, 400), uint32_t{DRAW_MASK_BIT2});
  m->SetZoneRows(0, 0, 10);  // no such zone
  m->SetZoneRows(6, 0, 10);
  EXPECT_EQ(m->ZoneMaskBits(50, 500), 0u);
  CFXMask bare;
  // The right edge is the source's width less one, so without a source the rectangle keeps its
  // initial -1 values.
  bare.SetZoneRows(1, 0, 599);  // no source: nothing
  EXPECT_EQ(bare.zones[0], (RECT{-1, -1, -1, -1}));
}

}  // namespace
