/*
 * Gives frame tests a real CMDFrame whose startup and shutdown phases write their names to a
 * shared log and can be made to fail one at a time. The display and sound fakes and the clients
 * write to the same log, so a test can check the order of calls across all of them. Window
 * creation and input go through the platform layer and are not faked.
 */
#pragma once
// A small frame and clients of the tests' own, with recording fakes of the
// display and sound layers.
#include <functional>
#include <string>
#include <vector>

#include "engine/CMDClient.h"
#include "engine/CMDFrame.h"
#include "engine/CQelInput.h"
#include "engine/IFrameDisplay.h"
#include "engine/IFrameSound.h"
#include "engine/WinMain.h"
#include "engine/WindowProc.h"
#include "platform/Window.h"

namespace testframe {

// One shared log for every fake, so the order across layers shows.
inline std::vector<std::string>& Log() {
  // The log lives as long as the process and nothing here empties it, so entries from an earlier
  // test in the same run remain until a test clears them.
  static std::vector<std::string> log;
  return log;
}

class RecordingDisplay : public IFrameDisplay {
 public:
  ~RecordingDisplay() override { Log().push_back("display deleted"); }
  int32_t IsReady() override { return ready; }
  int32_t SetMode(int32_t w, int32_t h, int32_t bits, bool full) override {
    Log().push_back("SetMode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits) +
                    (full ? " full" : " window"));
    // Fullscreen and windowed modes fail independently, so a test can refuse one and let the other
    // succeed.
    return full ? !failFullscreen : !failWindowed;
  }
  void RestoreDesktopMode() override { Log().push_back("RestoreDesktopMode"); }
  void FlipToDesktop() override { Log().push_back("FlipToDesktop"); }
  int32_t RecreateSurfaces() override {
    Log().push_back("RecreateSurfaces");
    return 1;
  }
  void MarkAllDirty() override { Log().push_back("MarkAllDirty"); }
  int32_t ready = 1;
  bool failFullscreen = false;
  bool failWindowed = false;
};

class RecordingSound : public IFrameSound {
 public:
  void FadeStep() override { Log().push_back("FadeStep"); }
};

class TestClient : public CMDClient {
 public:
  explicit TestClient(std::string n) : name(std::move(n)) {}
  ~TestClient() override { Log().push_back(name + " deleted"); }
  int32_t OnCommand(uint32_t command, intptr_t) override {
    commands.push_back(command);
    return 1;
  }
  int32_t OnIdle() override {
    // The pass is counted before the hook runs, so a hook that reads idlePasses sees the current
    // pass included.
    ++idlePasses;
    if (onIdle) return onIdle();
    return 0;
  }
  int32_t OnActivate(bool on) override {
    Log().push_back(name + (on ? " shown" : " hidden"));
    return 0;
  }
  int32_t OnInit() override {
    CMDClient::OnInit();
    Log().push_back(name + " init");
    return 1;
  }
  int32_t OnExit() override {
    CMDClient::OnExit();
    Log().push_back(name + " exit");
    return 0;  // ignored by the caller
  }
  std::string name;
  std::vector<uint32_t> commands;
  int idlePasses = 0;
  std::function<int32_t()> onIdle;
};

// Phases fail on request; the clients get tables 103, 104 and 106.
class TestFrame : public CMDFrame {
 public:
  TestFrame() : TestFrame(new RecordingDisplay, new CQelInput, new RecordingSound) {}
  // Keeps the display under its concrete type as well, so tests can set its failure flags.
  TestFrame(RecordingDisplay* d, CQelInput* in, RecordingSound* s) : CMDFrame(d, in, s), display(d) {}
  ~TestFrame() override {
    Log().push_back("frame deleted");
    // Unregistering the class lets a later frame register the same name again.
    plat::UnregisterWindowClass(className);
  }

  int32_t LocateData() override { return Phase("LocateData"); }
  // Ignores the two size arguments and takes the frame's own width and height. An existing window
  // found under the class name makes it fail before anything is registered.
  int32_t Create(void* hInstance, int32_t, int32_t, const char* classNameArg) override {
    if (!Phase("Create")) return 0;
    instance = hInstance;
    className = classNameArg;
    if (plat::FindWindow(className)) return 0;
    if (!plat::RegisterWindowClass(className, &WindowProc, plat::kClassDoubleClicks)) return 0;
    window = plat::CreateWindow(className, className, plat::kStylePopup | plat::kStyleVisible, 0, 0, width, height,
                                0);
    if (!window) return 0;
    activeWindow = window;
    SetMode800x600();
    // The second constructor lets a test pass a null input.
    if (input) {
      input->Init(instance, window, 1, 0, 0);
      input->SetAcquire(1);
      input->ApplyAcquire();
    }
    return 1;
  }
  int32_t CreateClients() override {
    if (!Phase("CreateClients")) return 0;
    const char* names[] = {"Options", "Game", "Cutscene"};
    const int tables[] = {103, 104, 106};
    for (int id = 0; id < 3; ++id) {
      auto* c = new TestClient(names[id]);
      if (!c->Create(id, names[id], this) || !c->LoadAccel(tables[id])) {
        // A client that fails here has not been added to the frame yet, so it must be deleted on
        // the spot; clients from earlier passes stay with the frame.
        delete c;
        return 0;
      }
      AddClient(c);
    }
    return 1;
  }
  int32_t CreateGameObjects() override { return Phase("CreateGameObjects"); }
  int32_t DestroyGameObjects() override { return Phase("DestroyGameObjects"); }
  int32_t ShutdownDevices() override {
    // Input is shut down even when this phase is set to fail.
    if (input) input->Shutdown();
    return Phase("ShutdownDevices");
  }
  int32_t SetFullscreen(bool on) override {
    Log().push_back(std::string("SetFullscreen ") + (on ? "on" : "off"));
    return CMDFrame::SetFullscreen(on);
  }

  // The cast is unchecked and holds only while every client in the frame is a TestClient, as
  // CreateClients ensures.
  TestClient* Client(int id) { return static_cast<TestClient*>(FindClient(id)); }

  int32_t Phase(const std::string& name) {
    // The name is logged before the outcome is decided, so a failing phase still shows in the log.
    Log().push_back(name);
    return name == failPhase ? 0 : 1;
  }
  std::string failPhase;
  RecordingDisplay* display;
};

}  // namespace testframe
