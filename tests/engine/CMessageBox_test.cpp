/*
 * Plays a message box through opening, waiting and closing on a virtual clock, so animation time
 * passes only when a test advances it. The fixture wires one box to two buttons, a font and a
 * cursor. Show starts an animation, repeated Draw and Update calls carry it on, and the buttons
 * appear once the box is waiting. A click reaches the owner through TakeResult after a further
 * frame.
 */
#include <gtest/gtest.h>

#include "adventure/CButton.h"
#include "adventure/GameEventCode.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CMessageBox.h"
#include "engine/CQelDraw.h"
#include "platform/Clock.h"
#include "tests/fixtures/InterfaceSheets.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// A 200 x 100 box of three frames (10 frames a second), two 40 x 20 buttons
// and a glyph font, on the virtual clock.
struct MessageBoxFixture : ::testing::Test {
  // SetPosition comes last, when the parts are attached, and places them too: the first button
  // lands at x 100 + 55 = 155, the second at y 100 + 12 = 112.
  MessageBoxFixture()
      : boxSheet(fixtures::MakeFrameSheet(600, 100, fixtures::StripRows(3, 200, 100), fixtures::StripFrames(3, 200, 100))),
        buttonSheet(fixtures::MakeFrameSheet(120, 20, fixtures::StripRows(3, 40, 20), fixtures::StripFrames(3, 40, 20))),
        glyphs(fixtures::MakeGlyphSheet(10, [](uint8_t) { return 8; })) {
    plat::SetClock(&clock);
    box.SetFrameSheet(boxSheet.frames.get());
    box.SetBitmap(boxSheet.bitmap.get());
    for (CButton* b : {&first, &second}) {
      b->SetFrameSheet(buttonSheet.frames.get());
      b->SetBitmap(buttonSheet.bitmap.get());
    }
    font.SetFrameSheet(glyphs.frames.get());
    font.SetBitmap(glyphs.bitmap.get());
    box.SetFirstButton(&first, 55, 12);
    box.SetSecondButton(&second, 145, 12);
    box.SetTextFont(&font);
    box.SetCursor(&cursor);
    box.SetPosition(100, 100);
  }
  // The body runs before the members are destroyed, so the global clock is reset while the virtual
  // one still exists.
  ~MessageBoxFixture() override { plat::SetClock(nullptr); }

  // One frame of the owner: a little more than one animation period passes,
  // then the box is drawn and updated.
  void Frame() {
    clock.AdvanceBy(110 * plat::kNsPerMs);
    box.Draw(nullptr);
    box.Update();
  }
  // Returns how many frames it took, counting the one that reached the state, or -1 after 20, so a
  // box that is stuck fails the test instead of hanging it. At least one frame runs even if the
  // state already holds.
  int FramesUntil(int32_t state) {
    for (int n = 1; n <= 20; ++n) {
      Frame();
      if (box.GetState() == state) return n;
    }
    return -1;
  }
  // Hover, press and click at a point 5 pixels inside the button, which is 40 x 20. The tests run
  // a Frame afterwards before they read the result.
  void Click(CButton& b) {
    const int32_t bx = b.x + 5, by = b.y + 5;
    b.OnInput(EVENT_OVER_OBJECT, bx, by);
    b.OnInput(EVENT_LEFT_DOWN_OBJECT, bx, by);
    b.OnInput(EVENT_LEFT_CLICK_OBJECT, bx, by);
  }

  plat::VirtualClock clock;
  fixtures::Sheet boxSheet, buttonSheet, glyphs;
  CMessageBox box;
  CButton first, second;
  CFont font;
  CCursor cursor;
};

TEST_F(MessageBoxFixture, OpensWaitsForAButtonAndCloses) {
  EXPECT_EQ(box.visible, 0);
  EXPECT_EQ(box.order, 0xFFFE);
  EXPECT_EQ(first.x, 155);
  EXPECT_EQ(second.y, 112);
  EXPECT_EQ(first.visible, 0);
  EXPECT_EQ(first.hoverFrame, 2);
  EXPECT_EQ(first.disabledFrame, 1);

  box.SetText("Leave the game?");
  box.Show(1);
  EXPECT_EQ(box.GetState(), MSGBOX_OPENING);
  EXPECT_EQ(box.visible, 1);
  EXPECT_EQ(box.frame, 1u);
  EXPECT_EQ(first.visible, 0);
  // Frames 2 and 3 play, then the opening is over.
  EXPECT_EQ(FramesUntil(MSGBOX_WAITING), 3);
  EXPECT_EQ(box.frame, 3u);
  EXPECT_EQ(first.visible, 1);
  EXPECT_EQ(second.visible, 1);
  EXPECT_EQ(font.visible, 1);

  // Waiting: the cursor shows whether a button is under it.
  Frame();
  EXPECT_EQ(cursor.GetKind(), CURSOR_NORMAL);
  second.OnInput(EVENT_OVER_OBJECT, second.x + 5, second.y + 5);
  Frame();
  EXPECT_EQ(cursor.GetKind(), CURSOR_ACTIVE);
  EXPECT_EQ(box.TakeResult(0), 0);
  Click(second);
  Frame();
  EXPECT_EQ(box.GetState(), MSGBOX_WAITING);  // the owner closes it
  EXPECT_EQ(box.TakeResult(1), 2);
  EXPECT_EQ(box.TakeResult(1), 0);
  Click(first);
  Frame();
  EXPECT_EQ(box.TakeResult(1), 1);

  // The buttons and text go at once, while the box first plays its frames back from 3 to 1 and is
  // hidden after that.
  box.Show(0);
  EXPECT_EQ(box.GetState(), MSGBOX_CLOSING);
  EXPECT_EQ(first.visible, 0);
  EXPECT_EQ(font.visible, 0);
  EXPECT_EQ(box.frame, 3u);
  EXPECT_EQ(FramesUntil(MSGBOX_HIDDEN), 3);
  EXPECT_EQ(box.frame, 1u);
  EXPECT_EQ(box.visible, 0);
}

