/*
 * Runs a short drawing script without a window and compares the PNG frames it writes with pixels
 * computed independently. RunScript installs a headless backend and a frame capture, loads a
 * background and a colour-keyed sheet from generated files, draws four frames and builds the
 * expected 16-bit picture for the even ones through a reference blitter. The test then decodes the
 * files, checks them pixel by pixel and repeats the script to show that the output is
 * reproducible. Backend and frame sink are global, so they have to be installed before drawing and
 * cleared afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/BlitFlags.h"
#include "engine/CBMPLoader.h"
#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CLUTLoader.h"
#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/File.h"
#include "platform/Png.h"
#include "platform/headless/FrameCapture.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/ReferenceBlitter.h"

namespace fs = std::filesystem;
using fixtures::Rgb;

namespace {

template <class T, class Loader>
std::unique_ptr<T> Load(const fixtures::Bytes& bytes) {
  // The memory file ends with this call while the loaded object lives on. A refused load, or an
  // object of another type, comes back as null, so callers must check.
  plat::MemoryFile f(bytes);
  Loader loader;
  return std::unique_ptr<T>(dynamic_cast<T*>(loader.LoadFromHandle(&f, static_cast<uint32_t>(bytes.size()))));
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Within 120 x 80 pixels the largest values are 119 * 2 = 238 and 79 * 3 = 237, so neither channel
// wraps around.
Rgb Backdrop(uint32_t x, uint32_t y) { return Rgb{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 3), 77}; }

constexpr int kW = 120, kH = 80;

// Loads a background and a keyed sheet from fixture files, draws four frames
// with the sheet moving across the right edge, and writes them through the
// headless capture (every second frame). Returns the capture folder.
fs::path RunScript(const std::string& name, std::vector<std::vector<uint16_t>>* expected) {
  const fs::path dir = fs::temp_directory_path() / ("brokel-capture-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  plat::InstallFrameCapture(dir.string(), 2);
  {
    CQelDraw draw;
    draw.Init(0);
    draw.SetMode(kW, kH, 16, true);
    CClipper clip;
    clip.viewWidth = clip.worldWidth = kW;
    clip.viewHeight = clip.worldHeight = kH;
    draw.SetClipper(&clip);

    auto bg = Load<CBitmap, CBMPLoader>(fixtures::Bmp24(kW, kH, &Backdrop));
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 40};
    // Magenta becomes 0xF81F in 565 form, the key the reference uses below. The other entries have
    // blue 40, so none of them can turn into the key by accident.
    palette[9] = Rgb{255, 0, 255};
    fixtures::Bmp8Spec spec;
    spec.width = 24;
    spec.height = 16;
    for (uint32_t y = 0; y < 16; ++y) {
      spec.rows.emplace_back();
      // Index 9 punches a diagonal pattern of holes. The other indices reach at most 23 * 10 + 15
      // = 245 and fit a byte.
      for (uint32_t x = 0; x < 24; ++x) spec.rows.back().push_back(static_cast<uint8_t>((x + y) % 5 == 0 ? 9 : x * 10 + y));
    }
    spec.palette = palette;
    auto sheet = Load<CBitmap, CBMPLoader>(fixtures::Bmp8(spec));
    auto lut = Load<CColorLUT, CLUTLoader>(fixtures::LutFromPalette(palette));
    EXPECT_TRUE(bg && sheet && lut);
    if (!bg || !sheet || !lut) return dir;
    bg->id = 0x2001;
    bg->kind = KIND_BACKGROUND;
    sheet->id = 0x1001;
    sheet->kind = KIND_IMAGE_A;
    sheet->colorTable = lut.get();
    sheet->colorKeyed = 1;
    EXPECT_EQ(draw.RegisterBitmap(bg.get(), 0), 1);
    EXPECT_EQ(draw.RegisterBitmap(sheet.get(), 0), 1);

    for (int frame = 1; frame <= 4; ++frame) {
      draw.DrawBackground(0x2001, frame > 1);
      const RECT src{0, 0, 24, 16};
      // The sheet starts at x = 30, 60, 90 and 120. At 120 it lies wholly beyond the view, so
      // frame 4 must show the bare backdrop with nothing left over from frame 3.
      const POINT at{30 * frame, 10 * frame};
      // Frame 3 is mirrored but not captured, which is why the reference draw below needs no
      // mirror flag.
      draw.DrawBitmapAt(0x1001, &src, &at, 0, 0, frame == 3 ? uint32_t{DRAW_MIRROR} : 0u);
      draw.Present();
      if (expected && frame % 2 == 0) {
        // The expected screen: the backdrop, then the sheet through the reference.
        std::vector<uint16_t> px(kW * kH);
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) px[y * kW + x] = fixtures::To565(Backdrop(x, y));
        fixtures::RefDraw d;
        RECT s = src, t{at.x, at.y, at.x + 24, at.y + 16};
        // Clip shortens both rectangles in place, hence the copies of src and of the target
        // position.
        clip.Clip(&s, &t, 0, 0);
        d.source = s;
        d.target = t;
        d.flags = BLIT_FORMAT_565 | BLIT_KEY_TRANSPARENT;
        d.key = 0xF81F;
        fixtures::ReferenceConvert(*sheet, d, fixtures::RefSurface{px.data(), kW, kH, kW * 2});
        expected->push_back(px);
      }
    }
    // Shuts down while the registered bitmaps and their colour table are still alive; they are
    // destroyed at the end of this block.
    draw.Shutdown();
  }
  // The backend is a local object, so the global pointer to it must be gone before the function
  // returns.
  plat::SetFrameSink(nullptr);
  plat::SetBackend(nullptr);
  return dir;
}

TEST(HeadlessCaptureTest, FramesAreWrittenAsTheExpectedPixels) {
  std::vector<std::vector<uint16_t>> expected;
  const fs::path dir = RunScript("a", &expected);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_FALSE(fs::exists(plat::CaptureFileName(dir.string(), 1)));
  EXPECT_FALSE(fs::exists(plat::CaptureFileName(dir.string(), 3)));
  for (int i = 0; i < 2; ++i) {
    // expected[0] belongs to frame 2 and expected[1] to frame 4.
    const fs::path file = plat::CaptureFileName(dir.string(), 2 * (i + 1));
    ASSERT_TRUE(fs::exists(file)) << file;
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(plat::DecodePng(ReadFile(file), &w, &h, &rgb));
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    for (int p = 0; p < kW * kH; ++p) {
      const uint16_t c = expected[i][p];
      const int r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
      // The top bits are repeated at the bottom so that full intensity stays full: 31 gives 248 |
      // 7 = 255, and 63 in green gives 252 | 3 = 255.
      ASSERT_EQ(rgb[3 * p], (r5 << 3) | (r5 >> 2)) << "frame " << 2 * (i + 1) << " pixel " << p;
      ASSERT_EQ(rgb[3 * p + 1], (g6 << 2) | (g6 >> 4)) << p;
      ASSERT_EQ(rgb[3 * p + 2], (b5 << 3) | (b5 >> 2)) << p;
    }
  }
  // The same script gives the same files.
  const fs::path again = RunScript("b", nullptr);
  // The files in dir were found and decoded above, so a file missing from the second run reads as
  // empty and fails the comparison.
  for (int n : {2, 4})
    EXPECT_EQ(ReadFile(plat::CaptureFileName(dir.string(), n)), ReadFile(plat::CaptureFileName(again.string(), n)));
  fs::remove_all(dir);
  fs::remove_all(again);
}

}  // namespace
