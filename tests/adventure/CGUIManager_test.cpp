/*
 * Checks how CGUIManager turns a pointer position and a button word into an event code, and how it
 * sorts, hits and draws its world and screen lists. The fixture owns the sprites and hands the
 * manager raw pointers. SetInput stores the pointer state, UpdateInput passes the resulting code
 * to screen objects, and GetEvent returns it until ClearEvent. Hit tests take a screen point and a
 * world point, so a test can miss one list on purpose.
 */
#include "adventure/CGUIManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/CFXMask.h"
#include "engine/CFont.h"
#include "engine/CQelInput.h"
#include "engine/CSprite.h"
#include "tests/fixtures/HeadlessScreen.h"
#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// One opaque 10 x 10 frame per sprite.
struct Gui : ::testing::Test {
  Gui() : sheet(fixtures::MakeFrameSheet(10, 10, fixtures::StripRows(1, 10, 10), fixtures::StripFrames(1, 10, 10))) {}

  // The sprite stays owned by the fixture. Growing the vector moves only the smart pointers, so
  // earlier returned pointers stay valid.
  CSprite* MakeSprite(int32_t x, int32_t y, uint16_t order, int32_t world = 1) {
    auto s = std::make_unique<CSprite>(CATEGORY_ELEMENT, KIND_SPRITE);
    fixtures::AttachSheet(*s, sheet);
    s->world = world;
    s->SetPosition(x, y);
    s->SetOrder(order);
    sprites.push_back(std::move(s));
    return sprites.back().get();
  }

  fixtures::Sheet sheet;
  std::vector<std::unique_ptr<CSprite>> sprites;
  // Declared last, so it is destroyed before the sprites its lists point to.
  CGUIManager gui;
};

// Walkable (floor type 1) on the left half of a 40 x 20 walk map, floor type
// 0 on the right half.
std::unique_ptr<CBitmap> HalfWalkablePicture() {
  return fixtures::MakePicture24(40, 20, [](int x, int) { return fixtures::Rgb{0, static_cast<uint8_t>(x < 20 ? 0xF9 : 0xF8), 0}; });
}

TEST_F(Gui, ButtonWordAndAreaGiveTheEventCode) {
  auto picture = HalfWalkablePicture();
  std::unique_ptr<CFXMask> mask(CFXMask::Build(picture.get()));
  ASSERT_TRUE(mask);
  gui.SetWalkMap(mask.get());
  CSprite* object = MakeSprite(0, 0, 5);
  gui.AddToWorldList(object);

  constexpr uint32_t kLeftAll = MOUSE_LEFT_DOWN | MOUSE_LEFT_CLICK | MOUSE_LEFT_CONFIRMED | MOUSE_LEFT_DOUBLE;
  struct Case {
    uint32_t buttons;
    // Codes run down, click, confirmed, double from 4 (walkable), 8 (floor) and 12 (object); the
    // right button adds 12. A confirmed right click on floor is 10 + 12 = 22.
    int32_t object, walkable, floor;  // codes over the sprite, at (15, 15) and at (30, 15)
  } const cases[] = {
      {0, 3, 1, 2},
      {MOUSE_LEFT_DOWN, 12, 4, 8},
      {MOUSE_LEFT_CLICK, 13, 5, 9},
      {MOUSE_LEFT_CONFIRMED, 14, 6, 10},
      {MOUSE_LEFT_DOUBLE, 15, 7, 11},
      {MOUSE_LEFT_DOWN | MOUSE_LEFT_CLICK, 12, 4, 8},  // down before click
      {kLeftAll, 15, 7, 11},
      {MOUSE_RIGHT_DOWN, 24, 16, 20},
      {MOUSE_RIGHT_CLICK, 25, 17, 21},
      {MOUSE_RIGHT_CONFIRMED, 26, 18, 22},
      {MOUSE_RIGHT_DOUBLE, 27, 19, 23},
      // Left tests come first: a left double click with the right button held.
      {MOUSE_LEFT_DOUBLE | MOUSE_RIGHT_DOWN, 15, 7, 11},
      // The released bits alone make no button code.
      {MOUSE_LEFT_RELEASED | MOUSE_RIGHT_RELEASED, 3, 1, 2},
  };
  for (const Case& c : cases) {
    const struct {
      // x = 500 lies beyond the 40 wide map and must count as floor, not as walkable.
      int32_t x, y, want;
    } points[] = {{5, 5, c.object}, {15, 15, c.walkable}, {30, 15, c.floor}, {500, 15, c.floor}};
    for (const auto& p : points) {
      gui.SetInput(p.x, p.y, p.x, p.y, c.buttons);
      // Starts as a non-null dummy that is never dereferenced, so a miss passes only if
      // ComputeEvent writes null itself.
      CObject* hit = reinterpret_cast<CObject*>(1);
      EXPECT_EQ(gui.ComputeEvent(&hit), p.want) << std::hex << c.buttons << std::dec << " at " << p.x;
      EXPECT_EQ(hit, p.want == c.object ? object : nullptr);
    }
  }
  // Without a walk map every empty spot is walkable.
  gui.SetWalkMap(nullptr);
  // With the map this spot was floor and gave 21; now it gives the walkable code 17.
  gui.SetInput(30, 15, 30, 15, MOUSE_RIGHT_CLICK);
  EXPECT_EQ(gui.ComputeEvent(nullptr), 17);
}

