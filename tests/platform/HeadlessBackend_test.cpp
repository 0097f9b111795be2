#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Backend.h"
#include "platform/MotionSource.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

TEST(HeadlessBackend, PresentCountsFramesFeedsTheSinkAndAdvancesTheClock) {
  plat::HeadlessBackend backend;
  std::vector<uint64_t> numbers;
  std::vector<uint16_t> firstPixels;
  plat::SetFrameSink([&](const uint16_t* px, int w, int h, int pitch, bool is565, uint64_t n) {
    numbers.push_back(n);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pitch, 8);
    EXPECT_TRUE(is565);
    // Rows are pitch apart: the padding between them is not pixel data.
    firstPixels = {px[0], px[1], px[4], px[5]};
  });
  const uint16_t frame[8] = {1, 2, 0xDEAD, 0xDEAD, 3, 4, 0xDEAD, 0xDEAD};
  int64_t times[3] = {};
  backend.Run([&] {
    for (int i = 0; i < 3; ++i) {
      backend.PresentFrame(frame, 2, 2, 8, true);
      times[i] = plat::NowNs();
    }
    return 0;
  });
  plat::SetFrameSink(nullptr);
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(firstPixels, (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(backend.FramesPresented(), 3u);
  EXPECT_EQ(times[0], plat::HeadlessBackend::kFramePeriodNs);
  EXPECT_EQ(times[2], 3 * plat::HeadlessBackend::kFramePeriodNs);
  EXPECT_EQ(backend.RefreshRate(), 60);
}

// The rate is only what the display reports: the clock still moves one
// sixtieth of a second per presented frame.
TEST(HeadlessBackend, RefreshRateComesFromTheEnvironmentAndLeavesTheFramePeriod) {
  struct Case {
    const char* value;
    int rate;
  };
  const Case cases[] = {{nullptr, 60}, {"85", 85}, {"72", 72}, {"0", 0},
                        {"1000", 1000}, {"abc", 60}, {"-3", 60}, {"1001", 60}};
  for (const Case& c : cases) {
    if (c.value) ::setenv("BROKEL_REFRESH", c.value, 1);
    else ::unsetenv("BROKEL_REFRESH");
    auto backend = plat::HeadlessBackend::FromEnv();
    EXPECT_EQ(backend->RefreshRate(), c.rate) << (c.value ? c.value : "unset");
  }
  ::unsetenv("BROKEL_REFRESH");

  plat::HeadlessBackend backend;
  backend.SetRefreshRate(85);
  EXPECT_EQ(backend.RefreshRate(), 85);
  const uint16_t frame[4] = {};
  int64_t at = 0;
  backend.Run([&] {
    backend.PresentFrame(frame, 2, 2, 4, true);
    backend.PresentFrame(frame, 2, 2, 4, true);
    at = plat::NowNs();
    return 0;
  });
  EXPECT_EQ(at, 2 * plat::HeadlessBackend::kFramePeriodNs);
}

// With the screen faded out the game's thread presents nothing for a while:
// its idle passes must still count frames and move the clock, or a pause
// timed on the clock never ends and the game spins with time standing still
// (no frame budget and no hand-over watchdog ever notices). Only the first
// pass after a picture is the picture's own frame.
TEST(HeadlessBackend, BlankPassesOfTheGamesThreadStillCountFramesAndMoveTheClock) {
  plat::HeadlessBackend backend;
  const uint16_t frame[4] = {};
  std::vector<uint64_t> frames;
  std::vector<int64_t> times;
  backend.Run([&] {
    backend.PresentFrame(frame, 2, 2, 4, true);
    backend.NoteIdlePass();  // the pass that showed the picture
    for (int i = 0; i < 3; ++i) {
      backend.NoteIdlePass();  // black passes
      frames.push_back(backend.Frames());
      times.push_back(plat::NowNs());
    }
    return 0;
  });
  const int64_t period = plat::HeadlessBackend::kFramePeriodNs;
  EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_EQ(times, (std::vector<int64_t>{2 * period, 3 * period, 4 * period}));
}

TEST(PixelExpansion, ReplicatesTheTopBitsIntoTheLowBits) {
  struct Case {
    uint16_t pixel;
    bool is565;
    uint32_t argb;
  };
  const Case cases[] = {
      {0xFFFF, true, 0xFFFFFFFF}, {0x0000, true, 0xFF000000}, {0xF800, true, 0xFFFF0000},
      {0x07E0, true, 0xFF00FF00}, {0x001F, true, 0xFF0000FF}, {0x8410, true, 0xFF848284},
      {0x7FFF, false, 0xFFFFFFFF}, {0x7C00, false, 0xFFFF0000}, {0x03E0, false, 0xFF00FF00},
      {0x4210, false, 0xFF848484},
  };
  for (const Case& c : cases) {
    uint32_t got = c.is565 ? plat::Expand565(c.pixel) : plat::Expand555(c.pixel);
    EXPECT_EQ(got, c.argb) << std::hex << c.pixel;
  }
}

TEST(MotionSource, SplitsAxesSkipsZerosDropsNewestOnOverflowAndNeedsAcquisition) {
  plat::MotionSource m;
  m.Push(5, 5);
  plat::MotionItem item;
  EXPECT_EQ(m.Read(&item), plat::MotionSource::kNotAcquired);
  m.SetAcquired(true);
  m.Push(3, 0);
  m.Push(0, -2);
  EXPECT_TRUE(m.DataEvent().IsSet());
  ASSERT_EQ(m.Read(&item), plat::MotionSource::kItem);
  EXPECT_EQ(item.axis, plat::MotionAxis::X);
  EXPECT_EQ(item.delta, 3);
  ASSERT_EQ(m.Read(&item), plat::MotionSource::kItem);
  EXPECT_EQ(item.axis, plat::MotionAxis::Y);
  EXPECT_EQ(item.delta, -2);
  EXPECT_EQ(m.Read(&item), plat::MotionSource::kEmpty);

  for (int i = 1; i <= 20; ++i) m.Push(i, 100 + i);
  EXPECT_EQ(m.Pending(), plat::MotionSource::kCapacity);
  for (int i = 1; i <= 16; ++i) {
    ASSERT_EQ(m.Read(&item), plat::MotionSource::kItem);
    EXPECT_EQ(item.delta, i);
    ASSERT_EQ(m.Read(&item), plat::MotionSource::kItem);
    EXPECT_EQ(item.delta, 100 + i);
  }
  EXPECT_EQ(m.Read(&item), plat::MotionSource::kEmpty);
  m.Push(1, 1);
  m.Flush();
  EXPECT_EQ(m.Read(&item), plat::MotionSource::kEmpty);
}

}  // namespace
