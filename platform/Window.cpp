/*
 * Holds the window table, the message queue and the one-shot timers, and lets the main loop wait
 * on them. The loop waits in WaitEventsOrMessage, takes a message with PeekMessage and passes it
 * to DispatchMessage, which runs a timer callback or reaches the window procedure through
 * SendMessage. The table has its own mutex; queue and timers share WaitMutex with the events, and
 * the two locks are never nested here. Window procedures and timer callbacks run with neither
 * held, so they may call back in, and a window may be gone when its procedure returns.
 */
#include "platform/Window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Backend.h"
#include "platform/WaitInternal.h"

namespace plat {

namespace {

struct WindowClass {
  WindowProcFn proc;
  uint32_t flags;
};

struct WindowEntry {
  std::string className;
  std::string name;
  uint32_t style = 0;
  WindowId parent = 0;
  Rect rect;
  bool visible = false;
  // Copied from the class at creation, so the window keeps its procedure after the class is
  // unregistered.
  WindowProcFn proc = nullptr;
};

// An entry stays in g_timers until it is dispatched or killed; PeekMessage only marks it.
// KillTimer can therefore still stop a timer whose message has already been taken.
struct TimerEntry {
  int64_t deadline;
  TimerCallback callback;
  bool delivered;  // handed out by PeekMessage, waiting for dispatch
};

// The window table: written on the game's main thread, read by posters and
// the backend from any thread.
std::mutex g_tableMutex;
std::map<std::string, WindowClass> g_classes;
std::map<WindowId, WindowEntry> g_windows;
WindowId g_nextWindow = 1;
bool g_focused = false;
bool g_minimized = false;

// Queue, quit request and timers: guarded by WaitMutex().
std::deque<Msg> g_queue;
// Set when the quit message is queued and cleared when PeekMessage removes it, after which a new
// quit can be posted.
bool g_quitPending = false;
std::map<uint32_t, TimerEntry> g_timers;
uint32_t g_nextTimer = 1;

bool LiveLocked(WindowId w) { return w != 0 && g_windows.count(w) != 0; }

WindowProcFn ProcOf(WindowId w) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(w);
  return it == g_windows.end() ? nullptr : it->second.proc;
}

bool IsTopLevel(const WindowEntry& e) { return e.parent == 0; }

void NotifyBackendIfTopLevel(WindowId w) {
  bool top;
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    auto it = g_windows.find(w);
    // A window that is already gone counts as top-level, so the backend is told once too often
    // rather than missing a change.
    top = it == g_windows.end() || IsTopLevel(it->second);
  }
  if (top) GetBackend().OnMainWindowChanged();
}

// With WaitMutex held: the earliest due timer not yet handed out.
std::map<uint32_t, TimerEntry>::iterator DueTimerLocked(int64_t now) {
  auto best = g_timers.end();
  for (auto it = g_timers.begin(); it != g_timers.end(); ++it) {
    if (it->second.delivered || it->second.deadline > now) continue;
    // The strict comparison lets the lower id win a tie. With now = 25 and deadlines 30, 20 and 20
    // for ids 1 to 3, timer 2 is chosen.
    if (best == g_timers.end() || it->second.deadline < best->second.deadline) best = it;
  }
  return best;
}

// Delivered timers are left out: their deadlines have passed and would end every wait at once
// until they were dispatched.
int64_t NextTimerDeadlineLocked() {
  int64_t best = kNoDeadline;
  for (auto& [id, t] : g_timers)
    if (!t.delivered) best = std::min(best, t.deadline);
  return best;
}

}  // namespace

bool RegisterWindowClass(const std::string& name, WindowProcFn proc, uint32_t classFlags) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  if (name.empty() || !proc || g_classes.count(name)) return false;
  g_classes[name] = WindowClass{proc, classFlags};
  return true;
}

// Windows of the class live on, but WindowClassFlags answers 0 for them while the name is
// unregistered.
bool UnregisterWindowClass(const std::string& name) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  return g_classes.erase(name) != 0;
}

