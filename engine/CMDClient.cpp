/*
 * Turns window messages into calls on the frame and its mouse layer, skipping those calls where
 * either is null. Activation messages switch mouse acquisition first and then go through
 * SuspendOrResume, which informs the frame and the OnActivate hook. Entering a menu or a move
 * releases the mouse, and leaving it decides afresh whether to take it back. Create has to come
 * before Show and FitToFrame, since it sets the frame pointer and the window they work on.
 */
#include "engine/CMDClient.h"

#include <cstdio>

#include "engine/CMDFrame.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"

CMDClient::~CMDClient() = default;

void CMDClient::AcquireWhen(bool on) {
  if (!frame || !frame->input) return;
  frame->input->SetAcquire(on ? 1 : 0);
  frame->input->ApplyAcquire();
}

int32_t CMDClient::OnCommand(uint32_t, intptr_t) { return 0; }
int32_t CMDClient::ReservedHook(int32_t, int32_t, int32_t) { return 1; }
int32_t CMDClient::OnCreate(const plat::CreateParams*) { return 0; }

// The two branches mirror each other: on resume the frame is active and shown is 1 before
// OnActivate(true) runs, and on suspend OnActivate(false) runs while both still hold. An override
// can therefore rely on an active frame in either direction.
void CMDClient::SuspendOrResume(bool resume) {
  if (resume) {
    if (frame) frame->SetInactive(false);
    shown = 1;
    OnActivate(true);
  } else {
    OnActivate(false);
    shown = 0;
    if (frame) frame->SetInactive(true);
  }
}

int32_t CMDClient::OnActivateApp(int32_t active, uint32_t) {
  AcquireWhen(active != 0);
  SuspendOrResume(active != 0);
  return 0;
}

int32_t CMDClient::OnLButtonDown(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnLeftDown() : 0;
}
int32_t CMDClient::OnLButtonUp(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnLeftUp() : 0;
}
int32_t CMDClient::OnLButtonDblClk(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnLeftDoubleClick() : 0;
}
int32_t CMDClient::OnRButtonDown(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnRightDown() : 0;
}
int32_t CMDClient::OnRButtonUp(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnRightUp() : 0;
}
int32_t CMDClient::OnRButtonDblClk(uint32_t, int32_t, int32_t) {
  return frame && frame->input ? frame->input->OnRightDoubleClick() : 0;
}
int32_t CMDClient::OnMouseMove(uint32_t, int32_t, int32_t) { return 0; }

// A click on the non-client area counts as a click.
int32_t CMDClient::OnNcLButtonDown(uint32_t h, int32_t x, int32_t y) { return CMDClient::OnLButtonDown(h, x, y); }
// The qualified name binds to this class's handler, so an override of OnLButtonUp in a derived
// class is not reached from here. The other non-client handlers work the same way.
int32_t CMDClient::OnNcLButtonUp(uint32_t h, int32_t x, int32_t y) { return CMDClient::OnLButtonUp(h, x, y); }
int32_t CMDClient::OnNcLButtonDblClk(uint32_t h, int32_t x, int32_t y) {
  return CMDClient::OnLButtonDblClk(h, x, y);
}
int32_t CMDClient::OnNcRButtonDown(uint32_t h, int32_t x, int32_t y) { return CMDClient::OnRButtonDown(h, x, y); }
int32_t CMDClient::OnNcRButtonUp(uint32_t h, int32_t x, int32_t y) { return CMDClient::OnRButtonUp(h, x, y); }
int32_t CMDClient::OnNcRButtonDblClk(uint32_t h, int32_t x, int32_t y) {
  return CMDClient::OnRButtonDblClk(h, x, y);
}
int32_t CMDClient::OnNcMouseMove(uint32_t, int32_t, int32_t) { return 0; }

int32_t CMDClient::OnDestroy() {
  plat::PostQuitMessage(0);
  return 0;
}

int32_t CMDClient::OnInitMenuPopup(uintptr_t, int32_t, int32_t) { return 0; }

int32_t CMDClient::OnExitMenuLoop(int32_t) {
  AcquireWhen(plat::GetActiveWindow() == window && !plat::IsMinimized(window));
  return 0;
}

int32_t CMDClient::OnEnterMenuLoop(int32_t) {
  AcquireWhen(false);
  return 0;
}

// Leaving a move applies the same test as leaving a menu, again without going through an override.
int32_t CMDClient::OnExitSizeMove() { return CMDClient::OnExitMenuLoop(0); }

