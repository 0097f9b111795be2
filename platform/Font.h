#pragma once
// Text drawn through FreeType, without antialiasing, from one font file at
// its installed path, so pixels and extents are the same on every machine.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/Surface16.h"

namespace plat {

class Font {
 public:
  // The look-alike of the game's version-text face, from Debian's
  // fonts-comic-neue package.
  static constexpr const char* kGuiFontPath = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf";
  static constexpr const char* kGuiBoldFontPath = "/usr/share/fonts/opentype/comic-neue/ComicNeue-Bold.otf";

  // cellHeight: ascent plus descent in pixels. Null when the file cannot be
  // opened.
  static std::unique_ptr<Font> Open(const std::string& path, int32_t cellHeight);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Width (sum of the advances) and height (the cell) of a line of text in
  // UTF-8; a byte that does not start a well-formed sequence stands for its
  // Latin-1 character, so plain Latin-1 text still draws as it did.
  Point Measure(const std::string& text) const;
  // Draws the line with its cell's top-left at (x, y), clipped to the
  // surface, and returns its extent as Measure does.
  Point Draw(Surface16& surface, int32_t x, int32_t y, const std::string& text, uint16_t colour) const;
  int32_t CellHeight() const { return ascent_ + descent_; }
  int32_t Ascent() const { return ascent_; }

  // The characters that Measure and Draw take from the bytes.
  static std::vector<uint32_t> CodePoints(const std::string& text);

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
};

}  // namespace plat
