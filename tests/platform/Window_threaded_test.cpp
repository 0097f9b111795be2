#include <gtest/gtest.h>

#include <thread>

#include "platform/Backend.h"
#include "platform/MotionSource.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"

namespace {

intptr_t Proc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); }

// The real backend's threads: the pump posts and feeds the mouse while the
// game's main thread sleeps in its infinite wait. An idle (not running) sdl
// backend makes the wait block on the real clock.
class CrossThreadWait : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ResetWindowSystem();
    plat::SetBackend(&backend);
    plat::RegisterWindowClass("T", &Proc, 0);
    window = plat::CreateWindow("T", "t", plat::kStylePopup, 0, 0, 10, 10, 0);
  }
  void TearDown() override {
    plat::SystemMouse().SetAcquired(false);
    plat::SystemMouse().DataEvent().Reset();
    plat::SetBackend(nullptr);
    plat::ResetWindowSystem();
  }
  plat::SdlBackend backend;
  plat::WindowId window = 0;
};

TEST_F(CrossThreadWait, APostFromAnotherThreadWakesTheInfiniteWait) {
  std::thread poster([&] {
    plat::Sleep(20);
    plat::PostMessage(window, plat::kMsgUser, 42, 0);
  });
  EXPECT_EQ(plat::WaitEventsOrMessage({}, plat::kInfinite), 0);
  poster.join();
  plat::Msg m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.wParam, 42u);
}

TEST_F(CrossThreadWait, MotionFromAnotherThreadSignalsTheMouseEventFirst) {
  plat::MotionSource& mouse = plat::SystemMouse();
  mouse.SetAcquired(true);
  plat::AutoResetEvent* events[] = {&mouse.DataEvent()};
  std::thread feeder([&] {
    plat::Sleep(20);
    for (int i = 0; i < 100; ++i) mouse.Push(1, 1);
    plat::PostMessage(window, plat::kMsgUser, 0, 0);
  });
  int first = plat::WaitEventsOrMessage(std::span<plat::AutoResetEvent* const>(events, 1), plat::kInfinite);
  feeder.join();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(mouse.Pending(), plat::MotionSource::kCapacity);
  // The flood left at most one signal behind.
  EXPECT_EQ(plat::WaitEventsOrMessage(std::span<plat::AutoResetEvent* const>(events, 1), 0), 1);
}

}  // namespace
