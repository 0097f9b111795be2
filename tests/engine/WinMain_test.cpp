/*
 * Runs the whole WinMain with test frames on a headless window system and checks its return code,
 * the logged order of phases and the timing of its message loop. Each test hands WinMain a factory
 * for its frame, and the game client's idle handler forwards to a function the test chooses, which
 * is how a test acts from inside the loop. The shared log, the idle function and the global frame
 * pointer outlive a single run, so the tests clear or check them.
 */
#include "engine/WinMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "tests/engine/TestFrame.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

using testframe::Log;
using testframe::TestFrame;

// The game client's idle handler of the running test.
std::function<int32_t()> g_idle;

// The log is cleared before a test and the idle function dropped after it, because the function
// may capture locals of the test by reference. Frame() casts without a check, so it fits only runs
// whose frame derives from TestFrame.
class WinMainTest : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  void TearDown() override { g_idle = nullptr; }
  static TestFrame* Frame() { return static_cast<TestFrame*>(g_frame); }
  static bool Logged(const std::string& s) { return std::find(Log().begin(), Log().end(), s) != Log().end(); }
  fixtures::HeadlessRun run;
};

// The clients are made inside CreateClients; this frame installs the game
// client's idle handler right after.
class HookedFrame : public TestFrame {
 public:
  int32_t CreateClients() override {
    int32_t r = TestFrame::CreateClients();
    if (r && Client(1)) Client(1)->onIdle = [] { return WinMainTestIdle(); };
    // Removes a client after its creation has succeeded, so CreateClients still reports success
    // and the loss has to be noticed by a later step. The default of -1 removes none.
    if (r && dropClient >= 0) {
      delete clients[dropClient];
      clients.erase(dropClient);
    }
    return r;
  }
  static int32_t WinMainTestIdle();
  int dropClient = -1;
};

// Looks g_idle up on each call, so a test can change it during a run. With none set the client
// reports no work.
int32_t HookedFrame::WinMainTestIdle() { return g_idle ? g_idle() : 0; }

// The frame is made inside the factory, so `prepare` sets its failure switches before WinMain can
// call any phase on it.
int StartHooked(const std::function<void(HookedFrame*)>& prepare) {
  FrameFactory f;
  f.create = [&]() -> CMDFrame* {
    auto* frame = new HookedFrame;
    prepare(frame);
    return frame;
  };
  return WinMain(f, nullptr, 0, "", 1);
}

TEST_F(WinMainTest, EachFailingPhaseGivesItsCodeAndDeletesTheFrame) {
  struct Case {
    const char* failPhase;
    int dropClient;
    int code;
  };
  // Code -7 has a test of its own below, and -1 is checked after the loop. An empty phase name is
  // paired with a dropped client: losing client 2 or client 1 gives the same -6.
  const Case cases[] = {
      {"LocateData", -1, -2},        {"Create", -1, -3},         {"CreateClients", -1, -4},
      {"CreateGameObjects", -1, -5}, {"", 2, -6},                {"", 1, -6},
      {"DestroyGameObjects", -1, -8}, {"ShutdownDevices", -1, -9},
  };
  for (const Case& c : cases) {
    Log().clear();
    plat::ResetWindowSystem();
    // A run without a failure would end with 3, so the DestroyGameObjects and ShutdownDevices
    // cases also show that a late failure replaces the quit code.
    g_idle = [] {
      plat::PostQuitMessage(3);
      return 1;
    };
    int code = StartHooked([&](HookedFrame* f) {
      f->failPhase = c.failPhase;
      f->dropClient = c.dropClient;
    });
    EXPECT_EQ(code, c.code) << c.failPhase << " " << c.dropClient;
    EXPECT_TRUE(Logged("frame deleted")) << c.failPhase;
    EXPECT_EQ(g_frame, nullptr);
  }
  FrameFactory none;
  none.create = []() -> CMDFrame* { return nullptr; };
  EXPECT_EQ(WinMain(none, nullptr, 0, "", 1), -1);
  g_idle = nullptr;
}

// The game client takes itself out of the frame while it initialises, so the
// activation that follows finds no client 1.
class SelfRemovingClient : public testframe::TestClient {
 public:
  using TestClient::TestClient;
  // Erasing the map entry takes the client away from the frame without deleting it, so its address
  // is kept in `orphan` for the test to delete.
  int32_t OnInit() override {
    TestClient::OnInit();
    frame->clients.erase(clientId);
    orphan = this;
    return 1;
  }
  static inline SelfRemovingClient* orphan = nullptr;
};

class VanishingGameFrame : public TestFrame {
 public:
  int32_t CreateClients() override {
    int32_t r = TestFrame::CreateClients();
    // The base class has already made a client 1. It is deleted and its entry erased before the
    // replacement is added under the same number.
    delete clients[1];
    clients.erase(1);
    auto* c = new SelfRemovingClient("Game");
    c->Create(1, "Game", this);
    c->LoadAccel(104);
    AddClient(c);
    return r;
  }
};

TEST_F(WinMainTest, ActivationFailureGivesMinusSeven) {
  FrameFactory f;
  f.create = []() -> CMDFrame* { return new VanishingGameFrame; };
  EXPECT_EQ(WinMain(f, nullptr, 0, "", 1), -7);
  EXPECT_TRUE(Logged("frame deleted"));
  EXPECT_EQ(g_frame, nullptr);
  delete SelfRemovingClient::orphan;
  SelfRemovingClient::orphan = nullptr;
}

