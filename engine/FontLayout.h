#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Line breaking and alignment of a bitmap font's text, kept apart from the
// drawing so it can be reasoned about on its own.
struct FontLine {
  int32_t first = 0;  // index of the first character
  int32_t last = -1;  // index of the last character (first - 1 for an empty line)
  int32_t width = 0;  // sum of the glyph widths, in pixels
  int32_t height = 0;
  int32_t xOffset = 0;  // from the text's left edge, by the alignment
};

enum FontAlignment : int32_t { FONT_ALIGN_CENTER = 0, FONT_ALIGN_LEFT = 1, FONT_ALIGN_RIGHT = 2 };

struct FontLayout {
  std::vector<FontLine> lines;
  int32_t widest = 0;
  int32_t textHeight = 0;
};

// Breaks `text` into lines of at most `lineLength` characters at blanks (the
// blank itself is not shown). A word that cannot be broken within a line makes
// the whole layout fail: the result is then empty and the call returns 0.
// `glyphWidth` is asked only for characters 32 to 255; lower ones take no room.
int32_t LayOutFontText(const std::string& text, int32_t lineLength, int32_t alignment, int32_t lineHeight,
                       const std::function<int32_t(uint8_t)>& glyphWidth, FontLayout* out);
