#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/fixtures/Pictures.h"

namespace {

// The cursor thread's busy loop (save, draw into the saved frame, show) runs
// against the main thread's frames (draw, present, capture) on one display:
// the display mutex keeps every surface consistent and every presented frame
// whole.
TEST(CQelDrawThreaded, BusyFramesAndMainFramesShareTheDisplay) {
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  std::atomic<int> frames{0};
  std::atomic<int> torn{0};
  plat::SetFrameSink([&](const uint16_t* px, int w, int h, int pitch, bool, uint64_t) {
    // Every frame is one colour plus the sprite, never half of two fills.
    const uint16_t first = px[0];
    const uint16_t last = *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(px) +
                                                              static_cast<size_t>(h - 1) * pitch + 2 * (w - 1));
    if (first != last) ++torn;
    ++frames;
  });
  {
    CQelDraw draw;
    ASSERT_EQ(draw.Init(0), 1);
    ASSERT_EQ(draw.SetMode(64, 48, 16, true), 1);
    std::vector<fixtures::Rgb> pal(256, fixtures::Rgb{10, 200, 30});
    auto lut = fixtures::MakeColorTable(pal);
    auto sheet = fixtures::MakeSheet(8, 8, [](int, int) { return 5; }, lut.get(), 0x1001);
    ASSERT_EQ(draw.RegisterBitmap(sheet.get(), 0), 1);
    const RECT src{0, 0, 8, 8}, tgt{20, 20, 28, 28};
    std::atomic<bool> stop{false};
    std::thread cursor([&] {
      while (!stop.load()) {
        draw.SaveFrame();
        draw.DrawBitmap(0x1001, &src, &tgt, 0, 0, DRAW_TO_SAVED_FRAME);
        draw.ShowSavedFrame();
      }
    });
    for (int i = 0; i < 300; ++i) {
      draw.FillScreen(static_cast<uint16_t>(i * 97), 0);
      draw.DrawBitmap(0x1001, &src, &tgt, 0, 0, 0);
      draw.Present();
      if (i % 50 == 0) draw.CaptureScreen(16, 12);
    }
    stop = true;
    cursor.join();
    draw.Shutdown();
  }
  plat::SetFrameSink(nullptr);
  plat::SetBackend(nullptr);
  EXPECT_GE(frames.load(), 300);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
