#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/CAnimation.h"
#include "engine/CCursorThread.h"

class CQelDraw;
class CQelInput;

enum CursorKind : int32_t {
  CURSOR_NORMAL = 1,
  CURSOR_ACTIVE = 2,
  CURSOR_WAIT = 11,  // animates frames 11 to 18
  CURSOR_WAIT_LAST_FRAME = 18,
};

// The game's own pointer: an animation whose frame is the cursor kind, drawn
// by a thread of its own (see CCursorThread). While an inventory item is
// dragged the item is drawn in its place.
//
// The cursor thread and the main thread touch the cursor's own state; in busy
// mode, when the main thread runs on, the thread's frame and the setters the
// main thread may still call (visibility, position, kind) take stateMutex_.
class CCursor : public CAnimation, private CCursorThread::Hooks {
 public:
  CCursor();
  ~CCursor() override;

  // `window` is the frame window (a plat window id).
  int32_t Init(CQelDraw* display, CQelInput* input, uint32_t window);
  int32_t Shutdown();
  // Every stop is graceful: the thread is asked to end and joined.
  int32_t StopThread(int32_t graceful);

  // Hands the draw to the cursor thread and waits for it (nothing while busy
  // or invisible; on the caller when no thread runs).
  int32_t Draw(CQelDraw* draw) override;
  int32_t SetVisible(int32_t visible, int32_t force) override;
  int32_t SetPosition(int32_t x, int32_t y) override;

  int32_t SetBusy(int32_t on);
  int32_t IsBusy() const { return thread_.Busy() ? 1 : 0; }
  int32_t SetFill(int32_t on);
  int32_t SetAllKindsAllowed(int32_t on);
  // Kind, hotspot, play state and frame together. While not all kinds are
  // allowed only 1, 2 and 11 are taken (0 otherwise).
  int32_t SetKind(int32_t kind);
  int32_t GetKind() const { return cursorKind; }
  void SetCarriedItem(CSprite* item) { carriedItem = item; }
  CSprite* GetCarriedItem() const { return carriedItem; }
  bool ThreadRunning() const { return thread_.Running(); }
  uint32_t GetWindow() const { return window_; }

  CSprite* carriedItem = nullptr;
  int32_t cursorKind = CURSOR_NORMAL;
  int32_t allKindsAllowed = 1;

 private:
  void ThreadDraw() override;
  void BusyBegin() override;
  void BusyFrame() override;
  void BusyEnd() override;

  CQelDraw* display_ = nullptr;
  CQelInput* input_ = nullptr;
  uint32_t window_ = 0;
  // Switched by the frame also while the thread runs its busy frames.
  std::atomic<int32_t> fill_{0};
  // Where the next handed-over draw goes.
  CQelDraw* drawTarget_ = nullptr;
  std::mutex stateMutex_;
  CCursorThread thread_{this};
};