TEST_F(Gui, EqualOrdersAreHitNewestFirstAndSwapAtEveryResort) {
  CSprite* a = MakeSprite(0, 0, 5);
  CSprite* b = MakeSprite(0, 0, 5);
  CSprite* low = MakeSprite(0, 0, 4);
  CSprite* high = MakeSprite(50, 0, 0xFFFF);
  gui.AddToWorldList(low);
  gui.AddToWorldList(a);
  gui.AddToWorldList(high);
  gui.AddToWorldList(b);
  // b was added after a with the same order 5, yet stands ahead of it.
  EXPECT_EQ(gui.worldList, (std::vector<CObject*>{high, b, a, low}));
  // The screen point is far off and high starts at x = 50, so the equal pair decides the hit.
  EXPECT_EQ(gui.HitTest(-100, -100, 5, 5), b);
  gui.RequestResort();
  gui.UpdateInput();
  EXPECT_EQ(gui.HitTest(-100, -100, 5, 5), a);
  gui.RequestResort();
  gui.UpdateInput();
  EXPECT_EQ(gui.HitTest(-100, -100, 5, 5), b);
  // The order is compared unsigned: 0xFFFF stays at the front.
  EXPECT_EQ(gui.worldList.front(), high);

  EXPECT_EQ(gui.RemoveFromWorldList(MakeSprite(0, 0, 1), 0), 0);
  EXPECT_EQ(gui.RemoveFromWorldList(a, 0), 1);
  EXPECT_EQ(gui.worldList.size(), 3u);
  // With 1 as the second argument the whole list is emptied, and the object may be null.
  EXPECT_EQ(gui.RemoveFromWorldList(nullptr, 1), 1);
  EXPECT_TRUE(gui.worldList.empty());
}

TEST_F(Gui, ScreenListIsHitWithTheScreenPointAndPassiveKindsAreSkipped) {
  CSprite* onScreen = MakeSprite(0, 0, 1, 0);
  CSprite* inWorld = MakeSprite(100, 0, 9);
  // Order 200 puts it ahead of onScreen at the same spot, so only its kind can keep it from being
  // hit.
  CSprite* container = MakeSprite(0, 0, 200, 0);
  container->kind = KIND_CONTAINER;
  CSprite* fxKind = MakeSprite(100, 0, 200);
  fxKind->kind = KIND_FX_MASK;
  gui.AddToScreenList(onScreen);
  gui.AddToScreenList(container);
  gui.AddToWorldList(inWorld);
  gui.AddToWorldList(fxKind);
  // Screen (5, 5) is the screen sprite even though the world point hits too.
  EXPECT_EQ(gui.HitTest(5, 5, 105, 5), onScreen);
  EXPECT_EQ(gui.HitTest(50, 50, 105, 5), inWorld);
  EXPECT_EQ(gui.HitTest(50, 50, 50, 50), nullptr);
}

