/*
 * Exercises windows, the message queue, timers and waits on a headless run whose clock moves
 * without real waiting, so elapsed times can be compared exactly. The fixture makes a top window
 * and a child of one class, whose procedure logs each message in g_log and then hands it to the
 * default handling. Sent messages show up in the log at once, while posted ones stay queued until
 * PeekMessage takes them and DispatchMessage delivers them. SetUp clears the log after creating
 * the windows, so a test sees just what it caused itself.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/HeadlessRun.h"

namespace {

// Every message a window of the test class receives, as "window:message".
std::vector<std::string> g_log;

// Logs before the default handling, so a message that sends others stands ahead of them in g_log.
// The lParam is not recorded.
intptr_t LoggingProc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  g_log.push_back(std::to_string(w) + ":" + std::to_string(m) + ":" + std::to_string(wp));
  return plat::DefWindowProc(w, m, wp, lp);
}

// Must build the same text as LoggingProc, or no comparison with g_log can match.
std::string Entry(plat::WindowId w, uint32_t m, uintptr_t wp = 0) {
  return std::to_string(w) + ":" + std::to_string(m) + ":" + std::to_string(wp);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(plat::RegisterWindowClass("Test", &LoggingProc, 0));
    top = plat::CreateWindow("Test", "top", plat::kStylePopup, 0, 0, 640, 480, 0);
    child = plat::CreateWindow("Test", "child", plat::kStyleChild, 0, 0, 640, 480, top);
    ASSERT_NE(top, 0u);
    ASSERT_NE(child, 0u);
    // Drops the creation messages of both windows.
    g_log.clear();
  }
  // Dispatches everything queued, returning the quit code if a quit came.
  int Drain(bool* quit = nullptr) {
    // Without a quit the result stays -1 and *quit is left as it was, so a caller that passes it
    // must set it to false first.
    plat::Msg m;
    int code = -1;
    // Runs until the queue is empty, so messages posted by a handler during the loop are taken
    // too.
    while (plat::PeekMessage(&m, true)) {
      if (m.message == plat::kMsgQuit) {
        if (quit) *quit = true;
        code = static_cast<int>(m.wParam);
      } else {
        plat::DispatchMessage(m);
      }
    }
    return code;
  }
  // A member, so the headless run is in place before SetUp creates windows and lasts until the
  // fixture is destroyed.
  fixtures::HeadlessRun run;
  plat::WindowId top = 0, child = 0;
};

TEST_F(WindowTest, CreateSendsCreateSizeMoveAtOnceAndRefusesBadClassOrParent) {
  plat::WindowId w = plat::CreateWindow("Test", "w", plat::kStyleChild, 3, 4, 20, 10, top);
  ASSERT_NE(w, 0u);
  // Nothing was dispatched in between, so these three were sent during CreateWindow itself, in
  // this order.
  EXPECT_EQ(g_log, (std::vector<std::string>{Entry(w, plat::kMsgCreate), Entry(w, plat::kMsgSize),
                                             Entry(w, plat::kMsgMove)}));
  plat::Rect r;
  ASSERT_TRUE(plat::GetWindowRect(w, &r));
  EXPECT_EQ(r.Width(), 20);
  // An unknown class and a parent that does not exist both give window 0.
  EXPECT_EQ(plat::CreateWindow("Nope", "w", 0, 0, 0, 1, 1, 0), 0u);
  EXPECT_EQ(plat::CreateWindow("Test", "w", plat::kStyleChild, 0, 0, 1, 1, 9999), 0u);
  // Three windows of this class exist by now; the top-level one is found, not a child.
  EXPECT_EQ(plat::FindWindow("Test"), top);
  EXPECT_EQ(plat::MainWindow(), top);
}

TEST_F(WindowTest, DestroyGoesChildrenFirstAndDropsTheirQueuedMessages) {
  plat::PostMessage(child, plat::kMsgUser, 1, 0);
  plat::PostMessage(top, plat::kMsgUser, 2, 0);
  EXPECT_TRUE(plat::DestroyWindow(top));
  // The two posted messages are missing here, because they were dropped along with their windows
  // and not delivered late.
  EXPECT_EQ(g_log, (std::vector<std::string>{Entry(child, plat::kMsgDestroy), Entry(top, plat::kMsgDestroy)}));
  EXPECT_FALSE(plat::IsWindow(child));
  EXPECT_FALSE(plat::IsWindow(top));
  EXPECT_EQ(plat::QueuedMessageCount(), 0);
  // A destroyed window's id is still fine to pass: posting and destroying return false, and
  // sending returns 0.
  EXPECT_FALSE(plat::PostMessage(child, plat::kMsgUser, 3, 0));
  EXPECT_FALSE(plat::PostMessage(0, plat::kMsgUser, 3, 0));
  EXPECT_EQ(plat::SendMessage(child, plat::kMsgUser, 3, 0), 0);
  EXPECT_FALSE(plat::DestroyWindow(top));
}

TEST_F(WindowTest, DefaultCloseDestroysTheWindowAndSysCloseBecomesClose) {
  plat::SendMessage(child, plat::kMsgClose, 0, 0);
  EXPECT_FALSE(plat::IsWindow(child));
  g_log.clear();
  plat::SendMessage(top, plat::kMsgSysCommand, plat::kSysClose, 0);
  // The calls nest: the system command sends the close, whose default handling destroys the
  // window.
  EXPECT_EQ(g_log, (std::vector<std::string>{Entry(top, plat::kMsgSysCommand, plat::kSysClose),
                                             Entry(top, plat::kMsgClose), Entry(top, plat::kMsgDestroy)}));
  EXPECT_FALSE(plat::IsWindow(top));
  EXPECT_EQ(plat::DefWindowProc(0, plat::kMsgNcHitTest, 0, 0), plat::kHitClient);
}

TEST_F(WindowTest, QuitComesAfterEveryMessagePostedBeforeItAndRepeatsAreHarmless) {
  plat::PostMessage(top, plat::kMsgUser, 1, 0);
  plat::PostMessage(child, plat::kMsgUser, 2, 0);
  plat::PostQuitMessage(7);
  // The first code wins, and the second call adds no second quit to the queue.
  plat::PostQuitMessage(9);
  plat::PostMessage(top, plat::kMsgUser, 3, 0);
  std::vector<uint32_t> order;
  plat::Msg m;
  int code = -1;
  while (plat::PeekMessage(&m, true)) {
    // 0 stands for the quit in the order, which is why the posted messages carry 1, 2 and 3.
    order.push_back(static_cast<uint32_t>(m.message == plat::kMsgQuit ? 0 : m.wParam));
    if (m.message == plat::kMsgQuit) code = static_cast<int>(m.wParam);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 0, 3}));
  EXPECT_EQ(code, 7);
}

TEST_F(WindowTest, TimersAreLowPriorityOneShotAndNeverRunOnceKilled) {
  std::vector<uint32_t> fired;
  auto record = [&](uint32_t id) { fired.push_back(id); };
  uint32_t a = plat::SetOneShotTimer(10, record);
  uint32_t b = plat::SetOneShotTimer(5, record);
  uint32_t c = plat::SetOneShotTimer(1, record);
  plat::Msg m;
  EXPECT_FALSE(plat::PeekMessage(&m, true));  // none due yet
  // Now all three are due. c, due at 1 ms, is handed out first although it was set last.
  run.AdvanceMs(10);
  plat::PostMessage(top, plat::kMsgUser, 0, 0);
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.message, plat::kMsgUser);  // posted messages first
  // c is taken from the queue, then killed before its dispatch.
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.message, plat::kMsgTimer);
  EXPECT_EQ(m.wParam, c);
  EXPECT_TRUE(plat::KillTimer(c));
  // The message still names c, but dispatching it must not call the function of a killed timer.
  plat::DispatchMessage(m);
  EXPECT_TRUE(plat::KillTimer(a));  // due but not yet taken
  Drain();
  EXPECT_EQ(fired, (std::vector<uint32_t>{b}));
  run.AdvanceMs(100);
  EXPECT_FALSE(plat::PeekMessage(&m, true));
  EXPECT_EQ(plat::NextTimerDeadline(), plat::kNoDeadline);
}

TEST_F(WindowTest, RemoveMessagesTakesOnlyTheRange) {
  plat::PostMessage(top, plat::kMsgMouseMove, 0, 0);
  plat::PostMessage(top, plat::kMsgLButtonDown, 0, 0);
  plat::PostMessage(top, plat::kMsgKeyDown, 'A', 0);
  plat::PostMessage(child, plat::kMsgMButtonDblClk, 0, 0);
  plat::PostMessage(top, plat::kMsgMouseWheel, 0, 0);
  // Window 0 covers all windows, so the child's message goes too. Both ends of the range are
  // included.
  plat::RemoveMessages(0, plat::kMsgMouseMove, plat::kMsgMButtonDblClk);
  std::vector<uint32_t> left;
  plat::Msg m;
  while (plat::PeekMessage(&m, true)) left.push_back(m.message);
  EXPECT_EQ(left, (std::vector<uint32_t>{plat::kMsgKeyDown, plat::kMsgMouseWheel}));
}

TEST_F(WindowTest, WaitTakesTheLowestEventThenMessagesThenTimesOut) {
  plat::AutoResetEvent e0, e1;
  plat::AutoResetEvent* events[] = {&e0, &e1};
  std::span<plat::AutoResetEvent* const> both(events, 2);
  plat::PostMessage(top, plat::kMsgUser, 0, 0);
  e1.Set();
  e0.Set();
  // The lowest index wins, though e1 was set first. Taking an event resets it, so the next wait
  // gives 1. The one after gives 2, the number of events, which means a message is waiting; the
  // wait leaves it in the queue for Drain.
  EXPECT_EQ(plat::WaitEventsOrMessage(both, 0), 0);
  EXPECT_EQ(plat::WaitEventsOrMessage(both, 0), 1);
  EXPECT_EQ(plat::WaitEventsOrMessage(both, 0), 2);
  Drain();
  EXPECT_EQ(plat::WaitEventsOrMessage(both, 0), plat::kWaitTimeout);
  int64_t before = plat::NowNs();
  EXPECT_EQ(plat::WaitEventsOrMessage(both, 5), plat::kWaitTimeout);
  // The timed wait moves the headless clock by exactly its limit.
  EXPECT_EQ(plat::NowNs() - before, 5 * plat::kNsPerMs);
}

TEST_F(WindowTest, AnInfiniteWaitWakesForADueTimer) {
  bool fired = false;
  plat::SetOneShotTimer(250, [&](uint32_t) { fired = true; });
  int64_t before = plat::NowNs();
  // With no events the answer for a waiting message is 0. The wait ends when the timer falls due,
  // and Drain then dispatches it.
  EXPECT_EQ(plat::WaitEventsOrMessage({}, plat::kInfinite), 0);
  EXPECT_EQ(plat::NowNs() - before, 250 * plat::kNsPerMs);
  Drain();
  EXPECT_TRUE(fired);
}

TEST_F(WindowTest, MoveSendsOnlyWhatChanged) {
  plat::MoveWindow(child, 0, 0, 640, 480);
  EXPECT_TRUE(g_log.empty());
  plat::MoveWindow(child, 0, 0, 800, 600);
  // The position stayed the same, so no move message follows the size.
  EXPECT_EQ(g_log, (std::vector<std::string>{Entry(child, plat::kMsgSize)}));
}

}  // namespace
