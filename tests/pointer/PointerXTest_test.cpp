// The game's pointer on a real window: pointer motion injected through XTest
// reaches the game through the backend's relative motion, is scaled by the
// mouse speed, and moves the cursor drawn into the window; the screenshots
// are read back from the X server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/CCursor.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "platform/Env.h"
#include "platform/Window.h"
#include "platform/sdl/SdlBackend.h"
#include "tests/fixtures/SpriteSheets.h"
#include "tests/pointer/XServer.h"

// The window pulls in the X, GL and driver libraries, which keep allocations
// for the life of the process that the leak checker cannot attribute (their
// frames are not instrumented). Leaks of our own code are checked by the
// other test programs, which run the same classes headless.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace {

using namespace std::chrono_literals;

intptr_t TestWindowProc(plat::WindowId w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return plat::DefWindowProc(w, m, wp, lp);
}

// The game's side: a window, the display and mouse layers, and the cursor
// drawn at the game's pointer every frame.
class PointerScene {
 public:
  PointerScene(xtest::XServer& x, plat::SdlBackend& backend) : x_(x), backend_(backend) {}

  void Run() {
    // A plain 800 x 600 window, so picture pixels are screen pixels. (The
    // display layer only leaves full screen when it was in it.)
    backend_.SetFullscreen(false);
    ASSERT_TRUE(plat::RegisterWindowClass("BrokelPointerTest", TestWindowProc, plat::kClassDoubleClicks));
    window_ = plat::CreateWindow("BrokelPointerTest", "BrokelPointerTest", plat::kStylePopup | plat::kStyleVisible, 0,
                                 0, 800, 600, 0);
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(WaitFor([&] { return backend_.WindowOpen(); }, 5s));
    ASSERT_EQ(display_.Init(window_), 1);
    ASSERT_EQ(display_.SetMode(800, 600, 16, false), 1);
    ASSERT_EQ(input_.Init(nullptr, window_, 1, 0, 0), 1);
    input_.SetAcquire(1);
    input_.ApplyAcquire();
    input_.SetBounds(800, 600, 0);

    // A 16 x 16 red cursor (palette index 1) on a black picture.
    fixtures::Sheet sheet = fixtures::MakeFrameSheet(16, 16, fixtures::StripRows(1, 16, 16),
                                                     fixtures::StripFrames(1, 16, 16), 0x10F001,
                                                     display_.GetPixelFormat() == PIXEL_FORMAT_565);
    display_.RegisterBitmap(sheet.bitmap.get(), 0);
    cursor_.SetFrameSheet(sheet.frames.get());
    cursor_.SetBitmap(sheet.bitmap.get());
    cursor_.Init(&display_, &input_, window_);
    cursor_.SetKind(CURSOR_NORMAL);

    // The X pointer into the middle of the (centred) window; its own motion
    // is let through and then forgotten.
    x_.MovePointerTo(512, 384);
    x_.Sync();
    ASSERT_TRUE(Settled()) << "the pointer keeps moving";
    input_.SetMousePosition(400, 300);
    // Where the picture lies on the screen: the cursor (hotspot 0, 0) shows
    // the game's pointer once the frame with it is on the screen.
    std::optional<xtest::ScreenPoint> start = StableCursor();
    ASSERT_TRUE(start.has_value()) << "the cursor is not on the screen";
    const xtest::ScreenPoint origin{start->x - 400, start->y - 300};
    EXPECT_TRUE(x_.PointerHidden()) << "the system pointer shows over the window";

    struct Case {
      int32_t speed;
      int dx, dy;
      int ex, ey;  // expected motion of the game's pointer in picture pixels
    } const cases[] = {
        {5, 30, 20, 30, 20},     // 1:1
        {8, 30, 20, 60, 40},     // (1 + 1) x
        {10, 12, 9, 32, 24},     // (1 + 5/3) x, rounded
        {2, -40, -30, -20, -15}, // divided by 2
    };
    for (const Case& c : cases) {
      input_.SetMouseSpeed(c.speed);
      int32_t before[2];
      input_.GetMousePosition(before);
      x_.MovePointerBy(c.dx, c.dy);
      x_.Sync();
      int32_t now[2] = {before[0], before[1]};
      const bool moved = WaitFor(
          [&] {
            Frames(1);
            input_.GetMousePosition(now);
            return now[0] == before[0] + c.ex && now[1] == before[1] + c.ey;
          },
          5s);
      EXPECT_TRUE(moved) << "speed " << c.speed << ": the game's pointer went from " << before[0] << "," << before[1]
                         << " to " << now[0] << "," << now[1];
      // The drawn cursor follows on the screen by the same amount.
      std::optional<xtest::ScreenPoint> p;
      const bool drawn = WaitFor(
          [&] {
            Frames(1);
            p = x_.FindColour(0xFF0000);
            return p && p->x == origin.x + now[0] && p->y == origin.y + now[1];
          },
          5s);
      EXPECT_TRUE(drawn) << "speed " << c.speed << ": the cursor shows at "
                         << (p ? std::to_string(p->x - origin.x) + "," + std::to_string(p->y - origin.y) : "nowhere")
                         << " in the picture, the game's pointer is at " << now[0] << "," << now[1];
    }

    // The game's pointer never leaves the picture, however far the mouse goes.
    input_.SetMouseSpeed(10);
    for (int i = 0; i < 6; ++i) {
      x_.MovePointerBy(150, 150);
      x_.Sync();
      Frames(3);
    }
    int32_t edge[2];
    input_.GetMousePosition(edge);
    EXPECT_EQ(edge[0], 799);
    EXPECT_EQ(edge[1], 599);

    cursor_.Shutdown();
    display_.UnregisterBitmap(0, 1);
    input_.Shutdown();
    plat::DestroyWindow(window_);
    plat::UnregisterWindowClass("BrokelPointerTest");
  }

