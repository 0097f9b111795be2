#pragma once
#include <cstdint>

#include "platform/Accelerator.h"
#include "platform/Window.h"

class CMDFrame;

// Base of the client windows: a hidden child window of the frame with its own
// accelerator table. The default handlers keep the mouse layer's acquisition
// in step with the window's activation.
class CMDClient {
 public:
  CMDClient() = default;
  CMDClient(const CMDClient&) = delete;
  CMDClient& operator=(const CMDClient&) = delete;
  virtual ~CMDClient();

  virtual int32_t OnCommand(uint32_t command, intptr_t lParam);
  virtual int32_t ReservedHook(int32_t a, int32_t b, int32_t c);
  virtual int32_t OnCreate(const plat::CreateParams* params);
  virtual int32_t OnActivateApp(int32_t active, uint32_t threadId);
  virtual int32_t OnLButtonDown(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnLButtonUp(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnLButtonDblClk(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnRButtonDown(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnRButtonUp(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnRButtonDblClk(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnMouseMove(uint32_t keys, int32_t x, int32_t y);
  virtual int32_t OnNcLButtonDown(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcLButtonUp(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcLButtonDblClk(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcRButtonDown(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcRButtonUp(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcRButtonDblClk(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnNcMouseMove(uint32_t hit, int32_t x, int32_t y);
  virtual int32_t OnDestroy();
  virtual int32_t OnInitMenuPopup(uintptr_t menu, int32_t x, int32_t y);
  virtual int32_t OnExitMenuLoop(int32_t flag);
  virtual int32_t OnEnterMenuLoop(int32_t flag);
  virtual int32_t OnExitSizeMove();
  virtual int32_t OnEnterSizeMove();
  virtual int32_t OnSize(uint32_t type, int32_t width, int32_t height);
  virtual int32_t OnDisplayChange(uint32_t depth, int32_t width, int32_t height);
  virtual int32_t OnMove(int32_t x, int32_t y);
  virtual int32_t OnWindowActivate(uint32_t state, intptr_t other, uint32_t minimized);
  virtual int32_t OnSysCommand(uint32_t command, int32_t x, int32_t y);
  virtual int32_t OnIdle();
  virtual int32_t OnClose();
  virtual int32_t OnMode640x480();
  virtual int32_t OnMode800x600();
  virtual int32_t OnFullscreen();
  virtual int32_t OnWindowed();
  virtual int32_t OnActivate(bool shownFlag);
  virtual int32_t OnInit();
  virtual int32_t OnExit();

  int32_t Create(int32_t id, const char* windowName, CMDFrame* owner);
  int32_t LoadAccel(int32_t tableId);
  int32_t Show(bool flag);
  int32_t FitToFrame();
  // The version text of the options page, white in the frame's font on the
  // display layer's drawing surface; its extent is marked dirty.
  void DrawVersion(int32_t major, int32_t minor, int32_t edition, int32_t x, int32_t y);
  int32_t IsInitialized() const { return initialised; }

  int32_t shown = 0;
  const plat::AccelTable* accel = nullptr;
  plat::WindowId window = 0;
  int32_t clientId = 0;
  CMDFrame* frame = nullptr;
  int32_t initialised = 0;

 private:
  // Mouse acquisition on or off and applied, when the frame has a mouse layer.
  void AcquireWhen(bool on);
  // Resume: frame active again, shown, OnActivate(true); else the reverse.
  void SuspendOrResume(bool resume);
};