WindowId CreateWindow(const std::string& className, const std::string& windowName, uint32_t style, int x, int y,
                      int width, int height, WindowId parent, void* param) {
  WindowId id;
  WindowProcFn proc;
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    auto cls = g_classes.find(className);
    if (cls == g_classes.end()) return 0;
    if (parent != 0 && !LiveLocked(parent)) return 0;
    id = g_nextWindow++;
    WindowEntry e;
    e.className = className;
    e.name = windowName;
    e.style = style;
    e.parent = parent;
    e.rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    e.visible = (style & kStyleVisible) != 0;
    e.proc = proc = cls->second.proc;
    // Entered before kMsgCreate is sent, so the handler can already use the id.
    g_windows[id] = e;
  }
  // The stored rectangle clamps negative sizes to 0, while the handler sees width and height as
  // passed. The name pointers are good only as long as the caller's strings.
  CreateParams cp{className.c_str(), windowName.c_str(), style, parent, x, y, width, height, param};
  if (proc(id, kMsgCreate, 0, reinterpret_cast<intptr_t>(&cp)) == -1) {
    // A window refused by its create handler still gets kMsgDestroy.
    DestroyWindow(id);
    return 0;
  }
  // The handler may have destroyed the window without returning -1.
  if (!IsWindow(id)) return 0;
  SendMessage(id, kMsgSize, 0, PackPoint(std::max(0, width), std::max(0, height)));
  // PackPoint keeps 16 bits of each value, so x = -8 travels as 0xFFF8 and a handler that wants
  // the sign has to extend it.
  SendMessage(id, kMsgMove, 0, PackPoint(x, y));
  NotifyBackendIfTopLevel(id);
  return IsWindow(id) ? id : 0;
}

bool DestroyWindow(WindowId window) {
  std::vector<WindowId> children;
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    if (!LiveLocked(window)) return false;
    for (auto& [id, e] : g_windows)
      if (e.parent == window) children.push_back(id);
  }
  // The ids were gathered first because each recursive call locks the table and erases from the
  // map, which the loop above could not survive.
  for (WindowId c : children) DestroyWindow(c);
  WindowProcFn proc = ProcOf(window);
  if (!proc) return true;  // destroyed meanwhile by a child's handler
  // The entry is still in the table here, so the handler can query the window's name, parent and
  // rectangle.
  proc(window, kMsgDestroy, 0, 0);
  bool top = false;
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    // Looked up again, since the handler ran without the lock and may have changed the table.
    auto it = g_windows.find(window);
    if (it != g_windows.end()) {
      top = IsTopLevel(it->second);
      g_windows.erase(it);
    }
  }
  {
    // Posted messages for a dead window are never delivered.
    std::lock_guard<std::mutex> g(WaitMutex());
    std::erase_if(g_queue, [&](const Msg& m) { return m.window == window; });
  }
  if (top) GetBackend().OnMainWindowChanged();
  return true;
}

bool IsWindow(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  return LiveLocked(window);
}

bool ShowWindow(WindowId window, bool show) {
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return false;
    it->second.visible = show;
  }
  NotifyBackendIfTopLevel(window);
  return true;
}

bool IsWindowVisible(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  return it != g_windows.end() && it->second.visible;
}

bool MoveWindow(WindowId window, int x, int y, int width, int height) {
  Rect old;
  Rect now{x, y, x + std::max(0, width), y + std::max(0, height)};
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return false;
    old = it->second.rect;
    it->second.rect = now;
  }
  // The comparison uses clamped sizes: width -5 for a window already 0 wide is no change.
  if (old.left != now.left || old.top != now.top) SendMessage(window, kMsgMove, 0, PackPoint(x, y));
  if (old.Width() != now.Width() || old.Height() != now.Height())
    SendMessage(window, kMsgSize, 0, PackPoint(now.Width(), now.Height()));
  NotifyBackendIfTopLevel(window);
  return true;
}

bool GetWindowRect(WindowId window, Rect* out) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return false;
  *out = it->second.rect;
  return true;
}

uint32_t GetWindowStyle(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  return it == g_windows.end() ? 0 : it->second.style;
}

