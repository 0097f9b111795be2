/*
 * Runs the top-level window's share of the program: it routes messages and idle time to the active
 * client and switches the screen mode. ActivateClient sets active, activeWindow and activeAccel
 * together, and PumpMessage and OnIdle work from them. SetInactive only records what a lost or
 * regained activation requires, apart from giving the desktop back at once; the next OnIdle acts
 * on those flags. The fullscreen flag selects the branch in SetScreenMode, so SetFullscreen sets
 * it before calling.
 */
#include "engine/CMDFrame.h"

#include "engine/CMDClient.h"
#include "engine/CQelInput.h"
#include "platform/Backend.h"
#include "platform/Process.h"

CMDFrame::CMDFrame(IFrameDisplay* displayLayer, CQelInput* inputLayer, IFrameSound* soundLayer)
    : draw(displayLayer), input(inputLayer), sound(soundLayer) {}

CMDFrame::~CMDFrame() {
  // Clients go first: none of them may outlive the layers it could reach.
  for (auto& [id, client] : clients) delete client;
  clients.clear();
  active = nullptr;
  delete draw;
  delete input;
  delete sound;
  draw = nullptr;
  input = nullptr;
  sound = nullptr;
  DeleteGuiFont();
  ShowSystemCursor(true);
}

int32_t CMDFrame::AddClient(CMDClient* client) {
  // The id is the key, so it must be set on the client before this call. An id already present
  // keeps its first client, and the result is 1 all the same. Stored clients are deleted by the
  // destructor.
  if (client) clients.emplace(client->clientId, client);
  return 1;
}

CMDClient* CMDFrame::FindClient(int32_t id) const {
  auto it = clients.find(id);
  return it == clients.end() ? nullptr : it->second;
}

int32_t CMDFrame::ActivateClient(int32_t id) {
  if (active && active->clientId == id) return 1;
  CMDClient* previous = active;
  if (previous) previous->Show(false);
  CMDClient* next = FindClient(id);
  if (!next) {
    if (previous) previous->Show(true);
    return 0;
  }
  activeWindow = next->window;
  // This is a copy: a table loaded into the client later takes effect only after switching to
  // another client and back.
  activeAccel = next->accel;
  active = next;
  next->Show(true);
  return 1;
}

int32_t CMDFrame::InitClient(int32_t id) {
  CMDClient* c = FindClient(id);
  if (!c) return 0;
  c->OnInit();
  return 1;
}

int32_t CMDFrame::ExitClient(int32_t id) {
  CMDClient* c = FindClient(id);
  if (!c) return 0;
  c->OnExit();
  return 1;
}

int32_t CMDFrame::OnIdle() {
  // The first pass after a deactivation clears resumed, and later passes stop at the test below
  // until SetInactive(false) sets it again.
  if (justDeactivated) {
    justDeactivated = 0;
    resumed = 0;
  }
  if (!draw || !draw->IsReady() || !resumed) return 0;
  // Fullscreen is re-entered here, on the first ready pass after resuming, and not inside
  // SetInactive.
  if (restoreFullscreen) {
    restoreFullscreen = 0;
    draw->RestoreDesktopMode();
    fullscreen = 0;
    SetFullscreen(true);
  }
  if (sound) sound->FadeStep();
  if (!active) return 0;
  plat::GetBackend().NoteIdlePass();
  return active->OnIdle();
}

int32_t CMDFrame::PumpMessage(const plat::Msg* msg) {
  if (activeWindow && activeAccel && plat::TranslateAccelerator(activeWindow, activeAccel, *msg)) return 1;
  plat::DispatchMessage(*msg);
  return 1;
}

void CMDFrame::SetInactive(bool on) {
  // Several activation messages can report the same change; only the first has an effect.
  if ((on ? 1 : 0) == inactive) return;
  if (on) {
    justDeactivated = 1;
    inactive = 1;
    ShowSystemCursor(true);
    restoreFullscreen = fullscreen;
    if (draw) {
      draw->RestoreDesktopMode();
      draw->FlipToDesktop();
    }
  } else {
    inactive = 0;
    ShowSystemCursor(false);
    justDeactivated = 0;
    resumed = 1;
  }
}