 private:
  static bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  // Frames until the game's pointer has stopped moving for a while.
  bool Settled() {
    int32_t last[2] = {-1, -1};
    int still = 0;
    return WaitFor(
        [&] {
          Frames(1);
          int32_t now[2];
          input_.GetMousePosition(now);
          still = now[0] == last[0] && now[1] == last[1] ? still + 1 : 0;
          last[0] = now[0];
          last[1] = now[1];
          return still >= 5;
        },
        5s);
  }
  // The cursor's place on the screen once two screenshots agree.
  std::optional<xtest::ScreenPoint> StableCursor() {
    std::optional<xtest::ScreenPoint> last, now;
    WaitFor(
        [&] {
          Frames(2);
          last = now;
          now = x_.FindColour(0xFF0000);
          return now && last && now->x == last->x && now->y == last->y;
        },
        5s);
    return now;
  }
  // One frame of a game loop: take the motion, place and draw the cursor,
  // present; then give the server time to show it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      input_.ReadMouse();
      int32_t pos[2];
      input_.GetMousePosition(pos);
      cursor_.SetPosition(pos[0], pos[1]);
      display_.FillScreen(0, 0);
      cursor_.Draw(&display_);
      display_.Present();
      std::this_thread::sleep_for(20ms);
      x_.Sync();
    }
  }

  xtest::XServer& x_;
  plat::SdlBackend& backend_;
  plat::WindowId window_ = 0;
  CQelDraw display_;
  CQelInput input_;
  CCursor cursor_;
};

TEST(PointerOnX, InjectedMotionMovesTheDrawnCursorByTheMouseSpeed) {
  if (!plat::GetEnv("DISPLAY")) GTEST_SKIP() << "no X display";
  std::unique_ptr<xtest::XServer> x = xtest::XServer::Open();
  if (!x) GTEST_SKIP() << "no X display with the XTest extension";
  plat::SdlBackend backend;
  plat::SetBackend(&backend);
  PointerScene scene(*x, backend);
  backend.Run([&] {
    scene.Run();
    return 0;
  });
  plat::SetBackend(nullptr);
}

}  // namespace
