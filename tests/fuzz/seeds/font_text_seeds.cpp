// Seeds for fuzz_font_text: regular glyph strips with texts that wrap, one
// that cannot be laid out, and records that reach past the sheet.
#include <string>

#include "FuzzSeeds.h"
#include "tests/fixtures/DataFiles.h"

namespace {

fuzzseeds::Seed Seed(int8_t lineLength, uint8_t alignment, const std::string& text,
                     const std::vector<fixtures::HotFrame>& frames) {
  fuzzseeds::Seed s;
  s.push_back(static_cast<uint8_t>(lineLength));
  s.push_back(alignment);
  s.push_back(static_cast<uint8_t>(text.size()));
  for (char c : text) s.push_back(static_cast<uint8_t>(c));
  const fixtures::Bytes hot = fixtures::Hot(frames);
  s.insert(s.end(), hot.begin() + 16, hot.end());  // the records without the file header
  return s;
}

}  // namespace

BROKEL_FUZZ_SEEDS(fuzz_font_text) {
  std::vector<fixtures::HotFrame> glyphs;
  for (int i = 0; i < 96; ++i) glyphs.push_back({(i % 16) * 4, 0, (i % 16) * 4 + 4, 16, 0, 0, 0});
  const std::vector<fixtures::HotFrame> wild = {{-50, -50, 10, 10, 0, 0, 0}, {60, 10, 200, 90, 0, 0, 0},
                                                {5, 5, 2, 2, 0, 0, 0}};
  return {
      Seed(10, 0, "Do you want to leave the game?", glyphs),
      Seed(3, 2, "ab cde", glyphs),
      Seed(4, 1, "unbreakable words", glyphs),
      Seed(0, 0, "a b\x01\x1f\xff c", glyphs),
      Seed(-5, 3, "  leading and trailing  ", wild),
      Seed(40, 0, "", {}),
  };
}
