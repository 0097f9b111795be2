/*
 * Breaks text greedily at blanks, measures each line, then aligns the lines against the widest.
 * The result is filled in only at the end, so a failed break leaves it empty.
 */
#include "engine/FontLayout.h"

#include <algorithm>

int32_t LayOutFontText(const std::string& text, int32_t lineLength, int32_t alignment, int32_t lineHeight,
                       const std::function<int32_t(uint8_t)>& glyphWidth, FontLayout* out) {
  *out = FontLayout{};
  // A length below 1 would never move past an empty line.
  const int64_t len = std::max<int32_t>(lineLength, 1);
  const int64_t n = static_cast<int64_t>(text.size());
  std::vector<FontLine> lines;
  int64_t pos = 0;
  for (;;) {
    FontLine line;
    line.first = static_cast<int32_t>(pos);
    // The rest fits on this line (a last line of exactly the line length too).
    if (pos + len >= n) {
      // Empty text still yields one line, with last at -1.
      line.last = static_cast<int32_t>(n - 1);
      lines.push_back(line);
      break;
    }
    int64_t blank = -1;
    // Starts one past the line's limit, since a blank there lets a full line fit. "ab cd ef" at
    // length 5 breaks at index 5 into "ab cd" and "ef".
    for (int64_t i = pos + len; i >= pos; --i) {
      if (text[static_cast<size_t>(i)] == ' ') {
        blank = i;
        break;
      }
    }
    if (blank < 0) return 0;
    line.last = static_cast<int32_t>(blank - 1);
    lines.push_back(line);
    pos = blank + 1;
    // A blank ending the text adds no empty line.
    if (pos >= n) break;
  }

  int32_t widest = 0;
  for (FontLine& line : lines) {
    int32_t w = 0;
    for (int32_t i = line.first; i <= line.last; ++i) {
      uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
      if (c >= 32) w += glyphWidth(c);
    }
    line.width = w;
    line.height = lineHeight;
    widest = std::max(widest, w);
  }
  for (FontLine& line : lines) {
    if (alignment == FONT_ALIGN_CENTER)
      line.xOffset = (widest - line.width) / 2;
    else if (alignment == FONT_ALIGN_RIGHT)
      line.xOffset = widest - line.width;
    else
      line.xOffset = 0;
  }
  out->widest = widest;
  out->textHeight = static_cast<int32_t>(lines.size()) * lineHeight;
  out->lines = std::move(lines);
  return 1;
}
