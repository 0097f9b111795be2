// The real backend under an X server (scripts/test.sh starts Xvfb): a window
// opens, a known frame is presented through the display layer, and a
// screenshot of the window equals the headless capture of the same frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Env.h"
#include "platform/Png.h"
#include "platform/Window.h"
#include "platform/headless/FrameCapture.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBackend.h"

namespace fs = std::filesystem;

namespace {

// Both captures use this size, so their RGB bytes can be compared one to one: 800 * 600 * 3 =
// 1,440,000 bytes.
constexpr int kW = 800, kH = 600;

// Every channel value of both layouts turns up somewhere.
void DrawPattern(CQelDraw& draw) {
  int32_t pitch = 0, w = 0, h = 0;
  uint16_t* px = draw.LockBackBuffer(&pitch, &w, &h);
  ASSERT_TRUE(px);
  for (int y = 0; y < h; ++y) {
    // The pitch is in bytes and may be larger than the visible row, so the row address is worked
    // out on a byte pointer.
    uint16_t* row = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(px) + y * pitch);
    // The cast keeps the low 16 bits. Pixel (1, 0) is 7 ^ 32 = 0x0027 and pixel (0, 1) is 131 ^
    // 2048 = 0x0883, so swapped axes or a shifted row change the picture.
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint16_t>((x * 7 + y * 131) ^ (x << 5) ^ (y << 11));
  }
  draw.UnlockBackBuffer();
}

// RGB bytes of an X window dump in ZPixmap format (24 or 32 bits per pixel).
bool ParseXwd(const std::vector<uint8_t>& d, int* w, int* h, std::vector<uint8_t>* rgb) {
  // The header fields are read with the highest byte first. Reading past the end gives 0, so an
  // empty or very short dump has format 0 and is refused below.
  auto u32 = [&](size_t off) -> uint32_t {
    return off + 4 <= d.size() ? (uint32_t{d[off]} << 24) | (uint32_t{d[off + 1]} << 16) | (uint32_t{d[off + 2]} << 8) | d[off + 3]
                               : 0;
  };
  const uint32_t headerSize = u32(0), format = u32(8), width = u32(16), height = u32(20), byteOrder = u32(28),
                 bpp = u32(44), bytesPerLine = u32(48), redMask = u32(56), greenMask = u32(60), blueMask = u32(64),
                 ncolors = u32(76);
  if (format != 2 || (bpp != 32 && bpp != 24) || width == 0 || height == 0) return false;
  // The pixels follow the header and a colour map of 12 bytes an entry.
  const uint64_t start = uint64_t{headerSize} + uint64_t{ncolors} * 12;
  if (start + uint64_t{bytesPerLine} * height > d.size()) return false;
  // Counts the zero bits below the mask: 0xFF0000 gives 16 and 0xFF00 gives 8. The test of m
  // itself ends the loop for an empty mask, which gives 0.
  auto shiftOf = [](uint32_t m) {
    int s = 0;
    while (m && !(m & 1)) {
      m >>= 1;
      ++s;
    }
    return s;
  };
  rgb->clear();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by the dump's own line length, since they may be padded.
      const uint8_t* p = &d[start + uint64_t{y} * bytesPerLine + uint64_t{x} * (bpp / 8)];
      uint32_t v = 0;
      // Builds the pixel in the byte order the header states. The bytes 11 22 33 00 (hex) become
      // 0x11223300 with the highest byte first and 0x00332211 otherwise.
      for (uint32_t b = 0; b < bpp / 8; ++b) v |= byteOrder ? uint32_t{p[b]} << (8 * (bpp / 8 - 1 - b)) : uint32_t{p[b]} << (8 * b);
      rgb->push_back(static_cast<uint8_t>((v & redMask) >> shiftOf(redMask)));
      rgb->push_back(static_cast<uint8_t>((v & greenMask) >> shiftOf(greenMask)));
      rgb->push_back(static_cast<uint8_t>((v & blueMask) >> shiftOf(blueMask)));
    }
  }
  *w = static_cast<int>(width);
  *h = static_cast<int>(height);
  return true;
}

// Reads to the end of the stream, so a pipe has to be drained here before it is closed. No output
// gives an empty vector.
std::vector<uint8_t> Slurp(FILE* f) {
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

intptr_t Proc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); }

