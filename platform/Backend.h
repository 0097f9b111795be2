#pragma once
// The window system behind the platform layer. One backend is chosen once at
// start (BROKEL_BACKEND: "sdl", the default when a display is there, or
// "headless") and serves the whole process. Everything that is not a real
// window, device or clock (window table, message queue, timers, accelerators)
// is core code shared by both backends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// How the top-level window looks. kGame: the game's window, titled
// "Brokel", decorated and resizable, full screen as SetFullscreen says, with
// the system pointer hidden. kDialog: a small fixed window without border,
// centred and never full screen, titled with the window's name.
enum class WindowLook { kGame, kDialog };
// The system pointer over the window.
enum class PointerShape { kHidden, kArrow, kHand };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Runs the game's main thread body and returns its exit code. The sdl
  // backend keeps the calling (process main) thread for its event pump and
  // runs `gameMain` on a thread of its own; headless runs it right here.
  virtual int Run(const std::function<int()>& gameMain) = 0;

  // Shows one 16-bit frame (5-6-5 when is565, else 5-5-5). Callable from any
  // thread; the pixels are copied before the call returns.
  virtual void PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) = 0;
  // Display refresh rate in Hz (headless: 60).
  virtual int RefreshRate() const = 0;
  // Full screen (desktop-sized, letterboxed) or an ordinary window. Never
  // fails on a working backend.
  virtual bool SetFullscreen(bool on) = 0;

  // The system pointer in client coordinates of the frame window; any thread.
  virtual void GetPointerPosition(int* x, int* y) const = 0;
  virtual void SetPointerPosition(int x, int y) = 0;

  // A blocking error box (headless: appended to a log).
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;

  // Set before the top-level window is created; the game keeps kGame.
  virtual void SetWindowLook(WindowLook /*look*/) {}
  // Any thread; takes effect over the window at once.
  virtual void SetPointerShape(PointerShape /*shape*/) {}
  // Waits until the backend has opened the real window for the top-level
  // window just created, or given up on it; false when it could not be
  // opened. Headless: at once.
  virtual bool AwaitWindow() { return true; }

  // --- hooks for the core (not for game code) ---
  // The top-level window was created, shown, hidden, moved or destroyed.
  virtual void OnMainWindowChanged() {}
  // True when the backend moves the clock itself while the game waits
  // (headless); the core's waits then call IdleUntil instead of blocking.
  virtual bool DrivesClock() const { return false; }
  // Called on the game's main thread when a wait has nothing ready; moves
  // time towards deadlineNs (or less, when something is due earlier).
  virtual void IdleUntil(int64_t /*deadlineNs*/) {}
  // One idle pass of the active client (counts frames before the display
  // presents any).
  virtual void NoteIdlePass() {}
};

// The backend in use; created from the environment on first use unless one
// was installed. SetBackend does not take ownership (null: back to the
// environment's choice).
Backend& GetBackend();
void SetBackend(Backend* backend);
// Makes the backend named by BROKEL_BACKEND (or the default).
std::unique_ptr<Backend> CreateBackendFromEnv();

// Headless frame capture: called for every presented frame with a running
// frame number (1-based). The pixels are only valid during the call.
using FrameSink =
    std::function<void(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565, uint64_t frameNumber)>;
void SetFrameSink(FrameSink sink);
// For backends: passes a frame to the sink, if any.
void DeliverToFrameSink(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565,
                        uint64_t frameNumber);

// 16-bit to 32-bit (0xFFRRGGBB) with bit replication.
inline uint32_t Expand565(uint16_t p) {
  uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline uint32_t Expand555(uint16_t p) {
  uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}

}  // namespace plat
