/*
 * Drives a frame window and its client windows through activation, suspension, mode changes,
 * accelerator keys and message routing. The fixture builds the frame on a headless run, publishes
 * it in g_frame and empties the shared Log; the tests then call the frame directly or send it
 * platform messages. Many checks compare the entire Log, so a missing, extra or misplaced step
 * fails as well. The log keeps growing, which is why it is cleared just before the step being
 * measured.
 */
#include "engine/CMDFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Process.h"
#include "tests/engine/TestFrame.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

using testframe::Log;
using testframe::TestFrame;
using Lines = std::vector<std::string>;

class FrameTest : public ::testing::Test {
 protected:
  // g_frame is set before Create, so the global is already valid while the windows are being made.
  // The log is cleared last, which keeps entries from the creation out of the tests' comparisons.
  void SetUp() override {
    frame = new TestFrame;
    g_frame = frame;
    ASSERT_EQ(frame->Create(nullptr, 0, 1, "Brokel"), 1);
    ASSERT_EQ(frame->CreateClients(), 1);
    Log().clear();
  }
  // Runs before the fixture's members are destroyed, so run is still alive while the frame goes,
  // and g_frame keeps pointing at the frame until its destructor has finished.
  void TearDown() override {
    delete frame;
    g_frame = nullptr;
  }
  // Empties the message queue through the frame. A quit message is taken off and dropped, so
  // messages queued behind it are still handled instead of the loop ending there.
  void Dispatch() {
    plat::Msg m;
    while (plat::PeekMessage(&m, true))
      if (m.message != plat::kMsgQuit) frame->PumpMessage(&m);
  }
  fixtures::HeadlessRun run;
  TestFrame* frame = nullptr;
};

TEST_F(FrameTest, ActivationSwitchesClientsAndKeepsTheOldOneForAMissingId) {
  EXPECT_EQ(frame->ActivateClient(1), 1);
  EXPECT_EQ(Log(), (Lines{"Game shown"}));
  EXPECT_EQ(frame->activeWindow, frame->Client(1)->window);
  EXPECT_EQ(frame->activeAccel, plat::LoadAccelerators(104));
  EXPECT_TRUE(plat::IsWindowVisible(frame->Client(1)->window));
  Log().clear();
  EXPECT_EQ(frame->ActivateClient(1), 1);  // no hide/show flicker
  EXPECT_TRUE(Log().empty());
  // No client has id 7. The active client is hidden before the lookup fails and then shown again,
  // so the result is 0 but the log holds both entries.
  EXPECT_EQ(frame->ActivateClient(7), 0);
  EXPECT_EQ(Log(), (Lines{"Game hidden", "Game shown"}));
  EXPECT_EQ(frame->active, frame->Client(1));
  Log().clear();
  EXPECT_EQ(frame->ActivateClient(2), 1);
  EXPECT_EQ(Log(), (Lines{"Game hidden", "Cutscene shown"}));
  EXPECT_FALSE(plat::IsWindowVisible(frame->Client(1)->window));
  EXPECT_EQ(frame->activeAccel, plat::LoadAccelerators(106));
  EXPECT_EQ(frame->InitClient(9), 0);
  EXPECT_EQ(frame->ExitClient(9), 0);
  EXPECT_EQ(frame->ExitClient(2), 1);  // the client's own 0 is ignored
}

TEST_F(FrameTest, DeactivationSuspendsAndTheFirstIdlePassAfterReturnRestoresFullScreen) {
  frame->ActivateClient(1);
  // The 1 returned here comes back through OnIdle only when the client's idle work ran, which
  // tells a real pass from a suspended one.
  frame->Client(1)->onIdle = [] { return 1; };
  Log().clear();
  frame->SetInactive(true);
  EXPECT_EQ(Log(), (Lines{"RestoreDesktopMode", "FlipToDesktop"}));
  EXPECT_EQ(frame->systemCursorShown, 1);
  EXPECT_EQ(frame->restoreFullscreen, 1);
  Log().clear();
  frame->SetInactive(true);  // the second equal call changes nothing
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(frame->OnIdle(), 0);
  EXPECT_EQ(frame->OnIdle(), 0);
  EXPECT_EQ(frame->Client(1)->idlePasses, 0);
  EXPECT_TRUE(Log().empty());
  frame->SetInactive(false);
  EXPECT_EQ(frame->systemCursorShown, 0);
  // This one pass does both jobs: it restores the mode and then still runs the client's idle work,
  // hence the result 1. The next pass finds nothing to restore and logs only the fade step.
  EXPECT_EQ(frame->OnIdle(), 1);
  // The virtual SetFullscreen runs, so the game frame's override would too.
  EXPECT_EQ(Log(), (Lines{"RestoreDesktopMode", "SetFullscreen on", "Game hidden", "SetMode 800x600x16 full",
                          "RecreateSurfaces", "MarkAllDirty", "Game shown", "FadeStep"}));
  EXPECT_EQ(frame->fullscreen, 1);
  Log().clear();
  EXPECT_EQ(frame->OnIdle(), 1);
  EXPECT_EQ(Log(), (Lines{"FadeStep"}));
  EXPECT_EQ(frame->Client(1)->idlePasses, 2);
}