// The headless capture of the pattern frame, as RGB bytes.
std::vector<uint8_t> HeadlessCapture() {
  const fs::path dir = fs::temp_directory_path() / ("brokel-sdlcmp-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<uint8_t> rgb;
  {
    // The backend is local but registered globally. The sink and the backend are therefore cleared
    // before this block ends, and the drawing layer is shut down while both are still in place.
    plat::HeadlessBackend backend;
    plat::SetBackend(&backend);
    // Capturing every frame makes the single Present below frame 1, the number used for the file
    // name further down.
    plat::InstallFrameCapture(dir.string(), 1);
    CQelDraw draw;
    draw.Init(0);
    draw.SetMode(kW, kH, 16, true);
    DrawPattern(draw);
    draw.Present();
    draw.Shutdown();
    plat::SetFrameSink(nullptr);
    plat::SetBackend(nullptr);
  }
  std::ifstream in(plat::CaptureFileName(dir.string(), 1), std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
  int32_t w = 0, h = 0;
  // A fatal assert can't be used in a function that returns a value. The test goes on, and the
  // caller's size check stops it if the picture is missing.
  EXPECT_TRUE(plat::DecodePng(png, &w, &h, &rgb));
  fs::remove_all(dir);
  return rgb;
}

TEST(SdlWindowTest, ScreenshotOfThePresentedFrameEqualsTheHeadlessCapture) {
  if (!plat::GetEnv("DISPLAY")) GTEST_SKIP() << "no X server";
  if (std::system("command -v xwd >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwd is not installed";
  // Done before the real backend is installed, because this call sets the global backend and
  // resets it to null.
  const std::vector<uint8_t> expected = HeadlessCapture();
  ASSERT_EQ(expected.size(), size_t{kW} * kH * 3);

  plat::ResetWindowSystem();
  plat::SdlBackend backend;
  plat::SetBackend(&backend);
  backend.SetFullscreen(false);
  // These are filled inside Run and judged after it returns, since the lambda returns a value and
  // can't hold fatal asserts.
  std::vector<uint8_t> dump;
  bool opened = false;
  const int code = backend.Run([&] {
    plat::RegisterWindowClass("BrokelSdlTest", &Proc, 0);
    // xwd finds the window by this title, so it has to match the -name argument below.
    const plat::WindowId window = plat::CreateWindow("BrokelSdlTest", "Brokel", plat::kStylePopup | plat::kStyleVisible,
                                                     0, 0, kW, kH, 0);
    for (int i = 0; i < 500 && !backend.WindowOpen(); ++i) plat::Sleep(10);
    opened = backend.WindowOpen();
    if (opened) {
      CQelDraw draw;
      draw.Init(window);
      draw.SetMode(kW, kH, 16, false);
      DrawPattern(draw);
      // The backend thread shows a frame some time after it was presented, and
      // the server may still be drawing an older one while it is dumped, so a
      // few dumps are taken until one shows the frame; the last one is judged.
      for (int attempt = 0; attempt < 20; ++attempt) {
        // One attempt presents the same frame for at least 5 * 30 = 150 ms before the dump, so
        // twenty attempts allow about three seconds.
        for (int i = 0; i < 5; ++i) {
          draw.Present();
          plat::Sleep(30);
        }
        if (FILE* f = popen("xwd -name Brokel -silent 2>/dev/null", "r")) {
          dump = Slurp(f);
          pclose(f);
        }
        int w = 0, h = 0;
        std::vector<uint8_t> shot;
        if (ParseXwd(dump, &w, &h, &shot) && shot == expected) break;
      }
      draw.Shutdown();
    }
    // Runs even when the window never opened, so the class is no longer in use when it is
    // unregistered.
    plat::DestroyWindow(window);
    plat::UnregisterWindowClass("BrokelSdlTest");
    return 0;
  });
  // The global pointer has to be cleared before the local backend goes out of scope.
  plat::SetBackend(nullptr);
  plat::ResetWindowSystem();
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(opened) << "the window did not open";
  int w = 0, h = 0;
  std::vector<uint8_t> shot;
  ASSERT_TRUE(ParseXwd(dump, &w, &h, &shot)) << "no window dump (" << dump.size() << " bytes)";
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  // Both sizes are known to be equal by now, so indexing expected is in range. Counting keeps a
  // failure from printing over a million bytes.
  size_t differ = 0;
  for (size_t i = 0; i < shot.size(); ++i) differ += shot[i] != expected[i];
  EXPECT_EQ(differ, 0u);
  // Byte positions of four sample pixels, printed when the pictures differ: 3 * 801 is pixel (1,
  // 1), and 3 * 12345 is (345, 15), as 15 * 800 + 345 = 12345.
  for (size_t i : {size_t{0}, size_t{3}, size_t{3 * 801}, size_t{3 * 12345}})
    if (differ) std::fprintf(stderr, "at %zu shot %d %d %d want %d %d %d\n", i / 3, shot[i], shot[i + 1], shot[i + 2],
                             expected[i], expected[i + 1], expected[i + 2]);
}

}  // namespace
