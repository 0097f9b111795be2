#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FontLayout.h"

namespace {

// Every glyph is 10 pixels wide except 'w' (20) and 'i' (4).
int32_t Width(uint8_t c) { return c == 'w' ? 20 : c == 'i' ? 4 : 10; }

std::vector<std::string> Lines(const std::string& text, const FontLayout& layout) {
  std::vector<std::string> out;
  for (const FontLine& l : layout.lines) out.push_back(text.substr(l.first, l.last - l.first + 1));
  return out;
}

struct BreakCase {
  std::string text;
  int32_t lineLength;
  int32_t ok;
  std::vector<std::string> lines;
};

TEST(FontLayout, BreaksAtTheLastBlankWithinTheLineLength) {
  const BreakCase cases[] = {
      {"ab cd", 3, 1, {"ab", "cd"}},
      // The rest is exactly one line long: it is the last line.
      {"ab cde", 3, 1, {"ab", "cde"}},
      {"abc", 3, 1, {"abc"}},
      // Ends exactly at a line boundary: no empty extra line.
      {"ab ", 2, 1, {"ab"}},
      {"one two three", 7, 1, {"one two", "three"}},
      {"one two three four", 9, 1, {"one two", "three", "four"}},
      // Twelve lines: more than any fixed table would hold.
      {"a b c d e f g h i j k l", 1, 1, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
      // A word longer than a line with no blank in reach: nothing at all.
      {"abcdef gh", 3, 0, {}},
      {"ab cdefgh", 3, 0, {}},
      // A zero line length counts as one.
      {"a b", 0, 1, {"a", "b"}},
  };
  for (const BreakCase& c : cases) {
    FontLayout layout;
    EXPECT_EQ(LayOutFontText(c.text, c.lineLength, FONT_ALIGN_LEFT, 12, Width, &layout), c.ok) << c.text;
    EXPECT_EQ(Lines(c.text, layout), c.lines) << c.text;
    EXPECT_EQ(layout.textHeight, static_cast<int32_t>(c.lines.size()) * 12) << c.text;
  }
}

TEST(FontLayout, FailedLayoutLeavesNothingOfThePreviousText) {
  FontLayout layout;
  ASSERT_EQ(LayOutFontText("ab cd ef", 2, FONT_ALIGN_LEFT, 12, Width, &layout), 1);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(LayOutFontText("abcdefg", 2, FONT_ALIGN_LEFT, 12, Width, &layout), 0);
  EXPECT_TRUE(layout.lines.empty());
  EXPECT_EQ(layout.widest, 0);
  EXPECT_EQ(layout.textHeight, 0);
}

TEST(FontLayout, WidthsSkipControlCharactersAndAlignWithinTheWidestLine) {
  // "www\tii" is 68 pixels (the tab takes no room), "wwwww" 100.
  const std::string text = "www\tii wwwww";
  FontLayout layout;
  ASSERT_EQ(LayOutFontText(text, 7, FONT_ALIGN_LEFT, 12, Width, &layout), 1);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].width, 68);
  EXPECT_EQ(layout.lines[1].width, 100);
  EXPECT_EQ(layout.widest, 100);

  struct AlignCase {
    int32_t alignment;
    int32_t first, second;
  } const aligns[] = {{FONT_ALIGN_LEFT, 0, 0}, {FONT_ALIGN_RIGHT, 32, 0}, {FONT_ALIGN_CENTER, 16, 0}};
  for (const AlignCase& a : aligns) {
    ASSERT_EQ(LayOutFontText(text, 7, a.alignment, 12, Width, &layout), 1);
    EXPECT_EQ(layout.lines[0].xOffset, a.first) << a.alignment;
    EXPECT_EQ(layout.lines[1].xOffset, a.second) << a.alignment;
  }
  // Odd differences halve downwards.
  ASSERT_EQ(LayOutFontText("wi w", 2, FONT_ALIGN_CENTER, 12, Width, &layout), 1);
  EXPECT_EQ(layout.lines[1].xOffset, 2);  // (24 - 20) / 2
  ASSERT_EQ(LayOutFontText("iii wi", 3, FONT_ALIGN_CENTER, 12, Width, &layout), 1);
  EXPECT_EQ(layout.lines[0].xOffset, 6);  // (24 - 12) / 2
  EXPECT_EQ(layout.lines[0].height, 12);
}

}  // namespace
