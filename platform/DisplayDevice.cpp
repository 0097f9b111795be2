/*
 * Queues copies of finished frames while the display is locked and passes them to the backend when
 * the outermost lock is released. Unlock swaps the pending list into the showing list and presents
 * without the display lock, so other threads can draw while the backend works. Used buffers go to
 * a small spare pool that QueuePresent draws from.
 */
#include "platform/DisplayDevice.h"

#include <cstring>

#include "platform/Backend.h"
#include "platform/BulkCopy.h"
#include "platform/Env.h"

namespace plat {

namespace {
// Spare buffers kept beyond these are freed.
constexpr size_t kSpareFrames = 4;
}  // namespace

DisplayDevice::DisplayDevice() : masks_(MasksFromEnv()) {
  pending_.reserve(kSpareFrames);
  showing_.reserve(kSpareFrames);
  spare_.reserve(kSpareFrames);
}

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
  // After two nested Locks the first Unlock only lowers the depth from 2 to 1; the second presents
  // what was queued.
  if (--depth_ > 0 || pending_.empty()) {
    mutex_.unlock();
    return;
  }
  const uint64_t batch = ++batch_;
  // Take the present lock before releasing the display, so batches reach the
  // backend in the order they were made.
  std::lock_guard<std::mutex> order(presentMutex_);
  // The showing list was left empty by the previous batch, so the swap empties the pending list
  // and both keep their storage.
  showing_.swap(pending_);
  mutex_.unlock();
  if (batch > shownBatch_) {
    shownBatch_ = batch;
    for (const Frame& f : showing_) GetBackend().PresentFrame(f.pixels.data(), f.width, f.height, f.pitch, f.is565);
  }
  std::lock_guard<std::mutex> spare(spareMutex_);
  for (Frame& f : showing_)
    if (spare_.size() < kSpareFrames) spare_.push_back(std::move(f));
  showing_.clear();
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
  // Counts down per call: a value of 2 makes the next two creations return null.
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
  {
    std::lock_guard<std::mutex> spare(spareMutex_);
    if (!spare_.empty()) {
      // A reused buffer keeps its capacity, so the resize below often needs no allocation.
      f = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  f.width = frame.Width();
  f.height = frame.Height();
  f.pitch = frame.Pitch();
  f.is565 = frame.Is565();
  // The pitch is in bytes and a pixel takes two: pitch 1280 and height 480 give 307200 elements,
  // 614400 bytes to copy.
  f.pixels.resize(static_cast<size_t>(f.pitch / 2) * f.height);
  CopyBytes(f.pixels.data(), frame.Pixels(), f.pixels.size() * 2);
  // The pending list has no lock of its own here; the caller must hold the display lock.
  pending_.push_back(std::move(f));
  ++queuedTotal_;
}

}  // namespace plat
