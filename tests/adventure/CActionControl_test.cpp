#include <gtest/gtest.h>

#include "adventure/CActionControl.h"
#include "adventure/GameEventCode.h"
#include "engine/CQelDraw.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// Seven opaque 60 x 60 frames: base, then each part's normal and highlighted
// frame. At (200, 200) the parts' boxes are part 1 (255..315, 199..259),
// part 2 (233..293, 254..314) and part 3 (253..313, 247..307).
struct SelectorFixture : ::testing::Test {
  SelectorFixture()
      : sheet(fixtures::MakeFrameSheet(420, 60, fixtures::StripRows(7, 60, 60), fixtures::StripFrames(7, 60, 60))) {
    selector.SetFrameSheet(sheet.frames.get());
    selector.SetBitmap(sheet.bitmap.get());
    selector.SetPosition(200, 200);
    selector.SetVisible(1, 0);
  }
  fixtures::Sheet sheet;
  CActionControl selector;
  CObject target;
};

TEST_F(SelectorFixture, PointerOverAPartHighlightsItAndALeftClickChoosesIt) {
  selector.SetTarget(&target);
  struct Case {
    int32_t code, x, y;
    int32_t result, hovered;
  } const cases[] = {
      {EVENT_OVER_OBJECT, 300, 300, 6, 3},           // part 3 only
      {EVENT_OVER_OBJECT, 240, 300, 5, 2},           // part 2 only: game event 30
      {EVENT_LEFT_CLICK_OBJECT, 240, 300, 2, 2},     // chosen: game event 33
      {EVENT_OVER_WALKABLE, 300, 210, 4, 1},         // part 1 only
      {EVENT_LEFT_CLICK_FLOOR, 300, 210, 1, 1},
      {EVENT_LEFT_CLICK_WALKABLE, 300, 300, 3, 3},
      // Overlaps: part 1 over part 2, part 2 over part 3.
      {EVENT_OVER_OBJECT, 260, 256, 4, 1},
      {EVENT_OVER_OBJECT, 260, 280, 5, 2},
      // Only the click codes choose; down, confirmed and double hover.
      {EVENT_LEFT_DOWN_OBJECT, 260, 280, 5, 2},
      {EVENT_LEFT_CONFIRMED_OBJECT, 260, 280, 5, 2},
      {EVENT_LEFT_DOUBLE_OBJECT, 260, 280, 5, 2},
      {EVENT_RIGHT_CLICK_OBJECT, 260, 280, 5, 2},
      // The base picture is no part.
      {EVENT_LEFT_CLICK_OBJECT, 210, 210, 0, 0},
  };
  for (const Case& c : cases) {
    selector.SetResult(99);
    selector.OnInput(c.code, c.x, c.y);
    EXPECT_EQ(selector.hoveredPart, c.hovered) << c.code << " at " << c.x << "," << c.y;
    EXPECT_EQ(selector.TakeResult(1), c.result) << c.code << " at " << c.x << "," << c.y;
    EXPECT_EQ(selector.TakeResult(1), 0);
    // The probing leaves the selector where it was.
    EXPECT_EQ(selector.x, 200);
    EXPECT_EQ(selector.y, 200);
  }
  selector.SetResult(5);
  EXPECT_EQ(selector.TakeResult(0), 5);
  EXPECT_EQ(selector.TakeResult(0), 5);
}

TEST_F(SelectorFixture, AClosedSelectorKeepsItsResultAndIsHidden) {
  selector.SetTarget(&target);
  selector.OnInput(EVENT_OVER_OBJECT, 240, 300);
  ASSERT_EQ(selector.hoveredPart, 2);
  selector.SetTarget(nullptr);
  EXPECT_EQ(selector.visible, 0);
  EXPECT_EQ(selector.hoveredPart, 2);
  selector.SetResult(5);
  selector.OnInput(EVENT_LEFT_CLICK_OBJECT, 300, 210);
  EXPECT_EQ(selector.hoveredPart, 0);
  EXPECT_EQ(selector.TakeResult(1), 5);

  // Opening does not show it; a locked visibility survives the closing.
  selector.SetTarget(&target);
  EXPECT_EQ(selector.visible, 0);
  selector.SetVisible(1, 0);
  selector.LockVisibility();
  selector.SetTarget(nullptr);
  EXPECT_EQ(selector.visible, 1);
}

}  // namespace

namespace {

TEST_F(SelectorFixture, DrawsTheBaseThenParts3To1To2WithTheHoveredPartHighlighted) {
  CQelDraw display;
  display.Init(0);
  display.SetMode(800, 600, 16, true);
  display.RegisterBitmap(sheet.bitmap.get(), 0);
  const uint16_t background = display.MakeColor(0, 0, 255);
  auto colour = [&](uint8_t frame) { return sheet.table->table565[frame]; };
  auto at = [&](int x, int y) { return display.BackBuffer()->At(x, y); };

  // Closed: nothing.
  display.FillScreen(background, 0);
  selector.Draw(&display);
  EXPECT_EQ(at(205, 205), background);

  selector.SetTarget(&target);
  selector.OnInput(EVENT_OVER_OBJECT, 240, 300);
  ASSERT_EQ(selector.hoveredPart, 2);
  selector.Draw(&display);
  EXPECT_EQ(at(205, 205), colour(1));  // base
  EXPECT_EQ(at(300, 210), colour(2));  // part 1, normal
  EXPECT_EQ(at(240, 300), colour(5));  // part 2, highlighted
  EXPECT_EQ(at(300, 300), colour(6));  // part 3, normal
  EXPECT_EQ(at(260, 280), colour(5));  // part 2 lies over part 3
  EXPECT_EQ(at(257, 230), colour(2));  // part 1 over the base
  EXPECT_EQ(at(260, 256), colour(5));  // drawn last, part 2 covers part 1 where it wins the hit test
  EXPECT_EQ(selector.x, 200);
  EXPECT_EQ(selector.y, 200);
}

}  // namespace
