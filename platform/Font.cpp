/*
 * Opens a face at a fixed cell height, turns text bytes into code points and walks them with a pen
 * that moves by each glyph's rounded advance. Measure only sums the advances, while Draw also
 * renders one-bit glyphs and copies their set bits to the surface. Both load for the monochrome
 * target, round alike and skip characters that fail to load, so their widths agree. Each load
 * overwrites the face's one glyph slot, so both hold the font's mutex for the whole line.
 */
#include "platform/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace plat {

struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FreeType faces are not safe for concurrent use.
  mutable std::mutex mutex;
  ~Impl() {
    // The face goes first: closing the library also frees the faces it still holds, which would
    // leave this pointer dangling.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<Font> Font::Open(const std::string& path, int32_t cellHeight) {
  if (cellHeight < 1 || cellHeight > 1000) return nullptr;
  std::unique_ptr<Font> font(new Font());
  font->impl_ = std::make_unique<Impl>();
  Impl& im = *font->impl_;
  if (FT_Init_FreeType(&im.library) != 0) return nullptr;
  if (FT_New_Face(im.library, path.c_str(), 0, &im.face) != 0) return nullptr;
  FT_Size_RequestRec req{};
  req.type = FT_SIZE_REQUEST_TYPE_CELL;
  // FreeType takes the height in 26.6 fixed point, 64 units to the pixel.
  req.height = static_cast<FT_Long>(cellHeight) << 6;
  if (FT_Request_Size(im.face, &req) != 0) return nullptr;
  // FreeType rounds the scaled ascender up and the descender down, which
  // makes the cell a pixel taller than asked; the cell is the height asked
  // for, split in the design's proportion.
  const double up = im.face->ascender, down = -static_cast<double>(im.face->descender);
  // Rounds to the nearest pixel: a design of 800 up and 200 down in a cell of 17 gives 13.6, so
  // ascent 14 and descent 3.
  const int32_t ascent = up + down > 0 ? static_cast<int32_t>(cellHeight * up / (up + down) + 0.5) : cellHeight;
  font->ascent_ = ascent;
  font->descent_ = cellHeight - ascent;
  return font;
}

Font::~Font() = default;

std::vector<uint32_t> Font::CodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const size_t n = text.size();
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i < n;) {
    const unsigned char c = byte(i);
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    // The lead byte sets the length, its payload bits and the smallest value that length may
    // encode. C3 A9 becomes (3 << 6) | 0x29 = 0xE9. C0 and C1 are left out because they could only
    // start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, min = 0x10000;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms such as E0 80 80, values beyond Unicode and surrogates.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      // Only this one byte is consumed, so decoding resumes at the next and a valid sequence there
      // is still found.
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

Point Font::Measure(const std::string& text) const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  int32_t width = 0;
  for (uint32_t c : CodePoints(text)) {
    if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    // Advances are 26.6 fixed point; adding 32 rounds to the nearest pixel, so 420 (about 6.6)
    // becomes 7.
    width += static_cast<int32_t>((impl_->face->glyph->advance.x + 32) >> 6);
  }
  return Point{width, CellHeight()};
}

Point Font::Draw(Surface16& surface, int32_t x, int32_t y, const std::string& text, uint16_t colour) const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  int32_t pen = x;
  const int32_t baseline = y + ascent_;
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  // When the lock fails, the loop still moves the pen, so the returned extent is the same.
  const bool canDraw = surface.Lock(&px, &pitch) == Surface16::kOk;
  for (uint32_t c : CodePoints(text)) {
    if (FT_Load_Char(impl_->face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_GlyphSlot slot = impl_->face->glyph;
    if (canDraw && slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      const FT_Bitmap& b = slot->bitmap;
      const int32_t left = pen + slot->bitmap_left, top = baseline - slot->bitmap_top;
      for (uint32_t row = 0; row < b.rows; ++row) {
        const int32_t ty = top + static_cast<int32_t>(row);
        if (ty < 0 || ty >= surface.Height()) continue;
        const unsigned char* bits = b.buffer + static_cast<int64_t>(row) * b.pitch;
        uint16_t* out = surface.Row(ty);
        for (uint32_t col = 0; col < b.width; ++col) {
          const int32_t tx = left + static_cast<int32_t>(col);
          if (tx < 0 || tx >= surface.Width()) continue;
          // Pixels are packed eight to a byte, leftmost in the highest bit: column 10 is mask 0x20
          // of byte 1.
          if (bits[col >> 3] & (0x80 >> (col & 7))) out[tx] = colour;
        }
      }
    }
    pen += static_cast<int32_t>((slot->advance.x + 32) >> 6);
  }
  return Point{pen - x, CellHeight()};
}

}  // namespace plat
