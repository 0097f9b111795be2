// Drawing commands with any rectangles, flags, scrolls and dirty rectangles
// through the display layer: nothing may be read or written outside a
// picture or a surface.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/fixtures/Pictures.h"

namespace {

// Input bytes become a screen, a clipper, a colour-indexed sheet, a 24-bit background and a mask,
// and then up to 64 drawing commands on them. The set-up bytes come first, so every command works
// on the same pictures and screen size, while scroll and dirty rectangles carry over from one
// command to the next. Once the input runs out, the reader yields zeros, so a command cut short
// still runs with complete arguments.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t U8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U8() | (U8() << 8) | (U8() << 16) | (uint32_t{U8()} << 24); }
  // The top bit of a lead byte picks the width: 0x00 takes two more bytes for -32768 to 32767,
  // 0x80 takes four for the full 32-bit range, so near and extreme values both turn up.
  int32_t Coord() { return (U8() & 0x80) ? static_cast<int32_t>(U32()) : I16(); }
  RECT Rect() { return RECT{Coord(), Coord(), Coord(), Coord()}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  Reader in{data, size};
  CQelDraw draw;
  draw.Device().SetScreenMasks((in.U8() & 1) ? plat::kMasks555 : plat::kMasks565);
  draw.Init(0);
  // Gives 16 to 175 by 16 to 135, so the mode is never empty.
  const int32_t w = 16 + in.U8() % 160, h = 16 + in.U8() % 120;
  if (!draw.SetMode(w, h, 16, true)) return 0;
  CClipper clip;
  clip.viewWidth = w;
  clip.viewHeight = h;
  clip.worldWidth = in.Coord();
  clip.worldHeight = in.Coord();
  draw.SetClipper(&clip);

  std::vector<fixtures::Rgb> palette(256, fixtures::Rgb{1, 2, 3});
  palette[0] = fixtures::Rgb{255, 0, 255};
  auto lut = fixtures::MakeColorTable(palette);
  const uint32_t sw = 1 + in.U8() % 64, sh = 1 + in.U8() % 64;
  // x * y is 0 along the first row and column, so the odd palette entry 0 shows there and keyed
  // draws have an edge to work on.
  auto sheet = fixtures::MakeSheet(sw, sh, [&](int x, int y) { return static_cast<uint8_t>(x * y); }, lut.get(), 0x1001);
  sheet->colorKeyed = in.U8() & 1;
  const uint32_t bw = 1 + in.U8() % 200, bh = 1 + in.U8() % 200;
  auto bg = fixtures::MakePicture24(bw, bh, [](int x, int y) { return fixtures::Rgb{static_cast<uint8_t>(x), 0, static_cast<uint8_t>(y)}; },
                                    0x2001, KIND_BACKGROUND);
  auto mask = fixtures::MakeSheet(1 + in.U8() % 100, 1 + in.U8() % 100, [](int x, int y) { return static_cast<uint8_t>(x ^ y); },
                                  nullptr);
  draw.RegisterBitmap(sheet.get(), 0);
  draw.RegisterBitmap(bg.get(), 0);
  draw.SetOcclusionMask(mask.get());
  draw.SetTranslucencySwitch(1);

  for (int step = 0; step < 64 && in.n; ++step) {
    switch (in.U8() % 10) {
      case 0:
      case 1: {
        // The rectangles are independent: their sizes may differ, and either may be inverted or
        // lie outside its picture.
        const RECT s = in.Rect(), t = in.Rect();
        draw.DrawBitmap(0x1001, &s, &t, in.U8() & 1, in.U8() % 120, in.U32());
        break;
      }
      case 2: {
        const RECT s = in.Rect();
        const POINT at{in.Coord(), in.Coord()};
        draw.DrawBitmapAt(0x1001, &s, &at, in.U8() & 1, in.U8() % 120, in.U32());
        break;
      }
      case 3: {
        const RECT r = in.Rect();
        draw.AddDirtyRect(&r);
        break;
      }
      case 4: draw.FillScreen(static_cast<uint16_t>(in.U32()), in.U8() & 1); break;
      case 5: draw.DrawBackground(0x2001, in.U8() & 1); break;
      case 6:
        clip.SetScrollX(in.Coord());
        clip.SetScrollY(in.Coord());
        break;
      case 7: draw.StartTransition(in.U8() % 7); break;
      case 8: draw.Present(); break;
      // Up to 200 by 150, which can be larger than the screen.
      case 9: draw.CaptureScreen(1 + in.U8() % 200, 1 + in.U8() % 150); break;
    }
  }
  // Shut down while the pictures, mask and clipper still exist: they are declared after draw and
  // so are destroyed before it.
  draw.Shutdown();
  plat::SetBackend(nullptr);
  return 0;
}
