#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "engine/CCursor.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/fixtures/InterfaceSheets.h"

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

// A hung handshake ends the run instead of hanging it.
template <class F>
void WithinLimit(F&& f) {
  auto fut = std::async(std::launch::async, std::forward<F>(f));
  if (fut.wait_for(5s) == std::future_status::ready) return;
  std::fprintf(stderr, "cursor handshake hung\n");
  std::abort();
}

// The frame's cursor on a headless 5-6-5 display: 19 frames of 16 x 16, frame
// k filled with palette index k, so the frame on screen tells the kind.
struct CursorFixture : ::testing::Test {
  CursorFixture()
      : sheet(fixtures::MakeCursorSheet(16)),
        itemSheet(fixtures::MakeFrameSheet(20, 10, fixtures::StripRows(1, 20, 10), fixtures::StripFrames(1, 20, 10),
                                           0x40F001)) {
    plat::SetClock(&clock);
    plat::SetBackend(&backend);
    display.Init(0);
    display.SetMode(800, 600, 16, true);
    display.RegisterBitmap(sheet.bitmap.get(), 0);
    display.RegisterBitmap(itemSheet.bitmap.get(), 0);
    cursor.SetFrameSheet(sheet.frames.get());
    cursor.SetBitmap(sheet.bitmap.get());
    item.SetFrameSheet(itemSheet.frames.get());
    item.SetBitmap(itemSheet.bitmap.get());
  }
  ~CursorFixture() override {
    cursor.Shutdown();
    plat::SetBackend(nullptr);
    plat::SetClock(nullptr);
  }
  uint16_t Colour(uint8_t index) const { return sheet.table->table565[index]; }
  uint16_t Back(int x, int y) { return display.BackBuffer()->At(x, y); }
  uint16_t Front(int x, int y) { return display.FrontImage()->At(x, y); }
  // The busy loop has drawn and waits for its next 40 ms.
  bool BusyWaitsUntil(int64_t ms) {
    return WaitFor([&] { return clock.NextWaiterDeadline() == ms * plat::kNsPerMs; });
  }

  plat::VirtualClock clock;
  plat::HeadlessBackend backend;
  fixtures::Sheet sheet, itemSheet;
  CQelDraw display;
  CQelInput input;
  CCursor cursor;
  CSprite item;
};

TEST_F(CursorFixture, OrdinaryDrawIsDoneByTheThreadBeforeDrawReturns) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  ASSERT_TRUE(cursor.ThreadRunning());
  cursor.SetKind(CURSOR_ACTIVE);
  cursor.SetPosition(100, 100);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(Back(100, 100), Colour(2));
  EXPECT_EQ(Back(115, 115), Colour(2));
  EXPECT_NE(Back(116, 100), Colour(2));

  // Another kind shows its own frame; the hotspot of the other kinds is (13, 13).
  cursor.SetKind(5);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(Back(100 - 13, 100 - 13), Colour(5));
  // Only 1, 2 and 11 while not all kinds are allowed.
  cursor.SetAllKindsAllowed(0);
  EXPECT_EQ(cursor.SetKind(5), 0);
  EXPECT_EQ(cursor.SetKind(CURSOR_ACTIVE), 1);
  EXPECT_EQ(cursor.GetKind(), CURSOR_ACTIVE);
}

TEST_F(CursorFixture, AnInvisibleCursorDrawsNothing) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  cursor.SetKind(CURSOR_NORMAL);
  cursor.SetPosition(50, 50);
  cursor.SetVisible(0, 0);
  const size_t dirty = display.DirtyList(display.CurrentList()).size();
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(display.DirtyList(display.CurrentList()).size(), dirty);
  EXPECT_NE(Back(50, 50), Colour(1));
}

TEST_F(CursorFixture, CarriedItemIsDrawnCentredWithTheOutlineOnlyForTheActiveKind) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  item.SetVisible(0, 0);
  item.world = 1;
  cursor.SetCarriedItem(&item);
  cursor.SetKind(CURSOR_ACTIVE);
  cursor.SetPosition(400, 300);
  itemSheet.bitmap->silhouetteColor = 0xFFFF;
  WithinLimit([&] { cursor.Draw(&display); });
  // 20 x 10 centred on (400, 300): 390..409 x 295..304; the cursor itself is not drawn.
  const uint16_t itemColour = itemSheet.table->table565[1];
  EXPECT_EQ(Back(390, 295), itemColour);
  EXPECT_EQ(Back(409, 304), itemColour);
  EXPECT_EQ(item.visible, 1);
  EXPECT_EQ(item.world, 0);
  EXPECT_EQ(item.outline, 0);  // cleared again after the draw
  // The outline's silhouette copies lie one pixel around the item.
  EXPECT_EQ(Back(389, 294), 0xFFFF);
  // The normal kind draws the item without an outline.
  display.FillScreen(0, 0);
  cursor.SetKind(CURSOR_NORMAL);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(Back(390, 295), itemColour);
  EXPECT_EQ(Back(389, 294), 0);
}

