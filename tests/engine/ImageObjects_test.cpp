/*
 * Tests the in-memory image objects: bitmaps with their palettes, frame tables, and colour tables
 * holding a 555 and a 565 half. They share one storage scheme, a data block handed over with
 * SetData together with an ownership flag, into which rows, records or table pointers then reach.
 * For a colour table the block must therefore be set before SetTables is called. A bitmap uses
 * such a table to decide whether an 8-bit pixel is transparent.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CFrameDesc.h"

namespace {

struct StrideCase {
  uint32_t w, h;
  uint8_t bits;
  uint32_t stride;
};

TEST(CBitmap, CreateComputesBmpRowSizeAndBlock) {
  // Rows are padded to whole 4-byte units. 168 pixels of 24 bits take exactly 504 bytes, while 33
  // pixels of 1 bit need 5 bytes and are padded to 8.
  const StrideCase cases[] = {{3, 1, 8, 4}, {1, 1, 24, 4}, {168, 118, 24, 504}, {4, 2, 8, 4},
                              {5, 3, 8, 8}, {9, 1, 1, 4},  {33, 1, 1, 8},      {3, 2, 4, 4}};
  for (const auto& c : cases) {
    CBitmap b;
    ASSERT_EQ(b.Create(c.w, c.h, c.bits), 1);
    EXPECT_EQ(b.stride, c.stride) << c.w << "x" << c.bits;
    EXPECT_EQ(b.size, c.stride * c.h);
    EXPECT_EQ(b.owns, 1);
    EXPECT_EQ(b.changed, 1);
    EXPECT_EQ(b.width, c.w);
    EXPECT_EQ(b.height, c.h);
    EXPECT_EQ(b.bits, c.bits);
  }
}

TEST(CBitmap, CreateRefusesSizesBeyondTheCap) {
  CBitmap b;
  EXPECT_EQ(b.Create(CBitmap::kMaxDimension + 1, 1, 8), 0);
  // With these sizes the byte count overflows 32 bits, so the limit has to be tested before
  // multiplying. A refusal leaves the new bitmap empty.
  EXPECT_EQ(b.Create(0xFFFFFFFFu, 0xFFFFFFFFu, 32), 0);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.width, 0u);
}

TEST(CBitmap, NewBitmapIsCategoryOneKindZero) {
  CBitmap b;
  EXPECT_EQ(b.category, CATEGORY_BITMAP);
  EXPECT_EQ(b.kind, KIND_NONE);
  EXPECT_EQ(b.palette, nullptr);
  EXPECT_EQ(b.colorTable, nullptr);
}

TEST(CBitmap, PaletteSettersSwapBlueAndRed) {
  CBitmap b;
  // The source bytes run blue, green, red, reserved, as in a BMP palette; triples lack the fourth
  // byte, and reserved then becomes 0.
  const uint8_t quads[] = {1, 2, 3, 4, 10, 20, 30, 40};
  b.SetPaletteQuads(quads, 2);
  ASSERT_EQ(b.paletteCount, 2u);
  EXPECT_EQ(b.palette[0].red, 3);
  EXPECT_EQ(b.palette[0].green, 2);
  EXPECT_EQ(b.palette[0].blue, 1);
  EXPECT_EQ(b.palette[0].reserved, 4);
  EXPECT_EQ(b.palette[1].red, 30);
  const uint8_t triples[] = {7, 8, 9};
  // The new palette replaces the old one instead of adding to it: the count goes from 2 to 1.
  b.SetPaletteTriples(triples, 1);
  ASSERT_EQ(b.paletteCount, 1u);
  EXPECT_EQ(b.palette[0].red, 9);
  EXPECT_EQ(b.palette[0].green, 8);
  EXPECT_EQ(b.palette[0].blue, 7);
  EXPECT_EQ(b.palette[0].reserved, 0);
  EXPECT_EQ(b.paletteCapacity, 0u);
  b.Free();
  EXPECT_EQ(b.palette, nullptr);
}

// A 2x2 sheet: index 5 is transparent (magenta in the table), 1 is opaque.
struct KeyedSheet {
  CBitmap bmp;
  CColorLUT lut;
  KeyedSheet(bool keyIn555) {
    // Two tables of 256 entries at 2 bytes each fill exactly 1024 bytes.
    lut.SetData(CObject::AllocBlock(1024), 1024, 1);
    lut.SetTables(256, 256);
    lut.table555[1] = 0x1234;
    lut.table565[1] = 0x4321;
    // The key colour goes into one table while index 5 of the other stays without it, so a lookup
    // that consulted a single table would fail for one of the two variants.
    if (keyIn555) lut.table555[5] = 0xF81F;
    else lut.table565[5] = 0xF81F;
    bmp.Create(2, 2, 8);
    bmp.keyColor = 0xF81F;
    bmp.colorTable = &lut;
    bmp.Row(0)[0] = 5;  // top left transparent
    bmp.Row(0)[1] = 1;
    bmp.Row(1)[0] = 1;
    bmp.Row(1)[1] = 5;  // bottom right transparent
  }
};

TEST(CBitmap, IsOpaqueAtClampsAndTestsBothTables) {
  for (bool in555 : {true, false}) {
    KeyedSheet s(in555);
    struct {
      // Coordinates outside the 2x2 sheet are pulled to the nearest edge: (99, 0) becomes (1, 0),
      // which is opaque, and (-5, -5) becomes (0, 0), which is transparent.
      int32_t x, y, opaque;
    } probes[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {-5, -5, 0}, {99, 99, 0}, {99, 0, 1}, {0, 99, 1}};
    for (auto p : probes) EXPECT_EQ(s.bmp.IsOpaqueAt(p.x, p.y), p.opaque) << p.x << "," << p.y << " in555=" << in555;
  }
}

TEST(CBitmap, IsOpaqueAtWithoutTableOrDepth) {
  CBitmap deep;
  deep.Create(2, 2, 24);
  // Without an 8-bit depth or without a colour table there is nothing to compare with the key, so
  // the pixel counts as opaque. A bitmap without pixels counts as transparent.
  EXPECT_EQ(deep.IsOpaqueAt(0, 0), 1);
  CBitmap bare;
  bare.Create(2, 2, 8);
  EXPECT_EQ(bare.IsOpaqueAt(0, 0), 1);
  CBitmap empty;
  EXPECT_EQ(empty.IsOpaqueAt(0, 0), 0);
}

void FillFrames(CFrameDesc& fd, std::initializer_list<FrameRecord> records) {
  uint32_t bytes = static_cast<uint32_t>(records.size() * sizeof(FrameRecord));
  uint8_t* block = CObject::AllocBlock(bytes);
  std::memcpy(block, records.begin(), bytes);
  // The final 1 hands the block to the frame table, so the caller must not free it.
  fd.SetData(block, bytes, 1);
}

TEST(CFrameDesc, FramesCountFromOneAndClamp) {
  CFrameDesc fd;
  FillFrames(fd, {{0, 0, 0, 10, 20, 1, 2}, {0, 10, 0, 40, 20, 3, 4}, {0, 40, 5, 45, 25, -6, -7}});
  ASSERT_EQ(fd.Count(), 3u);
  RECT r;
  POINT p;
  struct {
    uint32_t n;
    RECT rect;
    POINT off;
  } cases[] = {{1, {0, 0, 10, 20}, {1, 2}},
               {2, {10, 0, 40, 20}, {3, 4}},
               {3, {40, 5, 45, 25}, {-6, -7}},
               {4, {40, 5, 45, 25}, {-6, -7}},
               {1000, {40, 5, 45, 25}, {-6, -7}},
               {0, {0, 0, 10, 20}, {1, 2}}};
  for (const auto& c : cases) {
    // Frame 0 gives the first record, and 4 or 1000 the last of the three, so a bad number still
    // yields a usable frame.
    EXPECT_EQ(*fd.GetFrameRect(&r, c.n), c.rect) << c.n;
    EXPECT_EQ(*fd.GetFrameOffset(&p, c.n), c.off) << c.n;
  }
  // The widths are 10, 30 and 5; the maximum comes from right minus left, not from the right edge,
  // which would give 45.
  EXPECT_EQ(fd.GetMaxFrameWidth(), 30u);
}

TEST(CFrameDesc, EmptyTableGivesEmptyFrame) {
  CFrameDesc fd;
  RECT r{1, 2, 3, 4};
  POINT p{5, 6};
  // The output is overwritten with zeros, so the caller's old values 1 to 4 do not survive.
  EXPECT_EQ(*fd.GetFrameRect(&r, 1), RECT{});
  EXPECT_EQ(*fd.GetFrameOffset(&p, 1), POINT{});
  EXPECT_EQ(fd.GetMaxFrameWidth(), 0u);
  EXPECT_EQ(fd.category, CATEGORY_DATA);
  EXPECT_EQ(fd.kind, KIND_FRAME_TABLE);
}

struct LutFixture : ::testing::Test {
  CColorLUT lut;
  void SetUp() override {
    lut.SetData(CObject::AllocBlock(1024), 1024, 1);
    ASSERT_EQ(lut.SetTables(256, 256), 1);
  }
};

TEST_F(LutFixture, TablesSitBackToBackInTheBlock) {
  EXPECT_EQ(static_cast<void*>(lut.table555), lut.data);
  EXPECT_EQ(lut.table565, lut.table555 + 256);
  EXPECT_EQ(lut.count555, 256u);
  EXPECT_EQ(lut.count565, 256u);
}

TEST_F(LutFixture, FindIndexGivesFirstMatchOrZero) {
  lut.SetEntry555(3, 0x7FE0);
  lut.SetEntry555(7, 0x7FE0);
  lut.SetEntry565(9, 0xFFE0);
  EXPECT_EQ(lut.FindIndex555(0x7FE0), 3u);
  // 0 is ambiguous: it means either a match at index 0 or no match at all.
  EXPECT_EQ(lut.FindIndex555(0x1111), 0u);
  EXPECT_EQ(lut.FindIndex565(0xFFE0), 9u);
  EXPECT_EQ(lut.FindIndex565(0x7FE0), 0u);
}

TEST_F(LutFixture, SetEntryRaisesChangedOnlyOnADifference) {
  lut.changed = 0;
  // This relies on a fresh table entry already being 0, so that writing 0 makes no difference.
  lut.SetEntry565(4, 0);
  EXPECT_EQ(lut.changed, 0);
  lut.SetEntry565(4, 0x1234);
  EXPECT_EQ(lut.changed, 1);
  EXPECT_EQ(lut.table565[4], 0x1234);
  lut.SetEntry565(9999, 1);  // out of the table: ignored
}

TEST_F(LutFixture, KeyColourIsRecordedOnce) {
  lut.SetEntry565(12, 0xFFE0);
  lut.SetEntry565(20, 0x07E0);
  EXPECT_EQ(lut.SetKeyColor565(0xFFE0), 1);
  EXPECT_EQ(lut.keySet565, 1);
  EXPECT_EQ(lut.keyColor565, 0xFFE0u);
  EXPECT_EQ(lut.keyIndex565, 12u);
  // A second key is not an error and returns 1, but the first colour and its index stay. The 555
  // key is tracked separately and remains unset.
  EXPECT_EQ(lut.SetKeyColor565(0x07E0), 1);
  EXPECT_EQ(lut.keyColor565, 0xFFE0u);
  EXPECT_EQ(lut.keyIndex565, 12u);
  EXPECT_EQ(lut.keySet555, 0);
}

TEST(CColorLUT, TablesNeverReachPastASmallBlock) {
  CColorLUT lut;
  lut.SetData(CObject::AllocBlock(600), 600, 1);
  lut.SetTables(256, 256);
  // 600 bytes hold 300 entries. The first table takes its full 256 and the second is cut to the
  // remaining 44.
  EXPECT_EQ(lut.count555, 256u);
  EXPECT_EQ(lut.count565, 44u);
}

}  // namespace
