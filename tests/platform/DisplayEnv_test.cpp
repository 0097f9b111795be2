/*
 * Checks the display settings read from the environment: the pixel layout of the screen, and the
 * capture of frames to PNG files. For capture, the test installs the sink from the environment,
 * delivers numbered frames by hand, removes the sink and looks at which files exist. Both the
 * variables and the sink are global to the process, so each test clears what it set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Backend.h"
#include "platform/DisplayDevice.h"
#include "platform/headless/FrameCapture.h"

namespace fs = std::filesystem;

namespace {

TEST(DisplayEnvTest, PixelsChooseTheScreenLayout) {
  struct Case {
    const char* value;
    // An unknown value such as 888 gives the same 565 layout as no value at all.
    plat::PixelMasks masks;
  } cases[] = {{"555", plat::kMasks555}, {"565", plat::kMasks565}, {"888", plat::kMasks565}, {nullptr, plat::kMasks565}};
  for (const Case& c : cases) {
    if (c.value) setenv("BROKEL_PIXELS", c.value, 1);
    else unsetenv("BROKEL_PIXELS");
    EXPECT_EQ(plat::DisplayDevice::MasksFromEnv(), c.masks) << (c.value ? c.value : "unset");
    EXPECT_EQ(plat::DisplayDevice().ScreenMasks(), c.masks);
  }
  unsetenv("BROKEL_PIXELS");
}

TEST(DisplayEnvTest, CaptureKeepsEveryNthFrame) {
  const fs::path dir = fs::temp_directory_path() / ("brokel-capenv-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A folder is what turns capture on; without one nothing is installed.
  unsetenv("BROKEL_CAPTURE");
  EXPECT_FALSE(plat::InstallFrameCaptureFromEnv());
  setenv("BROKEL_CAPTURE", dir.c_str(), 1);
  // The interval must be a whole number above zero, and "3x" shows that trailing characters are
  // refused rather than cut off.
  for (const char* bad : {"0", "-2", "x", "3x"}) {
    setenv("BROKEL_CAPTURE_EVERY", bad, 1);
    EXPECT_FALSE(plat::InstallFrameCaptureFromEnv()) << bad;
  }
  setenv("BROKEL_CAPTURE_EVERY", "3", 1);
  ASSERT_TRUE(plat::InstallFrameCaptureFromEnv());
  const uint16_t frame[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  // Frame numbers start at 1 and a frame is kept when its number divides by the interval, so of
  // these seven only 3 and 6 are written.
  for (uint64_t n = 1; n <= 7; ++n) plat::DeliverToFrameSink(frame, 2, 2, 4, true, n);
  plat::SetFrameSink(nullptr);
  for (uint64_t n = 1; n <= 7; ++n)
    EXPECT_EQ(fs::exists(plat::CaptureFileName(dir.string(), n)), n % 3 == 0) << n;
  EXPECT_EQ(fs::path(plat::CaptureFileName("out", 12)).filename(), "frame-000012.png");
  // A folder that does not exist yet is made, with the folders above it.
  const fs::path fresh = dir / "new" / "frames";
  setenv("BROKEL_CAPTURE", fresh.c_str(), 1);
  setenv("BROKEL_CAPTURE_EVERY", "1", 1);
  ASSERT_TRUE(plat::InstallFrameCaptureFromEnv());
  plat::DeliverToFrameSink(frame, 2, 2, 4, true, 1);
  plat::SetFrameSink(nullptr);
  EXPECT_TRUE(fs::exists(plat::CaptureFileName(fresh.string(), 1)));
  unsetenv("BROKEL_CAPTURE");
  unsetenv("BROKEL_CAPTURE_EVERY");
  fs::remove_all(dir);
}

}  // namespace
