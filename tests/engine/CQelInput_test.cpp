#include "engine/CQelInput.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fixtures/HeadlessRun.h"

namespace {

class MouseLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(input.Init(nullptr, 0, 1, 0, 0), 1);
    input.SetAcquire(1);
    ASSERT_EQ(input.ApplyAcquire(), 1);
    input.SetBounds(800, 600, 1);
    input.FlushInput();
  }
  void TearDown() override { input.Shutdown(); }
  // Lets the confirmation timers that are due run, as the main loop would.
  void RunDueTimers(int64_t afterMs) {
    run.AdvanceMs(afterMs);
    plat::Msg m;
    while (plat::PeekMessage(&m, true)) plat::DispatchMessage(m);
  }
  fixtures::HeadlessRun run;
  CQelInput input;
};

TEST_F(MouseLayerTest, MotionIsScaledPerAxisByTheSpeedWithRemaindersCarried) {
  struct Case {
    int speed;
    std::vector<int> deltas;     // x items, each read on its own
    std::vector<int> positions;  // x after each read, starting at 400
  };
  const Case cases[] = {
      {0, {1, 1, 1}, {400, 400, 401}},      {0, {-4, -2}, {399, 398}}, {2, {3, 1}, {401, 402}},
      {4, {5, -7}, {405, 398}},             {5, {3, -3}, {403, 400}},  {7, {1, 1}, {402, 404}},
      {10, {3, 1, -1}, {408, 411, 408}},    {10, {200}, {799}},        {0, {-2000}, {0}},
  };
  for (const Case& c : cases) {
    input.SetMouseSpeed(c.speed);
    input.SetMousePosition(400, 300);
    input.ReadMouse();  // the read after a placement only discards
    for (size_t i = 0; i < c.deltas.size(); ++i) {
      plat::SystemMouse().Push(c.deltas[i], 0);
      input.ReadMouse();
      int32_t pos[2];
      input.GetMousePosition(pos);
      EXPECT_EQ(pos[0], c.positions[i]) << "speed " << c.speed << " step " << i;
      EXPECT_EQ(pos[1], 300);
    }
  }
}

TEST_F(MouseLayerTest, EachAxisKeepsItsOwnRemainder) {
  input.SetMouseSpeed(0);
  input.SetMousePosition(100, 100);
  input.ReadMouse();
  // Each item leaves 2 behind on its own axis; the y item does not consume
  // the x remainder, and the two are never summed.
  plat::SystemMouse().Push(2, 2);
  input.ReadMouse();
  int32_t pos[2];
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[0], 100);
  EXPECT_EQ(pos[1], 100);
  plat::SystemMouse().Push(1, 0);
  input.ReadMouse();
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[0], 101);
  EXPECT_EQ(pos[1], 100);
  plat::SystemMouse().Push(0, 1);
  input.ReadMouse();
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[1], 101);
}

TEST_F(MouseLayerTest, PlacementDiscardsBufferedMotionAndSpeedRoundTrips) {
  input.SetMouseSpeed(5);
  plat::SystemMouse().Push(50, 50);
  input.SetMousePosition(10, 20);
  input.ReadMouse();
  plat::SystemMouse().Push(1, 0);
  input.ReadMouse();
  int32_t pos[2];
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[0], 11);
  EXPECT_EQ(pos[1], 20);
  for (int s = 0; s <= 10; ++s) {
    input.SetMouseSpeed(s);
    EXPECT_EQ(input.GetMouseSpeed(), s);
  }
  input.SetMouseSpeed(-3);
  EXPECT_EQ(input.GetMouseSpeed(), 0);
  input.SetMouseSpeed(42);
  EXPECT_EQ(input.GetMouseSpeed(), 10);
}

