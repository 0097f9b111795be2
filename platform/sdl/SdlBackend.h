#pragma once
// The real backend on SDL2. It owns the process main thread (event pump,
// window, presentation, message boxes); the game's main thread runs on a
// thread of its own, so the window stays alive while the game blocks.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace plat {

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  const char* Name() const override { return "sdl"; }
  int Run(const std::function<int()>& gameMain) override;
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) override;
  int RefreshRate() const override;
  bool SetFullscreen(bool on) override;
  void GetPointerPosition(int* x, int* y) const override;
  void SetPointerPosition(int x, int y) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  void OnMainWindowChanged() override;
  void SetWindowLook(WindowLook look) override;
  void SetPointerShape(PointerShape shape) override;
  bool AwaitWindow() override;

  // True while the backend's window exists (for tests).
  bool WindowOpen() const;

 private:
  struct Impl;
  // Runs `task` on the pump thread and waits for it; runs it directly when
  // called there or when no pump runs.
  void RunOnPump(const std::function<void()>& task);
  void Wake();
  void PumpOnce();
  void ApplyWindowState();
  void ShowPendingFrame();
  void ApplyPointerShape();
  void HandleEvent(const void* event);

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  Impl* impl_;
  bool pumping_ = false;
  bool gameDone_ = false;
  std::deque<std::function<void()>*> tasks_;

  // The newest frame as it came (16 bits, rows packed), waiting for the pump,
  // which widens it straight into the streaming texture. Both buffers are
  // kept, so a present allocates nothing; the 32-bit one serves only when the
  // texture cannot be locked.
  std::vector<uint16_t> frame_;
  bool frame565_ = true;
  std::vector<uint32_t> wide_;
  int frameW_ = 0, frameH_ = 0;
  bool framePending_ = false;

  bool fullscreen_ = true;
  bool focused_ = false;
  int refresh_ = 60;
  int pointerX_ = 0, pointerY_ = 0;
  bool warpPending_ = false;
  bool windowWanted_ = false;
  bool windowOpen_ = false;
  bool windowFailed_ = false;
  int wantW_ = 800, wantH_ = 600;
  std::string wantTitle_;
  WindowLook look_ = WindowLook::kGame;
  PointerShape shape_ = PointerShape::kHidden;
  bool shapeDirty_ = false;
};

}  // namespace plat
