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
#include "platform/Input.h"

namespace plat {

// One line of an input script, tied to the frame at whose start it happens.
struct ScriptEvent {
  enum Kind { Move, MoveTo, Down, Up, Key, Char, Activate, Deactivate, Minimize, Close };
  uint64_t frame = 0;
  Kind kind = Move;
  int a = 0, b = 0;            // Move: dx, dy; MoveTo: x, y
  MouseButton button = MouseButton::Left;
  uint32_t key = 0, mods = 0;  // Key: key code and modifiers; Char: the character
};

class HeadlessBackend final : public Backend {
 public:
  static constexpr int64_t kFramePeriodNs = 1000000000LL / 60;
  static constexpr int kMaxRefreshRate = 1000;

  HeadlessBackend();
  ~HeadlessBackend() override;
  // Reads BROKEL_INPUT, BROKEL_FRAMES and BROKEL_REFRESH.
  static std::unique_ptr<HeadlessBackend> FromEnv();

  const char* Name() const override { return "headless"; }
  // Installs the backend's virtual clock for the run, with the calling thread
  // as the driver, and runs gameMain on it.
  int Run(const std::function<int()>& gameMain) override;
  void PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) override;
  // The rate the display reports (60 unless set; 0: it reports none). Only
  // what the game is told changes: a frame still lasts kFramePeriodNs.
  int RefreshRate() const override;
  void SetRefreshRate(int hz);
  bool SetFullscreen(bool on) override;
  void GetPointerPosition(int* x, int* y) const override;
  void SetPointerPosition(int x, int y) override;
  void ShowError(const std::string& caption, const std::string& text) override;

  void SetWindowLook(WindowLook look) override;
  void SetPointerShape(PointerShape shape) override;
  bool AwaitWindow() override;
  void OnMainWindowChanged() override {}
  bool DrivesClock() const override { return true; }
  void IdleUntil(int64_t deadlineNs) override;
  void NoteIdlePass() override;

  // Parses a script (format in the README); false with a message naming the
  // first bad line.
  static bool ParseScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error);
  void SetScript(std::vector<ScriptEvent> events);
  // Closes the main window as a user would once this many frames have passed
  // (0: never).
  void SetFrameLimit(uint64_t frames);
  // Frames so far: idle passes of the active client until the first
  // presentation, then presentations, plus every frame period the game
  // slept through with nothing due.
  uint64_t Frames() const;

  VirtualClock& GetVirtualClock() { return clock_; }
  uint64_t FramesPresented() const;
  bool Fullscreen() const;
  std::vector<std::pair<std::string, std::string>> ErrorLog() const;
  WindowLook Look() const;
  // Every change of the pointer shape with the frame it happened in.
  std::vector<std::pair<uint64_t, PointerShape>> PointerShapeLog() const;
  PointerShape CurrentPointerShape() const;
  // Makes AwaitWindow report that the window could not be opened.
  void SetWindowFails(bool fails);

 private:
  void CountFrame();
  // Injects the script events whose frame has come; true when any was.
  bool InjectDue();
  void Inject(const ScriptEvent& e);

  VirtualClock clock_;
  mutable std::mutex mutex_;
  std::vector<ScriptEvent> script_;
  size_t nextEvent_ = 0;
  uint64_t frames_ = 0;
  uint64_t frameLimit_ = 0;
  bool closeSent_ = false;
  uint64_t presented_ = 0;
  // Pictures of the game's own thread, and how many there were at the last
  // idle pass.
  uint64_t ownPresented_ = 0;
  uint64_t ownPresentedAtPass_ = 0;
  bool fullscreen_ = true;
  int pointerX_ = 0, pointerY_ = 0;
  int refreshRate_ = 60;
  std::vector<std::pair<std::string, std::string>> errors_;
  WindowLook look_ = WindowLook::kGame;
  PointerShape shape_ = PointerShape::kHidden;
  std::vector<std::pair<uint64_t, PointerShape>> shapes_;
  bool windowFails_ = false;
};

}  // namespace plat
