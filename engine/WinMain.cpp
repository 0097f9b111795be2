/*
 * Runs the application from the frame's creation to its deletion. Each start-up phase needs the
 * ones before it, and a failing phase deletes the frame and returns its own code. The loop then
 * sleeps or polls for input events and window messages until a quit message arrives, after which
 * clients, game objects and devices are shut down in that order.
 */
#include "engine/WinMain.h"

#include "engine/CMDFrame.h"
#include "engine/CQelInput.h"
#include "platform/Event.h"
#include "platform/Window.h"

CMDFrame* g_frame = nullptr;

namespace {
int Fail(int code) {
  delete g_frame;
  g_frame = nullptr;
  return code;
}
}  // namespace

int WinMain(const FrameFactory& factory, void* hInstance, int32_t hPrevInstance, const char* /*commandLine*/,
            int32_t nShowCommand) {
  // Stored globally before Create, because WindowProc finds the frame through g_frame.
  g_frame = factory.create ? factory.create() : nullptr;
  if (!g_frame) return -1;
  CMDFrame* frame = g_frame;
  if (!frame->LocateData()) return Fail(-2);
  if (factory.resetProgress) factory.resetProgress(frame);
  if (!frame->Create(hInstance, hPrevInstance, nShowCommand, "Brokel")) return Fail(-3);
  if (!frame->CreateClients()) return Fail(-4);
  if (!frame->CreateGameObjects()) return Fail(-5);
  if (!frame->InitClient(2) || !frame->InitClient(1)) return Fail(-6);
  if (!frame->ActivateClient(1)) return Fail(-7);

  plat::AutoResetEvent* handles[2] = {nullptr, nullptr};
  int count = 0;
  if (frame->input) {
    plat::AutoResetEvent* mouse = nullptr;
    plat::AutoResetEvent* keyboard = nullptr;
    frame->input->GetEventHandles(&mouse, &keyboard);
    if (mouse) handles[count++] = mouse;
    if (keyboard) handles[count++] = keyboard;
  }
  // Zero makes the first wait a poll, so idle work starts at once.
  uint32_t timeout = 0;
  bool quit = false;
  int quitCode = 0;
  plat::Msg msg;
  while (!quit) {
    int r = plat::WaitEventsOrMessage(std::span<plat::AutoResetEvent* const>(handles, count), timeout);
    timeout = 0;
    // No keyboard device is ever made, so index 1 is a keyboard event only
    // when two handles are stored.
    if (r == 0 && count > 0) {
      // The count test matters: with no handles, 0 is the index that reports a message.
      frame->input->ReadMouse();
    } else if (r == count) {
      // Drains the whole queue, even past a quit message, before waiting again.
      while (plat::PeekMessage(&msg, true)) {
        if (msg.message == plat::kMsgQuit) {
          quit = true;
          quitCode = static_cast<int>(static_cast<intptr_t>(msg.wParam));
        } else {
          frame->PumpMessage(&msg);
        }
      }
    } else if (r == plat::kWaitTimeout) {
      // Once OnIdle has nothing more to do, the next wait blocks until an event or message; any
      // wake-up returns to polling.
      if (!frame->OnIdle()) timeout = plat::kInfinite;
    }
  }

  frame->ExitClient(0);
  frame->ExitClient(1);
  frame->ExitClient(2);
  if (!frame->DestroyGameObjects()) return Fail(-8);
  if (!frame->ShutdownDevices()) return Fail(-9);
  delete frame;
  g_frame = nullptr;
  return quitCode;
}
