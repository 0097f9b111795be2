/*
 * Opens a real SDL window from the game's side, presents two frames and injects a close, then
 * follows that close until the window is gone. Run executes the lambda on a thread of its own, so
 * results are stored in outer variables and checked after it returns. The quit code 7 links the
 * steps: window procedure, quit message, lambda, Run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"

namespace {

intptr_t Proc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == plat::kMsgDestroy) plat::PostQuitMessage(7);
  return plat::DefWindowProc(w, m, wp, lp);
}

// Waits on the real clock for `cond`, at most about five seconds.
template <class F>
bool Eventually(F cond) {
  // 500 waits of 10 ms. The condition is checked once more after the last one.
  for (int i = 0; i < 500; ++i) {
    if (cond()) return true;
    plat::Sleep(10);
  }
  return cond();
}

TEST(SdlWindow, OpensTheFrameWindowAndClosesItWithTheGameOnItsOwnThread) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  plat::ResetWindowSystem();
  plat::SdlBackend backend;
  plat::SetBackend(&backend);
  ASSERT_TRUE(plat::RegisterWindowClass("SdlTest", &Proc, plat::kClassDoubleClicks));
  const std::thread::id pumpThread = std::this_thread::get_id();
  std::thread::id gameThread;
  bool opened = false, closed = false;
  std::vector<uint32_t> seen;
  int code = backend.Run([&] {
    gameThread = std::this_thread::get_id();
    plat::WindowId w =
        plat::CreateWindow("SdlTest", "SdlTest", plat::kStylePopup | plat::kStyleVisible, 0, 0, 320, 200, 0);
    opened = Eventually([&] { return backend.WindowOpen(); });
    std::vector<uint16_t> pixels(320 * 200, 0xF800);
    // The fourth argument is the row length in bytes: 320 pixels * 2 = 640.
    backend.PresentFrame(pixels.data(), 320, 200, 640, true);
    backend.PresentFrame(pixels.data(), 320, 200, 640, true);
    // The window manager's close, as the pump hands it over.
    plat::InjectClose();
    plat::Msg m;
    int quitCode = -1;
    while (quitCode < 0) {
      // A nonzero result ends the loop with the code still -1, so a close that never arrives fails
      // the test and doesn't hang it.
      if (plat::WaitEventsOrMessage({}, 5000) != 0) break;
      while (plat::PeekMessage(&m, true)) {
        if (m.message == plat::kMsgQuit) {
          quitCode = static_cast<int>(m.wParam);
        } else {
          seen.push_back(m.message);
          plat::DispatchMessage(m);
        }
      }
    }
    // The real window may close later than the game's handle, so that part is waited for.
    closed = !plat::IsWindow(w) && Eventually([&] { return !backend.WindowOpen(); });
    return quitCode;
  });
  plat::SetBackend(nullptr);
  plat::ResetWindowSystem();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(closed);
  EXPECT_EQ(code, 7);
  EXPECT_NE(gameThread, pumpThread);
  ASSERT_FALSE(seen.empty());
  // The quit message isn't recorded, so the close request must be the last one dispatched.
  EXPECT_EQ(seen.back(), plat::kMsgSysCommand);
}

}  // namespace
