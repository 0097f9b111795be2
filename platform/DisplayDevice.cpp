#include "platform/DisplayDevice.h"

#include <cstring>

#include "platform/Backend.h"
#include "platform/Env.h"

namespace plat {

DisplayDevice::DisplayDevice() : masks_(MasksFromEnv()) {}

PixelMasks DisplayDevice::MasksFromEnv() {
  const auto v = GetEnv("BROKEL_PIXELS");
  if (v && *v == "555") return kMasks555;
  return kMasks565;
}

void DisplayDevice::Lock() {
  mutex_.lock();
  ++depth_;
}

void DisplayDevice::Unlock() {
  if (--depth_ > 0 || pending_.empty()) {
    mutex_.unlock();
    return;
  }
  std::vector<Frame> frames = std::move(pending_);
  pending_.clear();
  const uint64_t batch = ++batch_;
  // Take the present lock before releasing the display, so batches reach the
  // backend in the order they were made.
  std::lock_guard<std::mutex> order(presentMutex_);
  mutex_.unlock();
  if (batch <= shownBatch_) return;
  shownBatch_ = batch;
  for (const Frame& f : frames) GetBackend().PresentFrame(f.pixels.data(), f.width, f.height, f.pitch, f.is565);
}

std::vector<uint32_t> DisplayDevice::ModeRefreshRates() const {
  if (hasModeRates_) return modeRates_;
  return {CurrentRefreshRate()};
}

uint32_t DisplayDevice::CurrentRefreshRate() const {
  const int rate = GetBackend().RefreshRate();
  return rate > 0 ? static_cast<uint32_t>(rate) : 0;
}

bool DisplayDevice::SetFullscreen(bool on) { return GetBackend().SetFullscreen(on); }

std::unique_ptr<Surface16> DisplayDevice::CreateSurface(int32_t width, int32_t height, bool videoMemory) {
  if (failCreations_ > 0) {
    --failCreations_;
    return nullptr;
  }
  if (videoMemory && !videoMemory_) return nullptr;
  auto s = std::make_unique<Surface16>();
  if (!s->Create(width, height, ScreenIs565())) return nullptr;
  ++created_;
  return s;
}

void DisplayDevice::QueuePresent(const Surface16& frame) {
  if (!frame.IsCreated()) return;
  Frame f;
  f.width = frame.Width();
  f.height = frame.Height();
  f.pitch = frame.Pitch();
  f.is565 = frame.Is565();
  f.pixels.resize(static_cast<size_t>(f.pitch / 2) * f.height);
  std::memcpy(f.pixels.data(), frame.Pixels(), f.pixels.size() * 2);
  pending_.push_back(std::move(f));
  ++queuedTotal_;
}

}  // namespace plat
