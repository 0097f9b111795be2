// A bitmap font with a frame table and a text as they come from the archives
// and the localisation: any line length, alignment, text bytes and glyph
// records must lay out and draw inside the sheet and the screen. Layout: line
// length (i8), alignment, text length n, n text bytes, then the frame records.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CFont.h"
#include "engine/CFrameDesc.h"
#include "engine/CQelDraw.h"

namespace {

CQelDraw& Display() {
  static CQelDraw* display = [] {
    auto* d = new CQelDraw;
    d->Init(0);
    d->SetMode(800, 600, 16, true);
    return d;
  }();
  return *display;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto u8 = [&] { return pos < size ? data[pos++] : uint8_t{0}; };
  const int32_t lineLength = static_cast<int8_t>(u8());
  const int32_t alignment = u8() % 4;
  const size_t n = u8();
  std::string text;
  for (size_t i = 0; i < n && pos < size; ++i) text.push_back(static_cast<char>(u8()));

  CColorLUT table;
  table.SetData(CObject::AllocBlock(1024), 1024, 1);
  table.SetTables(256, 256);
  table.SetEntry565(0, 0xF81F);
  table.SetEntry565(1, 0xFFE0);
  CBitmap sheet;
  if (!sheet.Create(64, 16, 8)) return 0;
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 64; ++x) sheet.Row(y)[x] = static_cast<uint8_t>((x + y) % 2);
  sheet.colorTable = &table;
  sheet.id = 0x20F001;
  sheet.kind = 7;

  const size_t recordBytes = (size - pos) / sizeof(FrameRecord) * sizeof(FrameRecord);
  CFrameDesc frames;
  if (recordBytes) {
    uint8_t* block = CObject::AllocBlock(recordBytes);
    std::memcpy(block, data + pos, recordBytes);
    frames.SetData(block, static_cast<uint32_t>(recordBytes), 1);
  }

  CQelDraw& display = Display();
  display.RegisterBitmap(&sheet, 0);
  {
    CFont font;
    font.SetFrameSheet(&frames);
    font.SetBitmap(&sheet);
    font.SetPixelFormat(display.GetPixelFormat());
    font.SetInkKeyColor(0xFFE0);
    font.SetColor(0xF800);
    font.SetLineLength(lineLength);
    font.SetAlignment(alignment);
    font.SetText(text);
    for (const FontLine& line : font.GetLayout().lines) {
      if (line.first < 0 || line.last >= static_cast<int32_t>(text.size()) || line.last < line.first - 1) __builtin_trap();
      if (line.xOffset < 0 || line.xOffset > font.GetWidth()) __builtin_trap();
    }
    font.SetPosition(static_cast<int32_t>(n) * 7 - 300, static_cast<int32_t>(n) * 3 - 100);
    font.Draw(&display);
    font.HitTest(10, 10, 1);
  }
  display.UnregisterBitmap(sheet.id, 0);
  return 0;
}
