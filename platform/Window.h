#pragma once
// Windows and messages of the platform core, shared by both backends: a
// window table, one message queue for the game's main thread, one-shot
// timers delivered as low-priority messages, and the main loop's wait.
// Only the top-level window maps to a real window of the backend; child
// windows exist as message targets with a rectangle and a visible flag.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Rect.h"

namespace plat {

using WindowId = uint32_t;  // 0: no window

// Message numbers. The mouse messages from kMsgMouseMove to
// kMsgMButtonDblClk form one contiguous range (RemoveMessages).
enum Message : uint32_t {
  kMsgNull = 0,
  kMsgCreate,
  kMsgDestroy,
  kMsgMove,
  kMsgSize,
  kMsgActivate,
  kMsgActivateApp,
  kMsgSetCursor,
  kMsgDisplayChange,
  kMsgNcHitTest,
  kMsgNcMouseMove,
  kMsgNcLButtonDown,
  kMsgNcLButtonUp,
  kMsgNcLButtonDblClk,
  kMsgNcRButtonDown,
  kMsgNcRButtonUp,
  kMsgNcRButtonDblClk,
  kMsgCommand,
  kMsgSysCommand,
  kMsgInitMenuPopup,
  kMsgMouseMove,
  kMsgLButtonDown,
  kMsgLButtonUp,
  kMsgLButtonDblClk,
  kMsgRButtonDown,
  kMsgRButtonUp,
  kMsgRButtonDblClk,
  kMsgMButtonDown,
  kMsgMButtonUp,
  kMsgMButtonDblClk,
  kMsgMouseWheel,
  kMsgEnterMenuLoop,
  kMsgExitMenuLoop,
  kMsgEnterSizeMove,
  kMsgExitSizeMove,
  kMsgClose,
  kMsgQuit,
  kMsgKeyDown,
  kMsgSysKeyDown,
  kMsgChar,
  kMsgTimer,
  kMsgUser = 0x400,
};

// kMsgSysCommand codes (wParam & 0xFFF0).
enum SysCommand : uint32_t {
  kSysSize = 0xF000,
  kSysMove = 0xF010,
  kSysMinimize = 0xF020,
  kSysMaximize = 0xF030,
  kSysClose = 0xF060,
  kSysScreenSave = 0xF140,
  kSysMonitorPower = 0xF170,
};

// kMsgActivate states (low word of wParam; the high word is 1 when minimised).
enum ActivateState : uint32_t { kInactive = 0, kActive = 1, kClickActive = 2 };

constexpr intptr_t kHitClient = 1;

// Window styles and class flags.
constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleChild = 0x40000000u;
constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr uint32_t kClassDoubleClicks = 0x0008u;

// Button messages carry the position in lParam: x in the low 16 bits, y in
// the high 16 bits; wParam holds these key-state bits.
constexpr uintptr_t kKeyStateLButton = 0x0001;
constexpr uintptr_t kKeyStateRButton = 0x0002;
constexpr uintptr_t kKeyStateShift = 0x0004;
constexpr uintptr_t kKeyStateControl = 0x0008;
inline intptr_t PackPoint(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
inline uint32_t LowWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
inline uint32_t HighWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }

struct Msg {
  WindowId window = 0;
  uint32_t message = kMsgNull;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  int64_t timeNs = 0;
};


using WindowProcFn = intptr_t (*)(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// What kMsgCreate's lParam points to.
struct CreateParams {
  const char* className;
  const char* windowName;
  uint32_t style;
  WindowId parent;
  int x, y, width, height;
  void* param;
};

// --- window classes and the window table (game's main thread) ---
bool RegisterWindowClass(const std::string& name, WindowProcFn proc, uint32_t classFlags);
bool UnregisterWindowClass(const std::string& name);
// Sends kMsgCreate, kMsgSize and kMsgMove before it returns; 0 on failure
// (unknown class, dead parent, or a create handler that returned -1).
WindowId CreateWindow(const std::string& className, const std::string& windowName, uint32_t style,
                      int x, int y, int width, int height, WindowId parent, void* param = nullptr);
// Destroys the window and its children (children first); each gets
// kMsgDestroy. False for a window that does not exist.
bool DestroyWindow(WindowId window);
bool IsWindow(WindowId window);
bool ShowWindow(WindowId window, bool show);
bool IsWindowVisible(WindowId window);
// Sends kMsgMove and kMsgSize when they change.
bool MoveWindow(WindowId window, int x, int y, int width, int height);
bool GetWindowRect(WindowId window, Rect* out);
uint32_t GetWindowStyle(WindowId window);
WindowId GetParent(WindowId window);
std::string GetWindowName(WindowId window);
// Flags of the window's class (kClassDoubleClicks), 0 for a dead window.
uint32_t WindowClassFlags(WindowId window);
// The top-level window of a live window class of that name, or 0 (this
// process only; see TakeInstanceLock for other processes).
WindowId FindWindow(const std::string& className);
// The window decorations are not ours to draw: the rectangle of a window is
// its client rectangle.
inline Rect AdjustWindowRect(const Rect& client, uint32_t /*style*/) { return client; }

// The first live top-level window: the one the backend shows.
WindowId MainWindow();
// Focus and minimised state of the main window, kept by the backend.
WindowId GetActiveWindow();
bool IsMinimized(WindowId window);
void SetMainWindowFocus(bool focused, bool minimized);

// --- messages ---
// Thread-safe. A message for a null or dead window is dropped (false).
bool PostMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window procedure directly; 0 for a dead window.
intptr_t SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Thread-safe. The quit message (wParam = code) comes after every message
// posted before it; a second request while one is pending changes nothing.
void PostQuitMessage(int code);
// Takes the next message in order: posted messages first, then one due
// timer. Returns false when there is none.
bool PeekMessage(Msg* out, bool remove);
// Runs a timer's callback or calls the target's window procedure.
intptr_t DispatchMessage(const Msg& msg);
// The default procedure: kMsgClose destroys the window, kSysClose becomes
// kMsgClose, kMsgNcHitTest is kHitClient; everything else 0.
intptr_t DefWindowProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Removes queued messages in [first, last] for `window` (0: every window).
void RemoveMessages(WindowId window, uint32_t first, uint32_t last);
int QueuedMessageCount();

// --- one-shot timers, run on the game's main thread during dispatch ---
using TimerCallback = std::function<void(uint32_t timerId)>;
uint32_t SetOneShotTimer(uint32_t ms, TimerCallback callback);
// No callback runs after this returns, even for a due or peeked timer.
bool KillTimer(uint32_t timerId);
// Earliest deadline of a timer not yet delivered, or kNoDeadline.
int64_t NextTimerDeadline();

// --- the main loop's wait ---
// Waits for one of up to two events, a message or the time-out (0, n ms or
// kInfinite). Returns the lowest signalled event's index (consuming it),
// events.size() when a message (or a due timer) is there, kWaitTimeout when
// the time ran out. An infinite wait still wakes for a due timer.
int WaitEventsOrMessage(std::span<AutoResetEvent* const> events, uint32_t timeoutMs);

// Forgets every window, class, timer and message (tests).
void ResetWindowSystem();

}  // namespace plat