TEST_F(MouseLayerTest, ButtonWordOverPressesReleasesDoubleClicksAndTimers) {
  enum Act { LDown, LUp, LDbl, RDown, RUp, RDbl, Timers, Take };
  struct Step {
    Act act;
    uint32_t expectTaken;  // for Take: the word returned
  };
  const Step steps[] = {
      {LUp, 0},  {Take, 0},                                               // an up without a down
      {LDown, 0}, {Take, MOUSE_LEFT_DOWN}, {Take, MOUSE_LEFT_DOWN},          // down stays
      {LUp, 0},  {Take, MOUSE_LEFT_CLICK | MOUSE_LEFT_RELEASED}, {Take, 0},  // one frame only
      {Timers, 0}, {Take, MOUSE_LEFT_CONFIRMED},
      // A double click: down, up (click), confirmed, then the double bit;
      // its up is ignored because the double click never set down.
      {LDown, 0}, {LUp, 0}, {Timers, 0}, {LDbl, 0}, {LUp, 0},
      {Take, MOUSE_LEFT_DOUBLE | MOUSE_LEFT_RELEASED},
      // A double click arriving before the timer: the confirmation is lost.
      {LDown, 0}, {LUp, 0}, {LDbl, 0}, {Timers, 0}, {Take, MOUSE_LEFT_DOUBLE | MOUSE_LEFT_RELEASED},
      // Right button in its own byte, alongside a held left button.
      {LDown, 0}, {RDown, 0}, {RUp, 0}, {Timers, 0},
      {Take, MOUSE_LEFT_DOWN | MOUSE_RIGHT_CLICK | MOUSE_RIGHT_CONFIRMED | MOUSE_RIGHT_RELEASED},
      {RDbl, 0}, {Take, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOUBLE}, {LUp, 0}, {Timers, 0},
      {Take, MOUSE_LEFT_CLICK | MOUSE_LEFT_CONFIRMED | MOUSE_LEFT_RELEASED},
  };
  int i = 0;
  for (const Step& s : steps) {
    switch (s.act) {
      case LDown: input.OnLeftDown(); break;
      case LUp: input.OnLeftUp(); break;
      case LDbl: input.OnLeftDoubleClick(); break;
      case RDown: input.OnRightDown(); break;
      case RUp: input.OnRightUp(); break;
      case RDbl: input.OnRightDoubleClick(); break;
      case Timers: RunDueTimers(1); break;
      case Take: EXPECT_EQ(input.GetButtonState(), s.expectTaken) << "step " << i; break;
    }
    ++i;
  }
}

TEST_F(MouseLayerTest, FlushCancelsAConfirmationThatIsAlreadyDueAndQueuedMouseMessages) {
  plat::RegisterWindowClass("M", [](plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    return plat::DefWindowProc(w, m, wp, lp);
  }, 0);
  plat::WindowId w = plat::CreateWindow("M", "m", plat::kStylePopup, 0, 0, 10, 10, 0);
  input.OnLeftDown();
  input.OnLeftUp();
  run.AdvanceMs(5);  // the 1 ms timer is due but has not run
  plat::PostMessage(w, plat::kMsgLButtonDown, 0, 0);
  plat::PostMessage(w, plat::kMsgKeyDown, 'A', 0);
  plat::SystemMouse().Push(9, 9);
  input.FlushInput();
  EXPECT_EQ(input.GetButtonState(), 0u);
  plat::Msg m;
  ASSERT_TRUE(plat::PeekMessage(&m, true));
  EXPECT_EQ(m.message, plat::kMsgKeyDown);
  EXPECT_FALSE(plat::PeekMessage(&m, true));  // no timer left to confirm the click
  EXPECT_EQ(input.GetButtonState(), 0u);
  EXPECT_EQ(plat::SystemMouse().Pending(), 0);
}

TEST_F(MouseLayerTest, AnUnacquiredDeviceStopsTheReadAndIsAppliedAgain) {
  input.SetMousePosition(50, 50);
  input.ReadMouse();
  plat::SystemMouse().SetAcquired(false);  // lost behind the layer's back
  EXPECT_EQ(input.ReadMouse(), 1);
  EXPECT_TRUE(plat::SystemMouse().Acquired());
  plat::SystemMouse().Push(1, 0);
  input.ReadMouse();
  int32_t pos[2];
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[0], 51);
}

}  // namespace