// The two modes fail differently: a refused fullscreen mode returns 0 so that SetFullscreen can
// fall back, while a refused windowed mode shows an error and ends the process.
int32_t CMDFrame::SetScreenMode(int32_t w, int32_t h) {
  width = w;
  height = h;
  plat::Rect r = plat::AdjustWindowRect(plat::Rect{0, 0, w, h}, plat::GetWindowStyle(window));
  ResizeClients(w, h);
  if (fullscreen) {
    plat::MoveWindow(window, r.left, r.top, r.Width(), r.Height());
    if (draw && !draw->SetMode(w, h, 16, true)) return 0;
    if (input) input->SetBounds(w, h, 1);
    return 1;
  }
  plat::MoveWindow(window, 0, 0, r.Width(), r.Height());
  if (draw && !draw->SetMode(w, h, 16, false)) {
    plat::ShowErrorBox("SetScreenMode",
                       "Windowed mode not supported with the current display settings! Please use 16-Bit colors!");
    plat::ExitProcess(1);
    return 0;
  }
  if (input) input->SetBounds(w, h, 0);
  return 1;
}

void CMDFrame::ResizeClients(int32_t w, int32_t h) {
  for (auto& [id, client] : clients) {
    plat::Rect r = plat::AdjustWindowRect(plat::Rect{0, 0, w, h}, plat::GetWindowStyle(client->window));
    plat::MoveWindow(client->window, 0, 0, r.Width(), r.Height());
  }
}

void CMDFrame::ReacquireNonExclusive() {
  if (!input) return;
  input->SetAcquire(0);
  input->ApplyAcquire();
  input->SetExclusive(0);
  input->SetAcquire(1);
  input->ApplyAcquire();
}

int32_t CMDFrame::SetFullscreen(bool on) {
  if (active) active->Show(false);
  if (on) {
    fullscreen = 1;
    ReacquireNonExclusive();
    if (!SetScreenMode(width, height)) {
      // Clearing the flag sends the second call down the windowed branch with the same size, so a
      // refused 800x600 fullscreen becomes an 800x600 window.
      fullscreen = 0;
      if (draw) draw->RestoreDesktopMode();
      SetScreenMode(width, height);
    }
  } else {
    fullscreen = 0;
    if (draw) draw->RestoreDesktopMode();
    ReacquireNonExclusive();
    if (!SetScreenMode(width, height)) {
      fullscreen = 1;
      SetScreenMode(width, height);
    }
  }
  if (draw) {
    draw->RecreateSurfaces();
    draw->MarkAllDirty();
  }
  return active ? active->Show(true) : 1;
}

int32_t CMDFrame::SetMode800x600() {
  if (width == 800 && height == 600) return 1;
  return SetScreenMode(800, 600);
}

int32_t CMDFrame::SetMode640x480() {
  if (width == 640 && height == 480) return 1;
  return SetScreenMode(640, 480);
}

// The desktop comes back before the close message is posted to the active client's window.
// Clearing both fields afterwards stops PumpMessage from translating further accelerators.
int32_t CMDFrame::Quit() {
  if (draw) {
    draw->RestoreDesktopMode();
    draw->FlipToDesktop();
  }
  int32_t posted = plat::PostMessage(activeWindow, plat::kMsgClose, 0, 0) ? 1 : 0;
  activeWindow = 0;
  activeAccel = nullptr;
  return posted;
}

int32_t CMDFrame::CreateGuiFont() {
  // Frees the previous font first, so repeated calls hold just one.
  DeleteGuiFont();
  guiFont = plat::Font::Open(plat::Font::kGuiFontPath, 14).release();
  return guiFont ? 1 : 0;
}

void CMDFrame::DeleteGuiFont() {
  delete guiFont;
  guiFont = nullptr;
}

void CMDFrame::ShowSystemCursor(bool show) { systemCursorShown = show ? 1 : 0; }
