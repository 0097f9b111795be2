#pragma once
// The display hardware as the display layer sees it: it makes the 16-bit
// surfaces, tells the screen's pixel layout, refresh rate and desktop depth,
// and hands finished frames to the backend. It also holds the one display
// mutex: every operation of the display layer runs under it, so the cursor
// thread can draw and present while the game's main thread is blocked.
//
// Presenting is deferred to the outermost unlock: the frames are copied
// under the mutex and handed to the backend after it is released, so no
// thread waits for the screen while it holds the display.
//
// Tests change what the "hardware" reports (layout, desktop depth, refresh
// rates, video memory, failing surface creation) to reach every path.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Surface16.h"

namespace plat {

class DisplayDevice {
 public:
  DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  // The screen's channel masks: BROKEL_PIXELS=555|565 (default 565).
  static PixelMasks MasksFromEnv();

  void Lock();
  void Unlock();
  class Guard {
   public:
    explicit Guard(DisplayDevice& device) : device_(device) { device_.Lock(); }
    ~Guard() { device_.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    DisplayDevice& device_;
  };

  PixelMasks ScreenMasks() const { return masks_; }
  void SetScreenMasks(PixelMasks masks) { masks_ = masks; }
  bool ScreenIs565() const { return !(masks_ == kMasks555); }
  // Bits per pixel of the desktop (a window needs 15 or 16).
  int32_t DesktopBits() const { return desktopBits_; }
  void SetDesktopBits(int32_t bits) { desktopBits_ = bits; }
  // Refresh rates the driver lists for 800 x 600 at 16 bits, in its order.
  std::vector<uint32_t> ModeRefreshRates() const;
  void SetModeRefreshRates(std::vector<uint32_t> rates) { modeRates_ = std::move(rates); hasModeRates_ = true; }
  // The current display mode's rate.
  uint32_t CurrentRefreshRate() const;
  // Full screen or a window on the backend; never fails there.
  bool SetFullscreen(bool on);

  // A surface of the screen's layout, or null. videoMemory asks for the fast
  // kind; it fails when video memory is made unavailable.
  std::unique_ptr<Surface16> CreateSurface(int32_t width, int32_t height, bool videoMemory);
  void SetVideoMemoryAvailable(bool available) { videoMemory_ = available; }
  // The next n surface creations fail.
  void FailSurfaceCreations(int32_t n) { failCreations_ = n; }
  int32_t SurfacesCreated() const { return created_; }

  // Queues a copy of the frame for the backend; the caller holds the lock.
  void QueuePresent(const Surface16& frame);
  uint64_t FramesQueued() const { return queuedTotal_; }

 private:
  struct Frame {
    std::vector<uint16_t> pixels;
    int32_t width = 0, height = 0, pitch = 0;
    bool is565 = true;
  };

  // Frames cost no allocation once running: a presented frame's buffer goes
  // back to the spare ones and the next queued frame is copied into it.
  std::recursive_mutex mutex_;
  int32_t depth_ = 0;
  std::vector<Frame> pending_;  // under mutex_
  uint64_t batch_ = 0;
  uint64_t queuedTotal_ = 0;
  std::mutex presentMutex_;
  uint64_t shownBatch_ = 0;
  std::vector<Frame> showing_;  // under presentMutex_: the batch being handed over
  std::mutex spareMutex_;       // taken alone, never while waiting for another
  std::vector<Frame> spare_;

  PixelMasks masks_;
  int32_t desktopBits_ = 16;
  std::vector<uint32_t> modeRates_;
  bool hasModeRates_ = false;
  bool videoMemory_ = true;
  int32_t failCreations_ = 0;
  int32_t created_ = 0;
};

}  // namespace plat