TEST_F(WinMainTest, StartUpAndShutdownRunInOrderAndANormalRunExitsWithTheQuitCode) {
  g_idle = [] {
    // The close of the active client's window destroys it; its destroy
    // handler posts quit 0.
    Frame()->Quit();
    g_idle = nullptr;
    return 1;
  };
  int code = StartHooked([](HookedFrame*) {});
  EXPECT_EQ(code, 0);
  std::vector<std::string> phases;
  // Mode, visibility, fade and desktop entries are left out, so that only the order of phases,
  // client calls and deletions is compared. Cutscene is initialised before Game but exits after
  // it.
  for (const std::string& s : Log())
    if (s.find("Mode") == std::string::npos && s.find("shown") == std::string::npos &&
        s.find("hidden") == std::string::npos && s != "FadeStep" && s.find("Desktop") == std::string::npos)
      phases.push_back(s);
  EXPECT_EQ(phases, (std::vector<std::string>{"LocateData", "Create", "CreateClients", "CreateGameObjects",
                                              "Cutscene init", "Game init", "Options exit", "Game exit",
                                              "Cutscene exit", "DestroyGameObjects", "ShutdownDevices",
                                              "frame deleted", "Options deleted", "Game deleted",
                                              "Cutscene deleted", "display deleted"}));
}

TEST_F(WinMainTest, AQuitAmongOtherMessagesEndsTheLoopOnlyAfterTheRestIsDispatched) {
  g_idle = [] {
    // The queue holds command 1, quit 5, command 2, quit 6. The expected result is code 5 with
    // both commands seen: the first quit fixes the code, and the messages behind it are still
    // dispatched.
    plat::WindowId w = Frame()->Client(1)->window;
    plat::PostMessage(w, plat::kMsgCommand, 1, 0);
    plat::PostQuitMessage(5);
    plat::PostMessage(w, plat::kMsgCommand, 2, 0);
    plat::PostQuitMessage(6);
    g_idle = nullptr;
    return 1;
  };
  std::vector<uint32_t> commands;
  class Recording : public HookedFrame {
   public:
    std::vector<uint32_t>* out = nullptr;
    // The commands are copied out here because client 1 still exists in this phase, while the
    // frame is gone once WinMain returns.
    int32_t DestroyGameObjects() override {
      *out = Client(1)->commands;
      return HookedFrame::DestroyGameObjects();
    }
  };
  FrameFactory f;
  f.create = [&]() -> CMDFrame* {
    auto* r = new Recording;
    r->out = &commands;
    return r;
  };
  EXPECT_EQ(WinMain(f, nullptr, 0, "", 1), 5);
  EXPECT_EQ(commands, (std::vector<uint32_t>{1, 2}));
}

TEST_F(WinMainTest, PollsWhileTheIdleHandlerHasWorkAndSleepsUntilInputAfterItHasNone) {
  // Passes 1-5 report work, pass 6 none; the program then sleeps until the
  // scripted motion of frame 9 arrives (frames 7-9 pass asleep).
  std::vector<int64_t> at;
  g_idle = [&] {
    at.push_back(plat::NowNs());
    if (at.size() == 7) plat::PostQuitMessage(0);
    // The time is pushed first, so the size is the number of the current pass: 5 on pass five
    // still gives 1, and 6 on pass six gives 0.
    return at.size() < 6 ? 1 : 0;
  };
  std::vector<plat::ScriptEvent> script;
  ASSERT_TRUE(plat::HeadlessBackend::ParseScript("9 move 4 0\n", &script, nullptr));
  run.backend.SetScript(script);
  int32_t x = -1;
  class Watching : public HookedFrame {
   public:
    int32_t* x = nullptr;
    int32_t DestroyGameObjects() override {
      int32_t pos[2];
      input->GetMousePosition(pos);
      *x = pos[0];
      return HookedFrame::DestroyGameObjects();
    }
  };
  FrameFactory f;
  f.create = [&]() -> CMDFrame* {
    auto* w = new Watching;
    w->x = &x;
    return w;
  };
  EXPECT_EQ(WinMain(f, nullptr, 0, "", 1), 0);
  ASSERT_EQ(at.size(), 7u);
  // Polling takes no time on the headless clock, so the first six passes all read 0. The seventh
  // comes three frame periods later, after the sleep.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(at[i], 0) << i;
  EXPECT_EQ(at[6], 3 * plat::HeadlessBackend::kFramePeriodNs);
  EXPECT_EQ(x, 4);  // the motion was drained before the idle pass
}

TEST_F(WinMainTest, ADueOneShotTimerWakesTheInfiniteWait) {
  std::vector<int64_t> at;
  bool fired = false;
  // The first pass sets the timer and reports no work, so the loop goes to sleep with no input
  // scripted. Only the timer can bring the second pass, which quits. The clock is simulated, so
  // the gap is exactly 250 ms.
  g_idle = [&] {
    at.push_back(plat::NowNs());
    if (at.size() == 1) plat::SetOneShotTimer(250, [&](uint32_t) { fired = true; });
    if (at.size() == 2) plat::PostQuitMessage(0);
    return 0;
  };
  EXPECT_EQ(StartHooked([](HookedFrame*) {}), 0);
  EXPECT_TRUE(fired);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[1] - at[0], 250 * plat::kNsPerMs);
}

}  // namespace