WindowId GetParent(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  return it == g_windows.end() ? 0 : it->second.parent;
}

std::string GetWindowName(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  return it == g_windows.end() ? std::string() : it->second.name;
}

uint32_t WindowClassFlags(WindowId window) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  auto it = g_windows.find(window);
  if (it == g_windows.end()) return 0;
  auto cls = g_classes.find(it->second.className);
  return cls == g_classes.end() ? 0 : cls->second.flags;
}

WindowId FindWindow(const std::string& className) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  // The map is ordered by id, so the lowest id wins when several windows match.
  for (auto& [id, e] : g_windows)
    if (IsTopLevel(e) && e.className == className) return id;
  return 0;
}

WindowId MainWindow() {
  std::lock_guard<std::mutex> g(g_tableMutex);
  for (auto& [id, e] : g_windows)
    if (IsTopLevel(e)) return id;
  return 0;
}

WindowId GetActiveWindow() {
  // Called before locking, because MainWindow takes the same non-recursive mutex.
  WindowId main = MainWindow();
  std::lock_guard<std::mutex> g(g_tableMutex);
  return g_focused && !g_minimized ? main : 0;
}

bool IsMinimized(WindowId window) {
  WindowId main = MainWindow();
  std::lock_guard<std::mutex> g(g_tableMutex);
  return window != 0 && window == main && g_minimized;
}

// Only records the state; no activation message is sent from here.
void SetMainWindowFocus(bool focused, bool minimized) {
  std::lock_guard<std::mutex> g(g_tableMutex);
  g_focused = focused;
  g_minimized = minimized;
}

bool PostMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The check and the push use different locks, so the window can die in between. Dispatching such
  // a message finds no procedure and returns 0.
  if (!IsWindow(window)) return false;
  {
    std::lock_guard<std::mutex> g(WaitMutex());
    g_queue.push_back(Msg{window, message, wParam, lParam, NowNs()});
  }
  WaitCv().notify_all();
  return true;
}

intptr_t SendMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowProcFn proc = ProcOf(window);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

void PostQuitMessage(int code) {
  {
    std::lock_guard<std::mutex> g(WaitMutex());
    if (g_quitPending) return;
    g_quitPending = true;
    // The cast through intptr_t extends the sign, so code -1 reads as -1 again once wParam is cast
    // back to int.
    g_queue.push_back(Msg{0, kMsgQuit, static_cast<uintptr_t>(static_cast<intptr_t>(code)), 0, NowNs()});
  }
  WaitCv().notify_all();
}

bool PeekMessage(Msg* out, bool remove) {
  std::lock_guard<std::mutex> g(WaitMutex());
  if (!g_queue.empty()) {
    *out = g_queue.front();
    if (remove) {
      if (out->message == kMsgQuit) g_quitPending = false;
      g_queue.pop_front();
    }
    return true;
  }
  // Timers get their turn only when the queue is empty, so a steady flow of posts holds them back.
  int64_t now = NowNs();
  auto due = DueTimerLocked(now);
  if (due == g_timers.end()) return false;
  *out = Msg{0, kMsgTimer, due->first, 0, now};
  // With remove false the timer stays undelivered, and a later call can return it again.
  if (remove) due->second.delivered = true;
  return true;
}

intptr_t DispatchMessage(const Msg& msg) {
  if (msg.message == kMsgTimer && msg.window == 0) {
    TimerCallback cb;
    {
      std::lock_guard<std::mutex> g(WaitMutex());
      auto it = g_timers.find(static_cast<uint32_t>(msg.wParam));
      if (it == g_timers.end()) return 0;  // killed after it was taken
      cb = std::move(it->second.callback);
      // Erased before the call, so the callback runs at most once. The lock is released by then,
      // which lets the callback set or kill timers.
      g_timers.erase(it);
    }
    if (cb) cb(static_cast<uint32_t>(msg.wParam));
    return 0;
  }
  return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

intptr_t DefWindowProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t /*lParam*/) {
  switch (message) {
    case kMsgClose:
      DestroyWindow(window);
      return 0;
    case kMsgSysCommand:
      // The low four bits are ignored, so 0xF063 also counts as kSysClose. Sending kMsgClose
      // instead of destroying directly gives the window's own procedure the chance to refuse.
      if ((wParam & 0xFFF0) == kSysClose) SendMessage(window, kMsgClose, 0, 0);
      return 0;
    case kMsgNcHitTest:
      return kHitClient;
    default:
      return 0;
  }
}

