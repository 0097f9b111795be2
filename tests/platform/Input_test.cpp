/*
 * Feeds button, focus, key, character and close input into the platform layer and checks the
 * window messages that come out. The fixture opens one window, whose class flags decide whether a
 * fast second press becomes a double click; each test then injects input and takes the messages
 * from the queue in order. Double-click timing follows the time advanced through run.
 */
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/HeadlessRun.h"

namespace {

intptr_t Quiet(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) { return plat::DefWindowProc(w, m, wp, lp); }

class InputTest : public ::testing::Test {
 protected:
  void Open(uint32_t classFlags) {
    plat::RegisterWindowClass("In", &Quiet, classFlags);
    main = plat::CreateWindow("In", "m", plat::kStylePopup, 0, 0, 800, 600, 0);
  }
  // Empties the queue and keeps only the message codes, for checks of order and for discarding
  // messages a test does not care about.
  std::vector<uint32_t> Take() {
    std::vector<uint32_t> out;
    plat::Msg m;
    while (plat::PeekMessage(&m, true)) out.push_back(m.message);
    return out;
  }
  fixtures::HeadlessRun run;
  plat::WindowId main = 0;
};

TEST_F(InputTest, ASecondPressSoonAndCloseBecomesADoubleClickInItsPlace) {
  Open(plat::kClassDoubleClicks);
  using B = plat::MouseButton;
  struct Step {
    B button;
    bool down;
    int x, y;
    int64_t waitMs;  // before the step
    uint32_t message;
  };
  // Waits add up between presses of the same button. The second press comes 50 + 100 = 150 ms
  // after the first and 3 and 4 pixels away, so it is a double click. The late one comes 10 + 501
  // = 511 ms after the left press before it and is plain, while the right button's 500 ms still
  // counts.
  const Step steps[] = {
      {B::Left, true, 100, 100, 0, plat::kMsgLButtonDown},
      {B::Left, false, 100, 100, 50, plat::kMsgLButtonUp},
      {B::Left, true, 103, 96, 100, plat::kMsgLButtonDblClk},  // within time and slop
      {B::Left, false, 103, 96, 10, plat::kMsgLButtonUp},
      {B::Left, true, 103, 96, 10, plat::kMsgLButtonDown},  // a third press starts anew
      {B::Left, false, 103, 96, 10, plat::kMsgLButtonUp},
      {B::Left, true, 103, 96, 501, plat::kMsgLButtonDown},  // too late
      {B::Left, true, 110, 96, 10, plat::kMsgLButtonDown},   // too far
      {B::Right, true, 110, 96, 10, plat::kMsgRButtonDown},  // the other button
      {B::Right, true, 110, 96, 500, plat::kMsgRButtonDblClk},
      {B::Left, true, 110, 96, 10, plat::kMsgLButtonDown},
  };
  for (const Step& s : steps) {
    run.AdvanceMs(s.waitMs);
    plat::InjectButton(s.button, s.down, s.x, s.y);
    plat::Msg m;
    ASSERT_TRUE(plat::PeekMessage(&m, true));
    EXPECT_EQ(m.message, s.message) << "step at " << s.x << "," << s.y << " after " << s.waitMs;
    EXPECT_EQ(plat::LowWord(static_cast<uintptr_t>(m.lParam)), static_cast<uint32_t>(s.x));
    EXPECT_EQ(plat::HighWord(static_cast<uintptr_t>(m.lParam)), static_cast<uint32_t>(s.y));
  }
}

TEST_F(InputTest, AClassWithoutDoubleClicksGetsPlainPresses) {
  Open(0);
  plat::InjectButton(plat::MouseButton::Left, true, 5, 5);
  plat::InjectButton(plat::MouseButton::Left, false, 5, 5);
  plat::InjectButton(plat::MouseButton::Left, true, 5, 5);
  EXPECT_EQ(Take(), (std::vector<uint32_t>{plat::kMsgLButtonDown, plat::kMsgLButtonUp, plat::kMsgLButtonDown}));
}

TEST_F(InputTest, FocusKeysAndCloseBecomeTheirMessages) {
  Open(0);
  plat::InjectFocus(false, true);
  plat::Msg m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.message, plat::kMsgActivateApp);
  EXPECT_EQ(m.wParam, 0u);
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.message, plat::kMsgActivate);
  // The low word says that the window went inactive, the high word that it is minimized, as the
  // second argument of InjectFocus asked.
  EXPECT_EQ(plat::LowWord(m.wParam), plat::kInactive);
  EXPECT_EQ(plat::HighWord(m.wParam), 1u);
  EXPECT_EQ(plat::GetActiveWindow(), 0u);
  EXPECT_TRUE(plat::IsMinimized(main));
  plat::InjectFocus(true, false);
  EXPECT_EQ(plat::GetActiveWindow(), main);
  // Drops the activation messages so that the count of four below covers only the keys, the
  // character and the close.
  Take();
  plat::InjectKey('A', plat::kModAlt);
  plat::InjectKey('A', plat::kModShift);
  plat::InjectChar('a');
  plat::InjectClose();
  std::vector<plat::Msg> got;
  while (plat::PeekMessage(&m, true)) got.push_back(m);
  ASSERT_EQ(got.size(), 4u);
  // Alt turns the press into a system key message; Shift leaves it a plain one and travels in
  // lParam.
  EXPECT_EQ(got[0].message, plat::kMsgSysKeyDown);
  EXPECT_EQ(got[1].message, plat::kMsgKeyDown);
  EXPECT_EQ(got[1].lParam, static_cast<intptr_t>(plat::kModShift));
  EXPECT_EQ(got[2].message, plat::kMsgChar);
  EXPECT_EQ(got[3].message, plat::kMsgSysCommand);
  EXPECT_EQ(got[3].wParam, plat::kSysClose);
}

}  // namespace