// Records the event codes it is given.
struct InputProbe : CSprite {
  InputProbe() : CSprite(CATEGORY_ELEMENT, KIND_SPRITE) {}
  int32_t OnInput(int32_t event, int32_t px, int32_t py) override {
    log->push_back({this, event, px, py});
    return 1;
  }
  struct Call {
    InputProbe* who;
    int32_t event, x, y;
  };
  // Shared by a test's probes to show the call order between them. Must be set before OnInput,
  // which doesn't check it.
  std::vector<Call>* log = nullptr;
};

TEST_F(Gui, UpdateInputGivesTheEventToScreenObjectsBackToFront) {
  std::vector<InputProbe::Call> log;
  InputProbe front, back, timer, worldOnly;
  for (InputProbe* p : {&front, &back, &timer, &worldOnly}) p->log = &log;
  front.SetOrder(10);
  back.SetOrder(1);
  timer.kind = KIND_TIMER;
  gui.AddToScreenList(&front);
  gui.AddToScreenList(&back);
  gui.AddToScreenList(&timer);
  gui.AddToWorldList(&worldOnly);
  gui.SetInput(7, 8, 107, 8, MOUSE_LEFT_CLICK);
  gui.UpdateInput();
  // The timer is left out for its kind, worldOnly because it is in the other list.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].who, &back);
  EXPECT_EQ(log[1].who, &front);
  // The probes have no sheet and there is no walk map, so the click lands on walkable ground; both
  // still get the event.
  EXPECT_EQ(log[0].event, EVENT_LEFT_CLICK_WALKABLE);
  // Objects receive the screen point, 7, not the world point, 107.
  EXPECT_EQ(log[1].x, 7);
  EXPECT_EQ(log[1].y, 8);
  EXPECT_EQ(gui.GetEvent(), EVENT_LEFT_CLICK_WALKABLE);
  gui.ClearEvent();
  EXPECT_EQ(gui.GetEvent(), EVENT_NONE);
  // The previous frame's values move along.
  gui.SetInput(1, 2, 3, 4, 0);
  EXPECT_EQ(gui.prevScreenX, 7);
  EXPECT_EQ(gui.prevWorldX, 107);
  EXPECT_EQ(gui.prevButtons, static_cast<uint32_t>(MOUSE_LEFT_CLICK));
}

TEST_F(Gui, AnObjectOfAKindTheListDoesNotKeepStopsTheDraw) {
  fixtures::HeadlessScreen screen(40, 20);
  screen.draw.RegisterBitmap(sheet.bitmap.get(), 0);
  CSprite* drawnFirst = MakeSprite(0, 0, 1, 0);
  CSprite* after = MakeSprite(20, 0, 9, 0);
  CFont font;
  // Falls between orders 1 and 9, so a back to front walk meets the font after drawnFirst and
  // before after.
  font.SetOrder(5);
  gui.AddToScreenList(drawnFirst);
  gui.AddToScreenList(after);
  EXPECT_EQ(gui.DrawScreenList(&screen.draw, nullptr), 1);
  fixtures::Picture16 both = screen.PresentAndCapture();
  EXPECT_NE(both.At(25, 5), both.At(35, 5));

  // Clears the first draw's pixels, so a 0 at (25, 5) later proves that nothing was drawn there.
  screen.draw.FillScreen(0, 0);
  gui.AddToScreenList(&font);
  EXPECT_EQ(gui.DrawScreenList(&screen.draw, nullptr), 0);
  fixtures::Picture16 stopped = screen.PresentAndCapture();
  EXPECT_EQ(stopped.At(5, 5), both.At(5, 5));
  EXPECT_EQ(stopped.At(25, 5), 0);  // the walk stopped before it

  // The world list stops at controls that live on the screen.
  CSprite* control = MakeSprite(0, 0, 3);
  control->kind = KIND_OPTIONS_CONTROL;
  gui.AddToWorldList(control);
  EXPECT_EQ(gui.DrawWorldList(&screen.draw, nullptr), 0);
}

}  // namespace