void RemoveMessages(WindowId window, uint32_t first, uint32_t last) {
  std::lock_guard<std::mutex> g(WaitMutex());
  // One-shot timers are not kept in the queue, so a range that covers kMsgTimer does not stop
  // them.
  std::erase_if(g_queue, [&](const Msg& m) {
    return (window == 0 || m.window == window) && m.message >= first && m.message <= last;
  });
}

int QueuedMessageCount() {
  std::lock_guard<std::mutex> g(WaitMutex());
  return static_cast<int>(g_queue.size());
}

uint32_t SetOneShotTimer(uint32_t ms, TimerCallback callback) {
  uint32_t id;
  {
    std::lock_guard<std::mutex> g(WaitMutex());
    id = g_nextTimer++;
    // When the counter wraps round, 0 is skipped and so never handed out as an id.
    if (g_nextTimer == 0) g_nextTimer = 1;
    g_timers[id] = TimerEntry{NowNs() + static_cast<int64_t>(ms) * kNsPerMs, std::move(callback), false};
  }
  WaitCv().notify_all();
  return id;
}

bool KillTimer(uint32_t timerId) {
  std::lock_guard<std::mutex> g(WaitMutex());
  // False for an unknown timer, and also from inside the timer's own callback, as dispatch has
  // already erased the entry.
  return g_timers.erase(timerId) != 0;
}

int64_t NextTimerDeadline() {
  std::lock_guard<std::mutex> g(WaitMutex());
  return NextTimerDeadlineLocked();
}

int WaitEventsOrMessage(std::span<AutoResetEvent* const> events, uint32_t timeoutMs) {
  // With two events, 0 and 1 name the events and 2 means a message or due timer.
  const int messageIndex = static_cast<int>(events.size());
  const int64_t deadline = DeadlineAfterMs(timeoutMs);
  Backend& backend = GetBackend();
  std::unique_lock<std::mutex> lock(WaitMutex());
  // This only looks and consumes nothing; the signal is taken at the top of the loop, where every
  // result is decided.
  auto ready = [&] {
    for (AutoResetEvent* e : events)
      if (EventAccess::IsSetLocked(e)) return true;
    return !g_queue.empty() || NextTimerDeadlineLocked() <= NowNs();
  };
  for (;;) {
    for (size_t i = 0; i < events.size(); ++i)
      if (EventAccess::TakeLocked(events[i])) return static_cast<int>(i);
    if (!g_queue.empty() || NextTimerDeadlineLocked() <= NowNs()) return messageIndex;
    if (timeoutMs == 0 || NowNs() >= deadline) return kWaitTimeout;
    // Waking at the earliest timer lets the next pass see it as due and return messageIndex, even
    // when the time-out lies later.
    int64_t wake = std::min(deadline, NextTimerDeadlineLocked());
    if (backend.DrivesClock()) {
      // PostMessage takes WaitMutex, so posting during the idle would block if the lock were still
      // held.
      lock.unlock();
      backend.IdleUntil(wake);
      lock.lock();
    } else {
      GetClock().WaitUntil(WaitCv(), lock, wake, ready);
    }
  }
}

// Windows vanish without kMsgDestroy and timers without their callbacks. The id counters run on,
// so an id from before the reset does not name the next window created.
void ResetWindowSystem() {
  {
    std::lock_guard<std::mutex> g(g_tableMutex);
    g_classes.clear();
    g_windows.clear();
    g_focused = false;
    g_minimized = false;
  }
  std::lock_guard<std::mutex> g(WaitMutex());
  g_queue.clear();
  g_quitPending = false;
  g_timers.clear();
}

}  // namespace plat