TEST_F(FrameTest, AWindowedGameReturnsWithoutAModeChangeAndNothingRunsWhileTheDisplayIsNotReady) {
  frame->ActivateClient(1);
  // Written straight to the field, so no mode change is made. Coming back from inactive then has
  // no full screen to restore and logs no mode change.
  frame->fullscreen = 0;
  frame->SetInactive(true);
  frame->OnIdle();
  frame->SetInactive(false);
  Log().clear();
  frame->OnIdle();
  EXPECT_EQ(Log(), (Lines{"FadeStep"}));
  frame->display->ready = 0;
  Log().clear();
  EXPECT_EQ(frame->OnIdle(), 0);
  EXPECT_TRUE(Log().empty());
}

TEST_F(FrameTest, ModeChangesMoveTheWindowTellTheMouseLayerAndFallBack) {
  Log().clear();
  EXPECT_EQ(frame->SetMode800x600(), 1);  // already 800x600
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(frame->SetMode640x480(), 1);
  EXPECT_EQ(Log(), (Lines{"SetMode 640x480x16 full"}));
  plat::Rect r;
  plat::GetWindowRect(frame->window, &r);
  EXPECT_EQ(r.Width(), 640);
  plat::GetWindowRect(frame->Client(0)->window, &r);
  EXPECT_EQ(r.Height(), 480);
  EXPECT_EQ(frame->input->width, 640);
  EXPECT_EQ(frame->input->fullScreen, 1);

  frame->display->failFullscreen = true;
  Log().clear();
  // Full screen fails at 640x480, so the desktop mode is restored first and the same size is then
  // set in a window. fullscreen ends at 0 although true was asked for, and the mouse layer is told
  // the outcome, not the request.
  frame->SetFullscreen(true);
  EXPECT_EQ(Log(), (Lines{"SetFullscreen on", "SetMode 640x480x16 full", "RestoreDesktopMode",
                          "SetMode 640x480x16 window", "RecreateSurfaces", "MarkAllDirty"}));
  EXPECT_EQ(frame->fullscreen, 0);
  EXPECT_EQ(frame->input->fullScreen, 0);
  EXPECT_TRUE(plat::SystemMouse().Acquired());
}

TEST_F(FrameTest, AWindowedModeThatCannotBeSetShowsTheErrorAndExitsWithOne) {
  int exitCode = 0;
  // The hook takes the place of the process exit, so SetMode640x480 goes on and returns 0. It
  // refers to the local exitCode and is removed before that goes out of scope.
  plat::SetExitHook([&](int code) { exitCode = code; });
  frame->fullscreen = 0;
  frame->display->failWindowed = true;
  EXPECT_EQ(frame->SetMode640x480(), 0);
  plat::SetExitHook(nullptr);
  EXPECT_EQ(exitCode, 1);
  auto errors = run.backend.ErrorLog();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].first, "SetScreenMode");
  EXPECT_EQ(errors[0].second,
            "Windowed mode not supported with the current display settings! Please use 16-Bit colors!");
}

