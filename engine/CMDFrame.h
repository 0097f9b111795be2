#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/IFrameDisplay.h"
#include "engine/IFrameSound.h"
#include "platform/Accelerator.h"
#include "platform/Font.h"
#include "platform/Window.h"

class CMDClient;
class CQelInput;

// Abstract base of the application frame: the one top-level window, owner of
// the display, input and sound layers and of the client windows, of which one
// at a time is active. The game's frame supplies the start-up and shutdown
// phases.
class CMDFrame {
 public:
  // Takes ownership of the three layers (any may be null).
  CMDFrame(IFrameDisplay* displayLayer, CQelInput* inputLayer, IFrameSound* soundLayer);
  CMDFrame(const CMDFrame&) = delete;
  CMDFrame& operator=(const CMDFrame&) = delete;
  virtual ~CMDFrame();

  virtual int32_t Create(void* hInstance, int32_t hPrevInstance, int32_t nShowCommand, const char* classNameArg) = 0;
  virtual int32_t ShutdownDevices() = 0;
  virtual int32_t CreateClients() = 0;
  virtual int32_t CreateGameObjects() = 0;
  virtual int32_t DestroyGameObjects() = 0;
  virtual int32_t SetFullscreen(bool on);
  virtual int32_t SetMode800x600();
  virtual int32_t SetMode640x480();
  virtual int32_t Quit();
  virtual int32_t LocateData() = 0;

  int32_t AddClient(CMDClient* client);
  CMDClient* FindClient(int32_t id) const;
  int32_t ActivateClient(int32_t id);
  int32_t InitClient(int32_t id);
  int32_t ExitClient(int32_t id);
  int32_t OnIdle();
  int32_t PumpMessage(const plat::Msg* msg);
  void SetInactive(bool on);
  int32_t SetScreenMode(int32_t w, int32_t h);
  void ResizeClients(int32_t w, int32_t h);
  // The font of the version text: the look-alike face at height 14, drawn
  // without antialiasing; 0 when the font file cannot be opened.
  int32_t CreateGuiFont();
  void DeleteGuiFont();
  void ShowSystemCursor(bool show);

  plat::WindowId window = 0;
  void* instance = nullptr;
  std::string className;
  plat::WindowId activeWindow = 0;
  const plat::AccelTable* activeAccel = nullptr;
  CMDClient* active = nullptr;
  int32_t prevInstance = 0;
  int32_t showCommand = 0;
  std::map<int32_t, CMDClient*> clients;
  plat::Font* guiFont = nullptr;
  IFrameDisplay* draw = nullptr;
  CQelInput* input = nullptr;
  IFrameSound* sound = nullptr;
  int32_t width = 10;
  int32_t height = 10;
  int32_t fullscreen = 1;
  int32_t inactive = 0;
  int32_t systemCursorShown = 1;
  int32_t resumed = 1;
  int32_t justDeactivated = 0;
  int32_t restoreFullscreen = 0;

 private:
  // Mouse off, cooperative level non-exclusive, mouse on again.
  void ReacquireNonExclusive();
};
