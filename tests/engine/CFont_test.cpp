/*
 * Checks text layout, hit testing and colouring of fonts, first on the objects alone and then by
 * reading pixels from a headless display. Glyph widths are fixed by a small function, so expected
 * extents can be added up by hand. A font needs its frame sheet and bitmap before it can measure,
 * and a pixel format before its ink key can be looked up. Fonts on one sheet share its colour
 * table, including the entry that holds the ink, so a colour set through one font shows in the
 * table that the others use.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/CFont.h"
#include "engine/CQelDraw.h"
#include "tests/fixtures/InterfaceSheets.h"

namespace {

// 'a' 5, 'b' 7, 'c' 6 pixels wide, everything else 8; the blank 4; lines 10 high.
int32_t Widths(uint8_t c) {
  switch (c) {
    case ' ': return 4;
    case 'a': return 5;
    case 'b': return 7;
    case 'c': return 6;
    default: return 8;
  }
}

struct FontFixture : ::testing::Test {
  // The font points into the sheet, which is declared before it and so is destroyed after it.
  FontFixture() : glyphs(fixtures::MakeGlyphSheet(10, Widths)) { Attach(font); }
  void Attach(CFont& f) {
    f.SetFrameSheet(glyphs.frames.get());
    f.SetBitmap(glyphs.bitmap.get());
  }
  fixtures::Sheet glyphs;
  CFont font;
};

TEST_F(FontFixture, MeasuresGlyphFramesAndLaysOutAgainOnEveryChange) {
  EXPECT_EQ(font.kind, KIND_FONT);
  EXPECT_EQ(font.world, 0);
  EXPECT_EQ(font.lineLength, 40);
  EXPECT_EQ(font.GlyphWidth('a'), 5);
  EXPECT_EQ(font.GlyphWidth('\n'), 0);
  EXPECT_EQ(font.LineHeight(), 10);

  font.SetText("ab cab");
  EXPECT_EQ(font.GetLineCount(), 1);
  // The six glyph widths add up to 34; the blank counts with its 4 pixels.
  EXPECT_EQ(font.GetWidth(), 5 + 7 + 4 + 6 + 5 + 7);
  EXPECT_EQ(font.GetTextHeight(), 10);
  // A last line of exactly the line length stays.
  font.SetLineLength(3);
  // Line length counts characters, not pixels: "ab" and "cab" fit into 3, and the blank at the
  // break takes no width. The text is as wide as its widest line, 18 against 12.
  ASSERT_EQ(font.GetLineCount(), 2);
  EXPECT_EQ(font.GetWidth(), 18);  // "cab"
  EXPECT_EQ(font.GetTextHeight(), 20);
  EXPECT_EQ(font.GetLayout().lines[0].xOffset, 3);  // centred: (18 - 12) / 2
  font.SetAlignment(FONT_ALIGN_RIGHT);
  EXPECT_EQ(font.GetLayout().lines[0].xOffset, 6);
  // A word longer than the line: nothing is laid out.
  font.SetText("abcab c");
  // "abcab" has 5 characters against a limit of 3. The layout is dropped as a whole, including the
  // "c" that would fit, while the text itself is kept.
  EXPECT_EQ(font.GetLineCount(), 0);
  EXPECT_EQ(font.GetWidth(), 0);
  EXPECT_EQ(font.GetTextHeight(), 0);
  EXPECT_EQ(font.GetText(), "abcab c");
}

TEST_F(FontFixture, HitBoxIsTheTextExtentUnlessSetExplicitly) {
  font.SetText("abc");
  font.SetPosition(100, 50);
  // "abc" is 5 + 7 + 6 = 18 wide and 10 high, so from (100, 50) the last point inside is (117,
  // 59). An explicit 40 x 30 box moves it to (139, 79).
  struct Case {
    int32_t hw, hh, x, y, hit;
  } const cases[] = {
      {0, 0, 100, 50, 1}, {0, 0, 117, 59, 1}, {0, 0, 118, 50, 0}, {0, 0, 100, 60, 0}, {0, 0, 99, 55, 0},
      {40, 30, 139, 79, 1}, {40, 30, 140, 60, 0},
      // Only one side given: the text extent still counts.
      {40, 0, 130, 55, 0},
  };
  for (const Case& c : cases) {
    font.SetHitBox(c.hw, c.hh);
    EXPECT_EQ(font.HitTest(c.x, c.y, 1), c.hit) << c.hw << "x" << c.hh << " at " << c.x << "," << c.y;
  }
  font.SetHitBox(0, 0);
  font.SetVisible(0, 0);
  // A hidden font is not hit even at its own corner, unlike a region, which can be hit while
  // invisible.
  EXPECT_EQ(font.HitTest(100, 50, 0), 0);
}

TEST_F(FontFixture, InkEntryIsFixedByTheFirstFontAndSharedByEveryFontOnTheTable) {
  CFont other;
  Attach(other);
  font.SetPixelFormat(PIXEL_FORMAT_565);
  other.SetPixelFormat(PIXEL_FORMAT_565);
  const uint16_t yellow = 0xFFE0, red = 0xF800, green = 0x07E0;
  // The entry holding yellow is looked up once and its index kept in the table. SetColor then
  // overwrites that entry, so later calls have to go by the index, as the colour itself is gone.
  font.SetInkKeyColor(yellow);
  EXPECT_EQ(font.inkRecorded, 1);
  EXPECT_EQ(glyphs.table->keyIndex565, fixtures::kInkIndex);
  // A later font cannot move the ink entry.
  other.SetInkKeyColor(0x001F);
  EXPECT_EQ(other.GetInkKeyColor(), yellow);
  font.SetColor(red);
  EXPECT_EQ(glyphs.table->table565[fixtures::kInkIndex], red);
  other.SetColor(green);
  EXPECT_EQ(glyphs.table->table565[fixtures::kInkIndex], green);
  // The 5-5-5 table is untouched, and a font without a format reads no key.
  EXPECT_EQ(glyphs.table->keySet555, 0);
  CFont plain;
  Attach(plain);
  // The table already has a recorded key for 5-6-5, but without a format the font cannot tell
  // which table to ask and returns 0.
  EXPECT_EQ(plain.GetInkKeyColor(), 0);
  // No colour table at all: the colour calls do nothing.
  CFont bare;
  EXPECT_EQ(bare.SetInkKeyColor(yellow), 0);
  bare.SetColor(red);
  EXPECT_EQ(bare.GetInkKeyColor(), 0);
}

// Draws into a headless display of either pixel format.
struct FontDrawing : ::testing::TestWithParam<bool> {
  FontDrawing() : glyphs(fixtures::MakeGlyphSheet(10, Widths, 0x20F001, GetParam())) {
    // The masks go in before Init and SetMode so that the display comes up in the wanted format;
    // the fonts then take their format from it.
    display.Device().SetScreenMasks(GetParam() ? plat::kMasks565 : plat::kMasks555);
    display.Init(0);
    display.SetMode(800, 600, 16, true);
    display.RegisterBitmap(glyphs.bitmap.get(), 0);
    background = display.MakeColor(0, 0, 255);
    display.FillScreen(background, 0);
    for (CFont* f : {&font, &other}) {
      f->SetFrameSheet(glyphs.frames.get());
      f->SetBitmap(glyphs.bitmap.get());
      // The format comes before the ink key, since the key is searched for in the table of that
      // format.
      f->SetPixelFormat(display.GetPixelFormat());
      f->SetInkKeyColor(display.MakeColor(255, 255, 0));
    }
  }
  uint16_t At(int x, int y) { return display.BackBuffer()->At(x, y); }
  // Which pixels of the row span [x0, x1) carry `colour`, as a string of 0/1.
  std::string Row(int y, int x0, int x1, uint16_t colour) {
    std::string s;
    for (int x = x0; x < x1; ++x) s += At(x, y) == colour ? '1' : '0';
    return s;
  }
  fixtures::Sheet glyphs;
  CQelDraw display;
  CFont font, other;
  uint16_t background = 0;
};

TEST_P(FontDrawing, DrawsEachLineAtItsAlignedOffsetInTheFontsInk) {
  const uint16_t red = display.MakeColor(255, 0, 0);
  ASSERT_EQ(display.GetPixelFormat(), GetParam() ? PIXEL_FORMAT_565 : PIXEL_FORMAT_555);
  font.SetLineLength(2);
  font.SetAlignment(FONT_ALIGN_RIGHT);
  font.SetText("ab c");  // "ab" 12 wide, "c" 6 wide at offset 6
  font.SetColor(red);
  font.SetPosition(10, 20);
  font.Draw(&display);
  // The string starts at x = 8: two background columns, 12 of ink from 10 to 21, two of
  // background. In the second line the ink starts at 10 + 6 = 16.
  EXPECT_EQ(Row(20, 8, 24, red), "0011111111111100");
  EXPECT_EQ(Row(29, 8, 24, red), "0011111111111100");
  EXPECT_EQ(Row(30, 8, 24, red), "0000000011111100");
  EXPECT_EQ(Row(39, 8, 24, red), "0000000011111100");
  EXPECT_EQ(At(10, 40), background);
  EXPECT_EQ(At(10, 30), background);  // right-aligned second line leaves the left free
  EXPECT_EQ(At(10, 19), background);
}

TEST_P(FontDrawing, EachFontDrawsInItsOwnColourOnASharedSheet) {
  const uint16_t red = display.MakeColor(255, 0, 0), green = display.MakeColor(0, 255, 0);
  font.SetText("a");
  other.SetText("a");
  font.SetPosition(0, 0);
  other.SetPosition(100, 0);
  font.SetColor(red);
  other.SetColor(green);
  // Green was written to the shared ink entry last, so this draw must put the font's own red back
  // before its glyphs are copied.
  font.Draw(&display);
  other.Draw(&display);
  EXPECT_EQ(At(2, 5), red);
  EXPECT_EQ(At(102, 5), green);
}

TEST_P(FontDrawing, ATextThatCannotBeLaidOutAndAnEmptyTextShowNothing) {
  font.SetColor(display.MakeColor(255, 0, 0));
  font.SetLineLength(3);
  // "cccc" is longer than the 3 characters allowed, so not even "ab" is drawn.
  font.SetText("ab cccc");
  font.SetPosition(0, 0);
  font.Draw(&display);
  font.SetText("");
  font.Draw(&display);
  font.SetText("a\x01\x1f");  // control characters take no room either
  font.SetPosition(300, 0);
  font.Draw(&display);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(At(x, y), background) << x << "," << y;
  EXPECT_EQ(font.GetWidth(), 5);
  // The 'a' is 5 wide and covers x = 300 to 304. The background at 305 shows that the two control
  // characters drew nothing.
  EXPECT_NE(At(304, 5), background);
  EXPECT_EQ(At(305, 5), background);
}

// The same bool picks the sheet's table and the screen masks, so each drawing test runs once per
// format and takes its colours from MakeColor instead of fixed values.
INSTANTIATE_TEST_SUITE_P(PixelFormats, FontDrawing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Rgb565" : "Rgb555"; });

}  // namespace