TEST_F(FrameTest, AcceleratorsGoToTheActiveClientOnlyAndStopAtOnceOnQuit) {
  frame->ActivateClient(1);
  // Table 104 turns F5 into 40004 and Shift+Q into 40002.
  plat::InjectKey(plat::kKeyF5, 0);
  plat::InjectKey('Q', plat::kModShift);
  Dispatch();
  EXPECT_EQ(frame->Client(1)->commands, (std::vector<uint32_t>{40004, 40002}));
  frame->ActivateClient(2);
  plat::InjectKey('P', 0);
  plat::InjectKey('Q', plat::kModShift);  // not in table 106
  Dispatch();
  EXPECT_EQ(frame->Client(2)->commands, (std::vector<uint32_t>{40001}));
  EXPECT_EQ(frame->Client(1)->commands.size(), 2u);
  EXPECT_TRUE(frame->Client(0)->commands.empty());

  plat::InjectKey(plat::kKeyEscape, 0);  // queued before the quit ...
  Log().clear();
  EXPECT_EQ(frame->Quit(), 1);
  EXPECT_EQ(Log(), (Lines{"RestoreDesktopMode", "FlipToDesktop"}));
  EXPECT_EQ(frame->activeWindow, 0u);
  EXPECT_EQ(frame->activeAccel, nullptr);
  plat::WindowId cutscene = frame->Client(2)->window;
  Dispatch();  // ... but handled after it: no command any more
  EXPECT_EQ(frame->Client(2)->commands, (std::vector<uint32_t>{40001}));
  // The close reached the cutscene window, which the default path destroyed;
  // its destroy handler asked to quit.
  EXPECT_FALSE(plat::IsWindow(cutscene));
  EXPECT_EQ(frame->Quit(), 0);  // nothing to close any more
}

TEST_F(FrameTest, WindowProcRoutesToTheActiveClientWhicheverWindowGotTheMessage) {
  using plat::SendMessage;
  plat::WindowId top = frame->window;
  // Without an active client everything takes the default path.
  EXPECT_EQ(SendMessage(top, plat::kMsgSetCursor, 0, 0), 0);
  EXPECT_EQ(SendMessage(top, plat::kMsgCommand, 40004, 0), 0);
  frame->ActivateClient(1);
  EXPECT_EQ(SendMessage(top, plat::kMsgSetCursor, 0, 0), 1);
  EXPECT_EQ(SendMessage(frame->Client(0)->window, plat::kMsgCommand, 77, 0), 1);
  EXPECT_EQ(frame->Client(1)->commands, (std::vector<uint32_t>{77}));
  EXPECT_TRUE(frame->Client(0)->commands.empty());

  // Move, size, maximise, screen saver and monitor power are swallowed.
  for (uint32_t cmd : std::initializer_list<uint32_t>{plat::kSysSize, plat::kSysMove, plat::kSysMaximize, plat::kSysScreenSave + 2,
                       plat::kSysMonitorPower})
    EXPECT_EQ(SendMessage(top, plat::kMsgSysCommand, cmd, 0), 1) << cmd;
  EXPECT_TRUE(plat::IsWindow(top));

  // A non-client click is a click.
  frame->input->FlushInput();
  SendMessage(top, plat::kMsgNcLButtonDown, 0, 0);
  SendMessage(top, plat::kMsgNcLButtonUp, 0, 0);
  EXPECT_EQ(frame->input->GetButtonState(), static_cast<uint32_t>(MOUSE_LEFT_CLICK | MOUSE_LEFT_RELEASED));
  SendMessage(top, plat::kMsgRButtonDblClk, 0, 0);
  EXPECT_EQ(frame->input->GetButtonState(), static_cast<uint32_t>(MOUSE_RIGHT_DOUBLE));
}

TEST_F(FrameTest, ActivationMessagesSuspendAndResumeAndAMinimisedActivationCountsAsDeactivation) {
  frame->ActivateClient(1);
  plat::WindowId top = frame->window;
  struct Step {
    uint32_t message;
    uintptr_t wParam;
    int32_t inactive, shown, acquired;
  };
  // The rows run in order on one frame, each starting from the state the one before left. In the
  // fifth, kActive with 1 in the high half of wParam means minimised: the client is suspended and
  // no longer shown, but the mouse stays acquired, unlike after the two deactivations at the top.
  const Step steps[] = {
      {plat::kMsgActivateApp, 0, 1, 0, 0},
      {plat::kMsgActivate, plat::kInactive, 1, 0, 0},
      {plat::kMsgActivateApp, 1, 0, 1, 1},
      {plat::kMsgActivate, plat::kClickActive, 0, 1, 1},
      {plat::kMsgActivate, plat::kActive | (1u << 16), 1, 0, 1},
      {plat::kMsgActivate, plat::kActive, 0, 1, 1},
  };
  for (const Step& s : steps) {
    plat::SendMessage(top, s.message, s.wParam, 0);
    EXPECT_EQ(frame->inactive, s.inactive) << s.message << " " << s.wParam;
    EXPECT_EQ(frame->Client(1)->shown, s.shown) << s.message << " " << s.wParam;
    EXPECT_EQ(plat::SystemMouse().Acquired(), s.acquired != 0) << s.message << " " << s.wParam;
  }
}

}  // namespace