TEST_F(CursorFixture, BusyCursorAnimatesEvery40MsAndHandsThePointerBack) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  cursor.SetPosition(200, 150);
  // What the frame's busy switch does.
  cursor.SetFill(1);
  cursor.SetKind(CURSOR_WAIT);
  display.FillScreen(display.MakeColor(0, 0, 255), 0);
  const uint64_t before = display.Device().FramesQueued();
  cursor.SetBusy(1);
  cursor.SetBusy(1);

  // The first busy frame comes at once, over a black screen: the system
  // pointer was put where the game's pointer was.
  ASSERT_TRUE(BusyWaitsUntil(40));
  int px = -1, py = -1;
  backend.GetPointerPosition(&px, &py);
  EXPECT_EQ(px, 200);
  EXPECT_EQ(py, 150);
  EXPECT_EQ(Front(200 - 13, 150 - 16), Colour(11));
  EXPECT_EQ(Front(10, 10), 0);
  EXPECT_EQ(display.Device().FramesQueued(), before + 1);
  // Ordinary draws do nothing while busy (the main thread does not draw).
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(display.Device().FramesQueued(), before + 1);

  // The system pointer moves; the next frame follows it 40 ms later.
  backend.SetPointerPosition(300, 250);
  clock.AdvanceBy(39 * plat::kNsPerMs);
  EXPECT_EQ(display.Device().FramesQueued(), before + 1);
  clock.AdvanceBy(1 * plat::kNsPerMs);
  ASSERT_TRUE(BusyWaitsUntil(80));
  EXPECT_EQ(display.Device().FramesQueued(), before + 2);
  EXPECT_EQ(Front(300 - 13, 250 - 16), Colour(11));
  EXPECT_EQ(Front(200 - 13, 150 - 16), 0);  // the old place is black again

  // The wait cursor steps at its animation rate (10 a second).
  for (int64_t t = 120; t <= 240; t += 40) {
    clock.AdvanceTo(t * plat::kNsPerMs);
    ASSERT_TRUE(BusyWaitsUntil(t + 40));
  }
  EXPECT_EQ(display.Device().FramesQueued(), before + 6);
  EXPECT_EQ(Front(300 - 13, 250 - 16), Colour(13));

  // Leaving waits for the thread; the game's pointer is where the system
  // pointer was left. (The frame's busy switch sets the fill flag first,
  // while the thread still runs.)
  backend.SetPointerPosition(320, 260);
  cursor.SetFill(0);
  WithinLimit([&] { cursor.SetBusy(0); });
  EXPECT_EQ(cursor.IsBusy(), 0);
  int32_t pos[2] = {0, 0};
  input.GetMousePosition(pos);
  EXPECT_EQ(pos[0], 320);
  EXPECT_EQ(pos[1], 260);
  EXPECT_EQ(cursor.x, 320);
  EXPECT_EQ(cursor.y, 260);
  EXPECT_EQ(cursor.toSavedFrame, 0);
  // Back to ordinary drawing into the back buffer.
  cursor.SetKind(CURSOR_NORMAL);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(Back(320, 260), Colour(1));
}

TEST_F(CursorFixture, WithoutFillTheBusyFrameKeepsTheLastPicture) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  const uint16_t blue = display.MakeColor(0, 0, 255);
  display.FillScreen(blue, 0);
  cursor.SetKind(CURSOR_WAIT);
  cursor.SetPosition(100, 100);
  cursor.SetBusy(1);
  ASSERT_TRUE(BusyWaitsUntil(40));
  EXPECT_EQ(Front(10, 10), blue);
  EXPECT_EQ(Front(100 - 13, 100 - 16), Colour(11));
  // The back buffer is left alone.
  EXPECT_EQ(Back(100 - 13, 100 - 16), blue);
  WithinLimit([&] { cursor.SetBusy(0); });
}

TEST_F(CursorFixture, StoppingWorksInEveryModeAndDrawingNeverWaitsForAStoppedThread) {
  // Never started: the draw happens on the caller.
  cursor.SetKind(CURSOR_ACTIVE);
  cursor.SetPosition(10, 10);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_EQ(Back(10, 10), Colour(2));
  // Busy, then shut down.
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  cursor.SetBusy(1);
  ASSERT_TRUE(BusyWaitsUntil(40));
  WithinLimit([&] { cursor.Shutdown(); });
  EXPECT_FALSE(cursor.ThreadRunning());
  WithinLimit([&] {
    cursor.SetBusy(0);
    cursor.Draw(&display);
  });
}

// The outline pulses with the game's frames only: busy frames come when the
// scheduler lets the cursor thread run, so stepping the pulse there made
// the frames after a scene switch differ from run to run.
TEST_F(CursorFixture, BusyFramesLeaveTheOutlinesPulseWhereTheGamesFramesPutIt) {
  ASSERT_EQ(cursor.Init(&display, &input, 0), 1);
  cursor.outlineBaseColor = cursor.outlineColor = display.MakeColor(255, 0, 0);
  cursor.outline = 1;
  cursor.pixelFormat = PIXEL_FORMAT_565;
  cursor.StartPulseTimer();
  clock.AdvanceTo(25 * plat::kNsPerMs);
  cursor.SetKind(CURSOR_NORMAL);
  cursor.SetPosition(100, 100);
  WithinLimit([&] { cursor.Draw(&display); });
  const uint32_t stepped = cursor.outlineColor;
  EXPECT_NE(stepped, cursor.outlineBaseColor) << "an ordinary draw steps the pulse";

  cursor.SetKind(CURSOR_WAIT);
  cursor.SetBusy(1);
  ASSERT_TRUE(BusyWaitsUntil(65));
  for (int64_t t = 65; t <= 185; t += 40) {
    clock.AdvanceTo(t * plat::kNsPerMs);
    ASSERT_TRUE(BusyWaitsUntil(t + 40));
  }
  WithinLimit([&] { cursor.SetBusy(0); });
  EXPECT_EQ(cursor.outlineColor, stepped);

  cursor.SetKind(CURSOR_NORMAL);
  WithinLimit([&] { cursor.Draw(&display); });
  EXPECT_NE(cursor.outlineColor, stepped) << "the game's next frame steps it again";
}

}  // namespace
