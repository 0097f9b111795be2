// The game frame with its shared objects up (cursor thread running): window
// and full-screen switching, and the busy cursor.
#include <gtest/gtest.h>

#include "adventure/AllBuilders.h"
#include "adventure/CButton.h"
#include "adventure/CHarfellFrame.h"
#include "engine/CBitmap.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CMessageBox.h"
#include "engine/CQelDraw.h"
#include "engine/CResourceManager.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

// The members are built per test and destroyed in reverse order: the frame goes first, while the
// game folder and the headless run it was started on still exist.
class FrameWithObjects : public ::testing::Test {
 protected:
  // A failed ASSERT here returns at once, and gtest then skips the test body but still calls
  // TearDown. The steps build on each other: builders and data first, then the window and devices,
  // then the shared objects.
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    RegisterAllBuilders();
    ASSERT_EQ(frame.LocateData(), 1);
    ASSERT_EQ(frame.Create(nullptr, 0, 1, CHarfellFrame::kClassName), 1);
    ASSERT_EQ(frame.CreateGameObjects(), 1);
  }
  void TearDown() override {
    EXPECT_EQ(frame.DestroyGameObjects(), 1);
    EXPECT_EQ(frame.ShutdownDevices(), 1);
  }

  // Every shared bitmap is registered, and a font, the cursor and a box with
  // its buttons draw on the back buffer in the display's own colours.
  void ExpectDrawable() {
    // The display is asked for on every call, so a check after a mode switch looks at whatever
    // display the frame has by then.
    CQelDraw* d = frame.Display();
    for (CSprite* s : std::initializer_list<CSprite*>{frame.fonts[0], frame.fonts[1], frame.fonts[2], frame.fonts[3],
                                                      frame.cursor, frame.messageBoxes[0], frame.messageBoxes[4],
                                                      frame.messageBoxes[0]->GetFirstButton(),
                                                      frame.messageBoxes[4]->GetSecondButton()}) {
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_NE(s->bitmap, nullptr);
      EXPECT_NE(d->FindEntry(s->bitmap->id), nullptr) << "bitmap 0x" << std::hex << s->bitmap->id;
    }
    for (CFont* f : frame.fonts) EXPECT_EQ(f->GetPixelFormat(), d->GetPixelFormat());
    EXPECT_EQ(frame.cursor->GetPixelFormat(), d->GetPixelFormat());

    plat::Surface16* back = d->BackBuffer();
    ASSERT_NE(back, nullptr);
    // The buffer is cleared to 0 so that the yellow pixels counted below can come only from the
    // text drawn here.
    back->Fill(nullptr, 0);
    CFont* font = frame.fonts[1];
    font->SetVisible(1, 1);
    font->SetPosition(100, 100);
    font->SetText("MMMM");
    font->Draw(d);
    // MakeColor gives yellow in the display's own pixel layout, so the exact comparison with the
    // buffer holds whichever 16-bit format is in use.
    const uint16_t yellow = d->MakeColor(255, 255, 0);
    int inked = 0;
    for (int32_t y = 100; y < 100 + font->GetTextHeight(); ++y)
      for (int32_t x = 100; x < 100 + font->GetWidth(); ++x) inked += back->At(x, y) == yellow;
    EXPECT_GT(inked, 20) << "the glyphs are drawn in the font's yellow";
  }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CHarfellFrame frame;
};

TEST_F(FrameWithObjects, TheSharedObjectsAreWiredAsTheBoxesNeedThem) {
  // Box 0 is the exception of the five: it has both buttons but no text font, while boxes 1 to 4
  // share font 0.
  for (int i = 0; i < 5; ++i) {
    CMessageBox* box = frame.messageBoxes[i];
    ASSERT_NE(box->GetFirstButton(), nullptr);
    ASSERT_NE(box->GetSecondButton(), nullptr);
    EXPECT_EQ(box->GetFirstButton()->order, 0xFFFF);
    EXPECT_EQ(box->GetSecondButton()->order, 0xFFFF);
    EXPECT_EQ(box->GetTextFont(), i == 0 ? nullptr : frame.fonts[0]);
  }
  // Different pointers show that these two boxes don't share one button object, which could hold
  // only one position at a time.
  EXPECT_NE(frame.messageBoxes[1]->GetFirstButton(), frame.messageBoxes[2]->GetFirstButton());
  EXPECT_EQ(frame.fonts[0]->visible, 0);
  EXPECT_TRUE(frame.cursor->ThreadRunning());
  EXPECT_EQ(frame.cursor->outline, 1);
  EXPECT_EQ(frame.cursor->outlineColor, frame.Display()->MakeColor(255, 0, 0));
}

TEST_F(FrameWithObjects, SwitchingBetweenWindowAndFullScreenKeepsTheSharedObjectsDrawable) {
  ExpectDrawable();
  ASSERT_EQ(frame.fullscreen, 1);
  // The frame starts in full screen, so both directions are covered, with a full drawing check
  // after each switch.
  frame.SetFullscreen(false);
  EXPECT_EQ(frame.fullscreen, 0);
  ExpectDrawable();
  frame.SetFullscreen(true);
  EXPECT_EQ(frame.fullscreen, 1);
  ExpectDrawable();
  EXPECT_EQ(frame.clipper->viewWidth, 800);
  EXPECT_EQ(frame.clipper->viewHeight, 600);
}

TEST_F(FrameWithObjects, LeavingBusyModeRestoresTheNormalPointerWhateverTheSceneHadSet) {
  CCursor* c = frame.cursor;
  // Kind 5 is set first so that going back to the scene's own pointer can be told apart from going
  // back to CURSOR_NORMAL, which is what the test expects.
  c->SetKind(5);
  frame.SetBusyCursor(1, 1);
  EXPECT_EQ(c->GetKind(), CURSOR_WAIT);
  EXPECT_EQ(c->hotspotX, 13);
  EXPECT_EQ(c->hotspotY, 16);
  EXPECT_EQ(c->GetPlayState(), ANIM_PLAYING);
  EXPECT_EQ(c->IsBusy(), 1);
  run.AdvanceMs(200);  // the thread animates on its own meanwhile

  // The state is read straight after this call with no wait in between, so the call may return
  // only once the cursor thread has left busy mode.
  frame.SetBusyCursor(0, 0);
  EXPECT_EQ(c->IsBusy(), 0) << "the thread acknowledged the end of busy mode";
  EXPECT_EQ(c->GetKind(), CURSOR_NORMAL);
  // The animation may have reached another frame during the 200 milliseconds, so the frame has to
  // be reset as well as the kind.
  EXPECT_EQ(c->frame, 1u);
  EXPECT_EQ(c->hotspotX, 0);
  EXPECT_EQ(c->hotspotY, 0);
  EXPECT_EQ(c->GetPlayState(), ANIM_STOPPED);
}

}  // namespace
