#pragma once
#include <cstdint>
#include <string>

#include "engine/CSprite.h"
#include "engine/FontLayout.h"

class CColorLUT;

// A text drawn with a glyph sheet: character c (32 to 255) is frame c - 31,
// the blank (frame 1) gives the line height. Lines break at blanks by a
// maximum number of characters and align within the widest line. The ink is
// one entry of the sheet's colour table, so fonts that share a sheet set their
// own colour before each draw. The position is the text's top-left corner.
class CFont : public CSprite {
 public:
  CFont();
  ~CFont() override;

  int32_t HitTest(int32_t x, int32_t y, int32_t exact) override;
  int32_t Draw(CQelDraw* draw) override;

  int32_t SetText(const std::string& newText);
  int32_t SetLineLength(int32_t n);
  int32_t SetAlignment(int32_t a);
  std::string GetText() const { return text; }
  int32_t GetWidth() const { return layout.widest; }
  int32_t GetTextHeight() const { return layout.textHeight; }
  int32_t GetLineCount() const { return static_cast<int32_t>(layout.lines.size()); }
  const FontLayout& GetLayout() const { return layout; }

  // Records which entry of the colour table is the ink: the first entry equal
  // to `colour` (the first font to ask fixes it for the table).
  int32_t SetInkKeyColor(uint16_t colour);
  uint16_t GetInkKeyColor() const;
  // The text colour, written into the ink entry.
  int32_t SetColor(uint16_t colour);
  int32_t SetHitBox(int32_t width, int32_t height);

  // Width of the glyph of character c (0 below 32), height of a line.
  int32_t GlyphWidth(uint8_t c) const;
  int32_t LineHeight() const;

  uint16_t inkColor = 0;
  int32_t inkRecorded = 0;
  int32_t alignment = FONT_ALIGN_CENTER;
  int32_t lineLength = 40;
  std::string text;
  int32_t hitWidth = 0;
  int32_t hitHeight = 0;

 private:
  void Relayout();
  CColorLUT* Table() const;
  // Writes the ink colour into the ink entry of the font's format.
  void ApplyInk();
  RECT GlyphRect(uint8_t c) const;

  FontLayout layout;
};
