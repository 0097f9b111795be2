/*
 * Draws text by copying one glyph rectangle per character from the sprite's bitmap, following a
 * stored line layout. Changing the text, line length or alignment rebuilds that layout, and Draw
 * and HitTest only read it. The colour lives in the bitmap's colour table, which other fonts may
 * share, so Draw writes it again each time. The table must know its ink entry, through
 * SetInkKeyColor, before a text colour can show.
 */
#include "engine/CFont.h"

#include <algorithm>

#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CFrameDesc.h"
#include "engine/CQelDraw.h"
#include "engine/PixelFormat.h"

CFont::CFont() : CSprite(CATEGORY_ELEMENT, KIND_FONT) { world = 0; }

CFont::~CFont() = default;

int32_t CFont::SetText(const std::string& newText) {
  text = newText;
  Relayout();
  return 1;
}

int32_t CFont::SetLineLength(int32_t n) {
  lineLength = n;
  Relayout();
  return 1;
}

int32_t CFont::SetAlignment(int32_t a) {
  alignment = a;
  Relayout();
  return 1;
}

RECT CFont::GlyphRect(uint8_t c) const {
  if (!frameSheet || frameSheet->Count() == 0) return RECT{};
  RECT r;
  // The blank, 32, is frame 1 and 'A', 65, is frame 34. Codes below 31 would wrap to a huge
  // number, so GlyphWidth and Draw filter out everything below 32 first.
  frameSheet->GetFrameRect(&r, static_cast<uint32_t>(c) - 31u);
  // Frame tables come from the archives: keep the glyph inside its sheet.
  if (bitmap) r = plat::Intersect(r, RECT{0, 0, static_cast<int32_t>(bitmap->width), static_cast<int32_t>(bitmap->height)});
  return r;
}

int32_t CFont::GlyphWidth(uint8_t c) const {
  if (c < 32) return 0;
  // Clipping to the sheet can leave a rectangle without a positive width; it then counts as 0 and
  // cannot move the text backwards.
  return std::max(GlyphRect(c).Width(), 0);
}

int32_t CFont::LineHeight() const { return std::max(GlyphRect(32).Height(), 0); }

// Glyph sizes are read at this moment, so a frame sheet or bitmap assigned later does not alter
// the layout until one of the setters runs again.
void CFont::Relayout() {
  LayOutFontText(text, lineLength, alignment, LineHeight(), [this](uint8_t c) { return GlyphWidth(c); }, &layout);
}

CColorLUT* CFont::Table() const { return bitmap ? bitmap->colorTable : nullptr; }

int32_t CFont::SetInkKeyColor(uint16_t colour) {
  CColorLUT* lut = Table();
  if (!lut) return 0;
  if (pixelFormat == PIXEL_FORMAT_555)
    lut->SetKeyColor555(colour);
  else if (pixelFormat == PIXEL_FORMAT_565)
    lut->SetKeyColor565(colour);
  inkRecorded = 1;
  return 1;
}

uint16_t CFont::GetInkKeyColor() const {
  CColorLUT* lut = Table();
  if (!lut) return 0;
  if (pixelFormat == PIXEL_FORMAT_555) return static_cast<uint16_t>(lut->keyColor555);
  if (pixelFormat == PIXEL_FORMAT_565) return static_cast<uint16_t>(lut->keyColor565);
  return 0;
}

void CFont::ApplyInk() {
  CColorLUT* lut = Table();
  if (!lut) return;
  // Until an ink entry is recorded there is no entry to recolour; entry 0
  // would be a guess that could paint over the transparent colour.
  if (pixelFormat == PIXEL_FORMAT_555 && lut->keySet555 && lut->keyIndex555 < lut->count555)
    lut->SetEntry555(lut->keyIndex555, inkColor);
  else if (pixelFormat == PIXEL_FORMAT_565 && lut->keySet565 && lut->keyIndex565 < lut->count565)
    lut->SetEntry565(lut->keyIndex565, inkColor);
}

int32_t CFont::SetColor(uint16_t colour) {
  inkColor = colour;
  // The colour is remembered even when there is no table or ink entry yet; Draw tries again.
  ApplyInk();
  return 1;
}

int32_t CFont::SetHitBox(int32_t width, int32_t height) {
  hitWidth = width;
  hitHeight = height;
  return 1;
}

int32_t CFont::HitTest(int32_t px, int32_t py, int32_t /*exact*/) {
  if (!visible) return 0;
  // The explicit box counts only when both sizes are non-zero: 100 by 0 falls back to the extent
  // of the laid-out text.
  RECT box = hitWidth != 0 && hitHeight != 0 ? RECT{x, y, x + hitWidth, y + hitHeight}
                                             : RECT{x, y, x + layout.widest, y + layout.textHeight};
  return box.Contains(px, py) ? 1 : 0;
}

int32_t CFont::Draw(CQelDraw* draw) {
  if (!visible || text.empty() || !bitmap || !draw) return 1;
  ApplyInk();
  const int32_t h = LineHeight();
  int32_t ty = y;
  for (const FontLine& line : layout.lines) {
    int32_t tx = x + line.xOffset;
    // The last index is inclusive, so a line whose last lies below its first draws nothing.
    for (int32_t i = line.first; i <= line.last; ++i) {
      uint8_t c = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
      // Skipped characters take no room, matching the width of 0 that the layout was given for
      // them.
      if (c < 32) continue;
      RECT source = GlyphRect(c);
      int32_t w = std::max(source.Width(), 0);
      RECT target{tx, ty, tx + w, ty + h};
      draw->DrawBitmap(bitmap->id, &source, &target, world, blendLevel, 0);
      // The advance equals GlyphWidth's result, which keeps the drawn lines in step with the
      // alignment offsets.
      tx += w;
    }
    ty += h;
  }
  return 1;
}
