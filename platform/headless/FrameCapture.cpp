/*
 * Turns two environment settings into a frame sink that saves numbered pictures. The sink holds
 * its own copies of the folder and the interval; for each presented frame it filters by number,
 * widens the pixels and hands them to the PNG writer. Failures are printed to stderr and do not
 * stop the run.
 */
#include "platform/headless/FrameCapture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Backend.h"
#include "platform/Env.h"
#include "platform/PixelExpand.h"
#include "platform/Png.h"

namespace plat {

std::string CaptureFileName(const std::string& dir, uint64_t frameNumber) {
  char name[40];
  // At least six digits, so names sort in frame order up to 999999: frame 42 becomes
  // frame-000042.png.
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

void InstallFrameCapture(const std::string& dir, uint64_t every) {
  // Zero would make the sink's remainder a division by zero.
  if (every == 0) every = 1;
  // A folder named for a run is usually new: made here with the folders above it.
  std::error_code error;
  if (!dir.empty() && !std::filesystem::is_directory(dir, error) && !std::filesystem::create_directories(dir, error))
    std::fprintf(stderr, "BROKEL_CAPTURE: cannot make the folder %s: %s\n", dir.c_str(), error.message().c_str());
  SetFrameSink([dir, every](const uint16_t* pixels, int width, int height, int pitchBytes, bool is565,
                            uint64_t frameNumber) {
    if (frameNumber % every != 0) return;
    const std::vector<uint8_t> rgb = ExpandFrame(pixels, width, height, pitchBytes, is565);
    if (rgb.empty() || !WritePngFile(CaptureFileName(dir, frameNumber), rgb.data(), width, height))
      std::fprintf(stderr, "BROKEL_CAPTURE: cannot write frame %llu to %s\n",
                   static_cast<unsigned long long>(frameNumber), dir.c_str());
  });
}

bool InstallFrameCaptureFromEnv() {
  const auto dir = GetEnv("BROKEL_CAPTURE");
  if (!dir || dir->empty()) return false;
  uint64_t every = 1;
  if (const auto n = GetEnv("BROKEL_CAPTURE_EVERY"); n && !n->empty()) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(n->c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, so -1 would read as a huge number; the
    // first character is checked for that.
    if (!end || *end != '\0' || v == 0 || n->front() == '-') {
      std::fprintf(stderr, "BROKEL_CAPTURE_EVERY: not a positive number: %s\n", n->c_str());
      return false;
    }
    every = v;
  }
  InstallFrameCapture(*dir, every);
  return true;
}

}  // namespace plat
