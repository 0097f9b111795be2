#pragma once
// The backend without a window system: a virtual clock, scripted input and an
// in-memory frame sink. Nothing depends on the machine's speed.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Backend.h"
#include "platform/Clock.h"

namespace plat {

class HeadlessBackend final : public Backend {
 public:
  static constexpr int64_t kFramePeriodNs = 1000000000LL / 60;

  HeadlessBackend();
  ~HeadlessBackend() override;
  // Reads BROKEL_INPUT and BROKEL_FRAMES.
  static std::unique_ptr<HeadlessBackend> FromEnv();

  const char* Name() const override { return "headless"; }
  // Installs the backend's virtual clock for the run, with the calling thread
  // as the driver, and runs gameMain on it.
  int Run(const std::function<int()>& gameMain) override;
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) override;
  int RefreshRate() const override { return 60; }
  bool SetFullscreen(bool on) override;
  void GetPointerPosition(int* x, int* y) const override;
  void SetPointerPosition(int x, int y) override;
  void ShowError(const std::string& caption, const std::string& text) override;

  VirtualClock& GetVirtualClock() { return clock_; }
  uint64_t FramesPresented() const;
  bool Fullscreen() const;
  std::vector<std::pair<std::string, std::string>> ErrorLog() const;

 private:
  VirtualClock clock_;
  mutable std::mutex mutex_;
  uint64_t presented_ = 0;
  bool fullscreen_ = true;
  int pointerX_ = 0, pointerY_ = 0;
  std::vector<std::pair<std::string, std::string>> errors_;
};

}  // namespace plat
