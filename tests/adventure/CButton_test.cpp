#include <gtest/gtest.h>

#include <vector>

#include "adventure/CBackControl.h"
#include "adventure/CButton.h"
#include "adventure/CMapControl.h"
#include "adventure/COptionsControl.h"
#include "adventure/GameEventCode.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// Four opaque 20 x 10 frames: normal, hover, pressed, disabled.
struct ButtonFixture : ::testing::Test {
  ButtonFixture() : sheet(fixtures::MakeFrameSheet(80, 10, fixtures::StripRows(4, 20, 10), fixtures::StripFrames(4, 20, 10))) {
    button.SetFrameSheet(sheet.frames.get());
    button.SetBitmap(sheet.bitmap.get());
    button.SetPosition(100, 100);
  }
  fixtures::Sheet sheet;
  CButton button;
};

constexpr int kIn = 1, kOut = 0;

struct Step {
  int32_t code;
  int inside;
  int32_t state;  // after the input
  int32_t latch;  // taken after the input
  uint32_t frame; // after the update
};

void RunSteps(CButton& button, const std::vector<Step>& steps, const char* name) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.inside)
      button.OnInput(s.code, 105, 105);
    else
      button.OnInput(s.code, 10, 10);
    EXPECT_EQ(button.GetState(), s.state) << name << " step " << i;
    EXPECT_EQ(button.TakeEvent(), s.latch) << name << " step " << i;
    button.Update();
    EXPECT_EQ(button.frame, s.frame) << name << " step " << i;
  }
}

TEST_F(ButtonFixture, ClickFromHoverThroughPressLatchesOnceAndLeavingLatchesLeft) {
  RunSteps(button,
      {
          {EVENT_OVER_OBJECT, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_ENTERED, 2},
          {EVENT_OVER_WALKABLE, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_NONE, 2},
          {EVENT_LEFT_DOWN_OBJECT, kIn, BUTTON_STATE_PRESSED, BUTTON_EVENT_NONE, 3},
          {EVENT_LEFT_DOWN_OBJECT, kIn, BUTTON_STATE_PRESSED, BUTTON_EVENT_NONE, 3},
          {EVENT_LEFT_CLICK_OBJECT, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_CLICKED, 2},
          {EVENT_LEFT_CONFIRMED_OBJECT, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_NONE, 2},
          // A double click from hover (not pressed) latches nothing.
          {EVENT_LEFT_DOUBLE_OBJECT, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_NONE, 2},
          // Right-button codes do nothing inside.
          {EVENT_RIGHT_CLICK_OBJECT, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_NONE, 2},
          {EVENT_OVER_FLOOR, kOut, BUTTON_STATE_NORMAL, BUTTON_EVENT_LEFT, 1},
          {EVENT_OVER_FLOOR, kOut, BUTTON_STATE_NORMAL, BUTTON_EVENT_NONE, 1},
      },
      "click");
}

TEST_F(ButtonFixture, PressMoveOutAndReleaseLatchesNothing) {
  RunSteps(button,
      {
          {EVENT_OVER_WALKABLE, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_ENTERED, 2},
          {EVENT_LEFT_DOWN_WALKABLE, kIn, BUTTON_STATE_PRESSED, BUTTON_EVENT_NONE, 3},
          // Leaving while pressed: back to normal without the "left" latch.
          {EVENT_LEFT_DOWN_FLOOR, kOut, BUTTON_STATE_NORMAL, BUTTON_EVENT_NONE, 1},
          {EVENT_LEFT_CLICK_FLOOR, kOut, BUTTON_STATE_NORMAL, BUTTON_EVENT_NONE, 1},
          // Coming back with the button up is a plain enter.
          {EVENT_OVER_WALKABLE, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_ENTERED, 2},
          // A release inside without a press first is no click either.
          {EVENT_LEFT_CLICK_WALKABLE, kIn, BUTTON_STATE_HOVER, BUTTON_EVENT_NONE, 2},
      },
      "press-out");
}

TEST_F(ButtonFixture, ToggleFlipsOnClicksOnlyAndIgnoresHoverAndLeaving) {
  button.SetToggle(1);
  RunSteps(button,
      {
          {EVENT_OVER_OBJECT, kIn, BUTTON_STATE_NORMAL, BUTTON_EVENT_NONE, 1},
          {EVENT_LEFT_DOWN_OBJECT, kIn, BUTTON_STATE_NORMAL, BUTTON_EVENT_NONE, 1},
          {EVENT_LEFT_CLICK_OBJECT, kIn, BUTTON_STATE_PRESSED, BUTTON_EVENT_CLICKED, 3},
          {EVENT_OVER_FLOOR, kOut, BUTTON_STATE_PRESSED, BUTTON_EVENT_NONE, 3},
          {EVENT_LEFT_DOUBLE_OBJECT, kIn, BUTTON_STATE_NORMAL, BUTTON_EVENT_CLICKED, 1},
      },
      "toggle");
}