TEST_F(MessageBoxFixture, ClosingDuringTheOpeningHidesTheButtonsAndPlaysBackFromTheLastFrame) {
  box.Show(1);
  Frame();
  ASSERT_EQ(box.frame, 2u);
  box.Show(0);
  EXPECT_EQ(first.visible, 0);
  EXPECT_EQ(second.visible, 0);
  // The box had only reached frame 2, yet closing starts at 3 and takes the same three frames as
  // after a full opening.
  EXPECT_EQ(box.frame, 3u);
  EXPECT_EQ(FramesUntil(MSGBOX_HIDDEN), 3);
  // The buttons never showed.
  EXPECT_EQ(first.visible, 0);
}

TEST_F(MessageBoxFixture, DisabledButtonsLatchNothing) {
  box.Show(1);
  ASSERT_GT(FramesUntil(MSGBOX_WAITING), 0);
  box.SetButtonsEnabled(0);
  Click(first);
  Click(second);
  Frame();
  EXPECT_EQ(box.TakeResult(1), 0);
  box.SetButtonsEnabled(1);
  Click(first);
  Frame();
  EXPECT_EQ(box.TakeResult(1), 1);
}

TEST_F(MessageBoxFixture, TextWrapsInsideTheBoxWithItsBottomEdgeAtTheOffset) {
  // A line may hold 10 characters, the tenth included: "one two three" would make 13, while "three
  // four" is exactly 10. With glyphs 8 pixels wide the longer line gives the width 80.
  box.SetLineLength(10);
  box.SetTextOffset(80);
  box.SetText("one two three four");  // "one two", "three four"
  box.Show(1);
  ASSERT_EQ(font.GetLineCount(), 2);
  EXPECT_EQ(font.GetWidth(), 80);
  EXPECT_EQ(font.x, 100 + (200 - 80) / 2);
  EXPECT_EQ(font.y + font.GetTextHeight(), 100 + 80);
  // Moving the box moves its parts.
  box.SetPosition(300, 200);
  EXPECT_EQ(font.x, 300 + 60);
  EXPECT_EQ(font.y + font.GetTextHeight(), 280);
  EXPECT_EQ(first.x, 355);
  EXPECT_EQ(second.x, 445);
}

TEST(MessageBox, ABoxWithoutFontOrButtonsStillOpensAndCloses) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  fixtures::Sheet sheet = fixtures::MakeFrameSheet(20, 10, fixtures::StripRows(2, 10, 10), fixtures::StripFrames(2, 10, 10));
  CMessageBox box;
  box.SetFrameSheet(sheet.frames.get());
  box.SetBitmap(sheet.bitmap.get());
  box.SetText("no font");
  box.SetLineLength(5);
  box.SetTextOffset(3);
  box.SetButtonsEnabled(0);
  box.SetPosition(5, 5);
  box.Show(1);
  // The loop is bounded, so a box that does not reach the state leaves it after 5 frames and fails
  // the check below.
  for (int i = 0; i < 5 && box.GetState() != MSGBOX_WAITING; ++i) {
    clock.AdvanceBy(110 * plat::kNsPerMs);
    box.Draw(nullptr);
    box.Update();
  }
  EXPECT_EQ(box.GetState(), MSGBOX_WAITING);
  box.Show(0);
  for (int i = 0; i < 5 && box.GetState() != MSGBOX_HIDDEN; ++i) {
    clock.AdvanceBy(110 * plat::kNsPerMs);
    box.Draw(nullptr);
    box.Update();
  }
  EXPECT_EQ(box.GetState(), MSGBOX_HIDDEN);
  plat::SetClock(nullptr);
}

}  // namespace

namespace {

TEST_F(MessageBoxFixture, TheShadowLiesTenPixelsDownRightUnderAnOpaqueBox) {
  CQelDraw display;
  display.Init(0);
  display.SetMode(800, 600, 16, true);
  display.RegisterBitmap(boxSheet.bitmap.get(), 0);
  display.SetTranslucencySwitch(1);
  const uint16_t background = display.MakeColor(0, 0, 255);
  display.FillScreen(background, 0);
  box.SetShadow(1);
  box.SetTranslucent(1);
  box.SetVisible(1, 0);
  box.SetState(MSGBOX_WAITING);
  box.Draw(&display);
  auto at = [&](int x, int y) { return display.BackBuffer()->At(x, y); };
  // The box covers x 100 to 299 and y 100 to 199, its shadow the same area moved by 10. So (305,
  // 205) is in the shadow alone, x 105 lies before the shadow's left edge at 110 and y 105 above
  // its top edge.
  EXPECT_EQ(at(150, 150), boxSheet.table->table565[3]);  // the last frame, opaque
  EXPECT_EQ(at(305, 205), 0);                            // shadow only
  EXPECT_EQ(at(105, 205), background);                   // left of the shadow
  EXPECT_EQ(at(305, 105), background);                   // above it
  EXPECT_EQ(box.x, 100);
  EXPECT_EQ(first.x, 155);
  EXPECT_EQ(box.translucent, 1);
  EXPECT_EQ(box.silhouette, 0);
  // Hidden: nothing at all.
  display.FillScreen(background, 0);
  box.SetState(MSGBOX_HIDDEN);
  box.Draw(&display);
  EXPECT_EQ(at(150, 150), background);
}

}  // namespace
