// The game program. Until the game's own frame exists, a stand-in frame runs
// the start-up, one pass of the main loop and the shutdown, and says plainly
// that there is nothing to show yet.
#include <cstdio>

#include "engine/CMDClient.h"
#include "engine/CMDFrame.h"
#include "engine/CQelInput.h"
#include "engine/WinMain.h"
#include "engine/WindowProc.h"
#include "platform/Backend.h"
#include "platform/Window.h"

namespace {

class PlaceholderFrame final : public CMDFrame {
 public:
  PlaceholderFrame() : CMDFrame(nullptr, new CQelInput, nullptr) {}

  int32_t LocateData() override { return 1; }
  int32_t Create(void* hInstance, int32_t, int32_t, const char* classNameArg) override {
    instance = hInstance;
    className = classNameArg;
    if (!plat::RegisterWindowClass(className, &WindowProc, plat::kClassDoubleClicks)) return 0;
    window = plat::CreateWindow(className, className, plat::kStylePopup, 0, 0, width, height, 0);
    if (!window) return 0;
    activeWindow = window;
    std::printf("Brokel2: nothing to show yet (the game's frame is not built).\n");
    std::fflush(stdout);
    plat::PostQuitMessage(0);
    return 1;
  }
  int32_t CreateClients() override {
    static const char* const names[] = {"Options", "Game", "Cutscene"};
    for (int32_t id = 0; id < 3; ++id) {
      auto* c = new CMDClient;
      if (!c->Create(id, names[id], this)) {
        delete c;
        return 0;
      }
      AddClient(c);
    }
    return 1;
  }
  int32_t CreateGameObjects() override { return 1; }
  int32_t DestroyGameObjects() override { return 1; }
  int32_t ShutdownDevices() override { return 1; }
};

}  // namespace

int main() {
  FrameFactory factory;
  factory.create = [] { return static_cast<CMDFrame*>(new PlaceholderFrame); };
  return plat::GetBackend().Run([&] { return WinMain(factory, nullptr, 0, "", 1); });
}
