/*
 * Turns script text into ScriptEvents and plays them through a headless backend by frame number.
 * Two tests give text to ParseScript and check the events or the error. The other two open a
 * window, let frames pass by presenting them or by waiting for messages, and check what reaches
 * the message queue and the motion source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Window.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

using plat::ScriptEvent;

// Events come out sorted by frame, and those of one frame keep their file order. So the third
// line, for frame 2, becomes ev[0], while the move of frame 5 stays ahead of the down of frame 5.
TEST(HeadlessScript, ReadsEveryEventKindInFrameOrder) {
  const std::string text =
      "# comment line\n"
      "5 move 3 -4\n"
      "2 moveto 400 300   # trailing comment\n"
      "5 down left\n"
      "6 UP right\n"
      "7 key q shift\n"
      "7 key F6\n"
      "7 key Enter ctrl alt\n"
      "8 char x\n"
      "9 deactivate\n"
      "9 minimize\n"
      "10 activate\n"
      "\n"
      "11 close\n";
  std::vector<ScriptEvent> ev;
  std::string error;
  ASSERT_TRUE(plat::HeadlessBackend::ParseScript(text, &ev, &error)) << error;
  ASSERT_EQ(ev.size(), 12u);
  EXPECT_EQ(ev[0].kind, ScriptEvent::MoveTo);
  EXPECT_EQ(ev[0].frame, 2u);
  EXPECT_EQ(ev[1].kind, ScriptEvent::Move);
  EXPECT_EQ(ev[1].a, 3);
  EXPECT_EQ(ev[1].b, -4);
  EXPECT_EQ(ev[2].kind, ScriptEvent::Down);  // same frame: file order kept
  EXPECT_EQ(ev[3].kind, ScriptEvent::Up);
  EXPECT_EQ(ev[3].button, plat::MouseButton::Right);
  // A key letter is folded to upper case, while the character of a char event keeps its case.
  EXPECT_EQ(ev[4].key, static_cast<uint32_t>('Q'));
  EXPECT_EQ(ev[4].mods, plat::kModShift);
  EXPECT_EQ(ev[5].key, plat::kKeyF6);
  EXPECT_EQ(ev[6].mods, plat::kModControl | plat::kModAlt);
  EXPECT_EQ(ev[7].kind, ScriptEvent::Char);
  EXPECT_EQ(ev[7].key, static_cast<uint32_t>('x'));
  EXPECT_EQ(ev[8].kind, ScriptEvent::Deactivate);
  EXPECT_EQ(ev[9].kind, ScriptEvent::Minimize);
  EXPECT_EQ(ev[10].kind, ScriptEvent::Activate);
  EXPECT_EQ(ev[11].kind, ScriptEvent::Close);
}

TEST(HeadlessScript, RefusesBadLinesNamingTheLine) {
  const char* bad[] = {"x move 1 1",  "-1 close",       "1 move 1",         "1 move 1 two", "1 down middle",
                       "1 key",       "1 key f13",      "1 key a meta",     "1 char xy",    "1 jump",
                       "1 close now", "1 move 9999999 0", "99999999999999999999 close"};
  for (const char* line : bad) {
    std::vector<ScriptEvent> ev;
    std::string error;
    EXPECT_FALSE(plat::HeadlessBackend::ParseScript(std::string("1 close\n") + line + "\n", &ev, &error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_TRUE(ev.empty());
  }
}

intptr_t Recorder(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); }

TEST(HeadlessScript, EventsArriveAtTheirFramesAndTheFrameLimitCloses) {
  fixtures::HeadlessRun run;
  plat::RegisterWindowClass("S", &Recorder, 0);
  plat::WindowId w = plat::CreateWindow("S", "s", plat::kStylePopup, 0, 0, 800, 600, 0);
  std::vector<ScriptEvent> ev;
  ASSERT_TRUE(plat::HeadlessBackend::ParseScript("0 moveto 10 20\n2 down left\n3 move 5 5\n", &ev, nullptr));
  run.backend.SetScript(ev);
  run.backend.SetFrameLimit(4);
  // Motion pushed before acquisition is dropped, so this comes before the first present. Each of
  // the two moves then queues an X and a Y item, four in all.
  plat::SystemMouse().SetAcquired(true);
  const uint16_t px[4] = {};
  std::vector<std::vector<uint32_t>> perFrame;
  for (int f = 0; f < 5; ++f) {
    run.backend.PresentFrame(px, 2, 2, 4, true);
    std::vector<uint32_t> got;
    plat::Msg m;
    while (plat::PeekMessage(&m, true)) got.push_back(m.message);
    perFrame.push_back(got);
  }
  // Frame 0's events come at the first opportunity once the window exists.
  EXPECT_EQ(plat::SystemMouse().Pending(), 4);
  // perFrame[1] is read after the second present, which is frame 2 of the script.
  EXPECT_EQ(perFrame[1], (std::vector<uint32_t>{plat::kMsgLButtonDown}));
  EXPECT_TRUE(perFrame[2].empty());
  // The fourth present reaches the limit and posts one close request; the fifth adds no other.
  EXPECT_EQ(perFrame[3], (std::vector<uint32_t>{plat::kMsgSysCommand}));
  EXPECT_TRUE(perFrame[4].empty());
  int x, y;
  run.backend.GetPointerPosition(&x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);
  // Messages are only taken off the queue here, not dispatched, so the close request destroys
  // nothing.
  EXPECT_TRUE(plat::IsWindow(w));
}

TEST(HeadlessScript, ASleepingGameStillCountsFramesSoTheLimitEndsIt) {
  fixtures::HeadlessRun run;
  plat::RegisterWindowClass("S", &Recorder, 0);
  plat::CreateWindow("S", "s", plat::kStylePopup, 0, 0, 800, 600, 0);
  run.backend.SetFrameLimit(30);
  // Nothing is pending: the infinite wait lets frames pass until the close.
  EXPECT_EQ(plat::WaitEventsOrMessage({}, plat::kInfinite), 0);
  EXPECT_EQ(run.backend.Frames(), 30u);
  EXPECT_EQ(plat::NowNs(), 30 * plat::HeadlessBackend::kFramePeriodNs);
}

}  // namespace