int32_t CMDClient::OnEnterSizeMove() {
  AcquireWhen(false);
  return 0;
}

int32_t CMDClient::OnSize(uint32_t, int32_t, int32_t) { return 0; }
int32_t CMDClient::OnDisplayChange(uint32_t, int32_t, int32_t) { return 0; }
int32_t CMDClient::OnMove(int32_t, int32_t) { return 0; }

// The mouse follows the activation state alone, while resuming also needs minimized to be 0. A
// window activated while minimised is therefore suspended.
int32_t CMDClient::OnWindowActivate(uint32_t state, intptr_t, uint32_t minimized) {
  bool activeState = state == plat::kActive || state == plat::kClickActive;
  AcquireWhen(activeState);
  SuspendOrResume(activeState && !minimized);
  return 0;
}

int32_t CMDClient::OnSysCommand(uint32_t, int32_t, int32_t) {
  if (plat::IsWindow(window) && frame && frame->input) frame->input->ApplyAcquire();
  return 0;
}

int32_t CMDClient::OnIdle() { return 0; }
int32_t CMDClient::OnClose() { return frame ? frame->Quit() : 0; }
int32_t CMDClient::OnMode640x480() { return frame ? frame->SetMode640x480() : 0; }
int32_t CMDClient::OnMode800x600() { return frame ? frame->SetMode800x600() : 0; }
int32_t CMDClient::OnFullscreen() { return frame ? frame->SetFullscreen(true) : 0; }
int32_t CMDClient::OnWindowed() { return frame ? frame->SetFullscreen(false) : 0; }
int32_t CMDClient::OnActivate(bool) { return 0; }

int32_t CMDClient::OnInit() {
  initialised = 1;
  return 1;
}

int32_t CMDClient::OnExit() {
  initialised = 0;
  return 1;
}

// The owner needs its size, class name and window set beforehand, as all of them are read here.
// The rectangle is enlarged for the style so that the client area gets the frame's width and
// height. Returns 0 without an owner or when no window could be made.
int32_t CMDClient::Create(int32_t id, const char* windowName, CMDFrame* owner) {
  clientId = id;
  frame = owner;
  if (!frame) return 0;
  plat::Rect r = plat::AdjustWindowRect(plat::Rect{0, 0, frame->width, frame->height}, plat::kStyleChild);
  window = plat::CreateWindow(frame->className, windowName ? windowName : "", plat::kStyleChild, 0, 0, r.Width(),
                              r.Height(), frame->window);
  if (!window) return 0;
  plat::ShowWindow(window, false);
  return 1;
}

int32_t CMDClient::LoadAccel(int32_t tableId) {
  accel = plat::LoadAccelerators(tableId);
  return accel ? 1 : 0;
}

// OnActivate runs before the window changes and before shown is updated, so an override still sees
// the previous value of shown.
int32_t CMDClient::Show(bool flag) {
  FitToFrame();
  OnActivate(flag);
  plat::ShowWindow(window, flag);
  shown = flag ? 1 : 0;
  return 1;
}

int32_t CMDClient::FitToFrame() {
  plat::Rect r;
  if (frame && plat::GetWindowRect(frame->window, &r)) plat::MoveWindow(window, r.left, r.top, r.Width(), r.Height());
  return 1;
}

void CMDClient::DrawVersion(int32_t major, int32_t minor, int32_t edition, int32_t x, int32_t y) {
  auto* draw = frame ? dynamic_cast<CQelDraw*>(frame->draw) : nullptr;
  if (!draw || !frame->guiFont) return;
  // Edition 2 with major 1 and minor 5 gives "V 1.05 UK"; an edition outside 1 to 3 leaves the
  // text empty.
  char text[48] = "";
  switch (edition) {
    case 1: std::snprintf(text, sizeof text, "V %01d.%02d Int", major, minor); break;
    case 2: std::snprintf(text, sizeof text, "V %01d.%02d UK", major, minor); break;
    case 3: std::snprintf(text, sizeof text, "V %01d.%02d IntU", major, minor); break;
    default: break;
  }
  const uint16_t white = draw->MakeColor(255, 255, 255);
  plat::Surface16* dc = draw->GetDC();
  if (!dc) return;
  const POINT extent = frame->guiFont->Draw(*dc, x, y, text, white);
  // The surface is given back before the dirty rectangle is added. A null surface has already
  // returned above and needs no release.
  draw->ReleaseDC();
  const RECT dirty{x, y, x + extent.x, y + extent.y};
  draw->AddDirtyRect(&dirty);
}
