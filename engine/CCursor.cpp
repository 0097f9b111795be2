/*
 * Draws the game's pointer through hooks that the thread object calls back. In ordinary frames
 * Draw stores the target and waits while the thread runs ThreadDraw. Busy mode instead leads the
 * thread through BusyBegin, repeated BusyFrame calls and BusyEnd, with the position taken from the
 * platform pointer. The setters for kind, position and visibility share stateMutex_ with these
 * busy hooks.
 */
#include "engine/CCursor.h"

#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "platform/Backend.h"

CCursor::CCursor() : CAnimation(CATEGORY_ELEMENT, KIND_CURSOR) {
  world = 0;
  SetHotspot(7, 9);
}

// Joined here, while the members and overrides that the thread's hooks use still exist.
CCursor::~CCursor() { thread_.Stop(); }

int32_t CCursor::Init(CQelDraw* display, CQelInput* input, uint32_t window) {
  // A second start leaves the running thread and its handshake alone.
  if (thread_.Running()) return 1;
  display_ = display;
  input_ = input;
  window_ = window;
  // The wait range is set up once; SetKind later only switches the play state, so CURSOR_WAIT
  // relies on this.
  SetRange(CURSOR_WAIT, CURSOR_WAIT_LAST_FRAME);
  SetMode(ANIM_MODE_RANGE);
  SetPingPong(0);
  SetPlayCount(0);
  SetReverse(0);
  thread_.Start();
  return 1;
}

int32_t CCursor::Shutdown() { return StopThread(1); }

int32_t CCursor::StopThread(int32_t /*graceful*/) { return thread_.Stop(); }

int32_t CCursor::Draw(CQelDraw* draw) {
  // The thread's busy loop does not listen for draw requests, so asking for one in busy mode would
  // wait for an answer that does not come.
  if (!visible || thread_.Busy()) return 1;
  drawTarget_ = draw ? draw : display_;
  thread_.RequestDraw();
  return 1;
}

int32_t CCursor::SetVisible(int32_t on, int32_t force) {
  std::lock_guard<std::mutex> g(stateMutex_);
  return CAnimation::SetVisible(on, force);
}

int32_t CCursor::SetPosition(int32_t nx, int32_t ny) {
  std::lock_guard<std::mutex> g(stateMutex_);
  return CAnimation::SetPosition(nx, ny);
}

int32_t CCursor::SetBusy(int32_t on) {
  thread_.SetBusy(on != 0);
  return 1;
}

int32_t CCursor::SetFill(int32_t on) {
  fill_ = on;
  return 1;
}

int32_t CCursor::SetAllKindsAllowed(int32_t on) {
  allKindsAllowed = on;
  return 1;
}

int32_t CCursor::SetKind(int32_t kind) {
  // A refused kind returns before anything changes, so the previous kind, hotspot and frame stay
  // together.
  if (!allKindsAllowed && kind != CURSOR_NORMAL && kind != CURSOR_ACTIVE && kind != CURSOR_WAIT) return 0;
  std::lock_guard<std::mutex> g(stateMutex_);
  cursorKind = kind;
  if (kind == CURSOR_WAIT) {
    SetHotspot(13, 16);
    SetPlayState(ANIM_PLAYING);
  } else if (kind == 19) {
    SetHotspot(12, 12);
    SetPlayState(ANIM_STOPPED);
    SetFrame(19);
  } else if (kind == CURSOR_NORMAL || kind == CURSOR_ACTIVE) {
    SetHotspot(0, 0);
    SetPlayState(ANIM_STOPPED);
    SetFrame(static_cast<uint32_t>(kind));
  } else {
    SetHotspot(13, 13);
    SetPlayState(ANIM_STOPPED);
    SetFrame(static_cast<uint32_t>(kind));
  }
  return 1;
}

void CCursor::ThreadDraw() {
  CQelDraw* target = drawTarget_;
  if (CSprite* item = carriedItem) {
    POINT size;
    item->GetFrameSize(&size, 1);
    // Centres the item on the pointer: a 64 by 48 item at (200, 100) is placed at (168, 76).
    item->SetPosition(x - size.x / 2, y - size.y / 2);
    item->SetVisible(1, 0);
    item->world = 0;
    item->outline = cursorKind == CURSOR_ACTIVE ? 1 : 0;
    item->Draw(target);
    item->outline = 0;
    return;
  }
  if (cursorKind != CURSOR_WAIT) SetFrame(static_cast<uint32_t>(cursorKind));
  CAnimation::Draw(target);
}

void CCursor::BusyBegin() {
  std::lock_guard<std::mutex> g(stateMutex_);
  SetDrawToSavedFrame(1);
  // BusyFrame follows the platform pointer, so it is first moved to where the game's cursor
  // stands; otherwise the cursor would jump.
  plat::GetBackend().SetPointerPosition(x, y);
  if (display_) display_->AddDirtyRect(nullptr);
}

void CCursor::BusyFrame() {
  int px = 0, py = 0;
  plat::GetBackend().GetPointerPosition(&px, &py);
  std::lock_guard<std::mutex> g(stateMutex_);
  // The base version is called because this class's SetPosition would lock stateMutex_ a second
  // time, and std::mutex is not recursive.
  CAnimation::SetPosition(px, py);
  if (cursorKind != CURSOR_WAIT) SetFrame(static_cast<uint32_t>(cursorKind));
  if (!display_) return;
  if (fill_.load()) display_->FillScreen(0, 0);
  display_->SaveFrame();
  // Busy frames come whenever this thread gets to run, not at the game's
  // frames: the outline's pulse stays where the last frame of the game left
  // it, so what the game shows after a busy period does not depend on how
  // many busy frames the scheduler allowed.
  pulseHeld = 1;
  CAnimation::Draw(display_);
  pulseHeld = 0;
  display_->ShowSavedFrame();
}

void CCursor::BusyEnd() {
  int px = 0, py = 0;
  plat::GetBackend().GetPointerPosition(&px, &py);
  std::lock_guard<std::mutex> g(stateMutex_);
  SetDrawToSavedFrame(0);
  // Input and cursor both take the final pointer position, so they agree when ordinary frames
  // resume.
  if (input_) input_->SetMousePosition(px, py);
  CAnimation::SetPosition(px, py);
}