TEST_F(ButtonFixture, DisabledStateAndDisabledInputChangeNothing) {
  button.SetState(BUTTON_STATE_DISABLED);
  RunSteps(button,
      {
          {EVENT_OVER_OBJECT, kIn, BUTTON_STATE_DISABLED, BUTTON_EVENT_NONE, 4},
          {EVENT_LEFT_DOWN_OBJECT, kIn, BUTTON_STATE_DISABLED, BUTTON_EVENT_NONE, 4},
          {EVENT_LEFT_CLICK_OBJECT, kIn, BUTTON_STATE_DISABLED, BUTTON_EVENT_NONE, 4},
          {EVENT_OVER_FLOOR, kOut, BUTTON_STATE_DISABLED, BUTTON_EVENT_NONE, 4},
      },
      "disabled");

  // Input off: no state change, and the frame stays what it last was even
  // when the state is set from outside.
  button.SetState(BUTTON_STATE_HOVER);
  button.Update();
  ASSERT_EQ(button.frame, 2u);
  button.EnableInput(0);
  button.OnInput(EVENT_LEFT_DOWN_OBJECT, 105, 105);
  EXPECT_EQ(button.GetState(), BUTTON_STATE_HOVER);
  button.SetState(BUTTON_STATE_NORMAL);
  button.Update();
  EXPECT_EQ(button.frame, 2u);
}

TEST_F(ButtonFixture, ChangedFlagMarksRealChangesOnly) {
  button.changed = 0;
  button.SetFrames(1, 2, 3, 4);  // the defaults, in setter order normal, hover, pressed, disabled
  button.SetState(BUTTON_STATE_NORMAL);
  EXPECT_EQ(button.changed, 0);
  button.SetFrames(1, 1, 2, 1);
  EXPECT_EQ(button.changed, 1);
  EXPECT_EQ(button.hoverFrame, 1);
  EXPECT_EQ(button.pressedFrame, 2);
  button.changed = 0;
  button.SetState(BUTTON_STATE_PRESSED);
  EXPECT_EQ(button.changed, 1);
}

TEST(HudButtons, ReportThePointerOverThemOncePerReadWithClear) {
  fixtures::Sheet sheet = fixtures::MakeFrameSheet(40, 20, fixtures::StripRows(1, 40, 20), fixtures::StripFrames(1, 40, 20));
  COptionsControl options;
  CBackControl back;
  CMapControl map;
  CHudButton* buttons[] = {&options, &back, &map};
  const uint32_t kinds[] = {KIND_OPTIONS_CONTROL, KIND_BACK_CONTROL, KIND_MAP_CONTROL};
  for (int i = 0; i < 3; ++i) {
    CHudButton& b = *buttons[i];
    EXPECT_EQ(b.kind, kinds[i]);
    EXPECT_EQ(b.visible, 1);
    EXPECT_EQ(b.world, 0);
    b.SetFrameSheet(sheet.frames.get());
    b.SetBitmap(sheet.bitmap.get());
    b.SetPosition(700, 10);
    // Two frames over the button: each read with clear says 1.
    for (int frame = 0; frame < 2; ++frame) {
      b.OnInput(EVENT_OVER_WALKABLE, 710, 15);
      EXPECT_EQ(b.TakeOver(1), 1);
      EXPECT_EQ(b.TakeOver(1), 0);
    }
    // A read without clear keeps it for the next read.
    b.OnInput(EVENT_LEFT_CLICK_WALKABLE, 710, 15);
    EXPECT_EQ(b.TakeOver(0), 1);
    EXPECT_EQ(b.TakeOver(1), 1);
    b.OnInput(EVENT_OVER_WALKABLE, 10, 15);
    EXPECT_EQ(b.TakeOver(1), 0);
    // Hidden: the flag is left alone.
    b.OnInput(EVENT_OVER_WALKABLE, 710, 15);
    b.SetVisible(0, 0);
    b.OnInput(EVENT_OVER_WALKABLE, 10, 15);
    EXPECT_EQ(b.TakeOver(1), 1);
  }
}

}  // namespace
