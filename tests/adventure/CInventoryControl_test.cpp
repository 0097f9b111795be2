#include "adventure/CInventoryControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adventure/CButton.h"
#include "adventure/GameEventCode.h"
#include "engine/CCursor.h"
#include "engine/CInventoryItem.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// Items of 20 x 10, buttons of 10 x 10 (hotspot at their top left); strip at
// (100, 50), so the scroll buttons sit at (135, 386) and (172, 386).
struct Strip : ::testing::Test {
  Strip()
      : itemSheet(fixtures::MakeFrameSheet(20, 10, fixtures::StripRows(1, 20, 10), fixtures::StripFrames(1, 20, 10))),
        buttonSheet(fixtures::MakeFrameSheet(20, 10, fixtures::StripRows(2, 10, 10), fixtures::StripFrames(2, 10, 10))) {
    fixtures::AttachSheet(up, buttonSheet);
    fixtures::AttachSheet(down, buttonSheet);
    strip.SetUpButton(&up);
    strip.SetDownButton(&down);
    strip.SetPosition(100, 50);
  }
  std::vector<CObject*> Items(size_t n) {
    while (pictures.size() < n) {
      auto item = std::make_unique<CInventoryItem>();
      fixtures::AttachSheet(*item, itemSheet);
      item->id = 0xA0000 + static_cast<uint32_t>(pictures.size());
      pictures.push_back(std::move(item));
    }
    std::vector<CObject*> out;
    for (size_t i = 0; i < n; ++i) out.push_back(pictures[i].get());
    return out;
  }
  CSprite* Picture(size_t i) { return pictures[i].get(); }
  // Places the shown items as a draw does (no display needed for that).
  void Place() { strip.Draw(nullptr); }

  fixtures::Sheet itemSheet, buttonSheet;
  std::vector<std::unique_ptr<CInventoryItem>> pictures;
  CButton up, down;
  CInventoryControl strip;
};

TEST_F(Strip, FirstShownItemAndScrollButtonsFollowTheCountWheneverItChanges) {
  constexpr int32_t D = BUTTON_STATE_DISABLED, N = BUTTON_STATE_NORMAL;
  struct Case {
    size_t count;
    int32_t request;  // through SetFirst
    int32_t first, upState, downState;
  } const cases[] = {
      {5, 0, 0, D, D},   {5, 6, 0, D, D},    {6, 6, 0, D, D},    {7, 0, 0, D, N},   {7, 6, 6, N, D},
      {13, 12, 12, N, D}, {13, 6, 6, N, N},  {13, 99, 12, N, D}, {13, -1, 0, D, N}, {0, 0, 0, D, D},
  };
  for (const Case& c : cases) {
    strip.SetItems(Items(c.count));
    strip.SetFirst(c.request);
    EXPECT_EQ(strip.GetFirst(), c.first) << c.count << " items, first " << c.request;
    EXPECT_EQ(up.GetState(), c.upState) << c.count << " items, first " << c.request;
    EXPECT_EQ(down.GetState(), c.downState) << c.count << " items, first " << c.request;
  }
  // Taking items re-clamps at once: the strip never shows nothing while
  // items are held.
  strip.SetItems(Items(13));
  strip.SetFirst(12);
  strip.SetItems(Items(4));
  EXPECT_EQ(strip.GetFirst(), 0);
  // Giving items past the sixth enables scrolling down at once, and a click
  // latched on the button scrolls.
  strip.SetItems(Items(6));
  EXPECT_EQ(down.GetState(), D);
  strip.SetItems(Items(8));
  EXPECT_EQ(down.GetState(), N);
  down.SetEvent(BUTTON_EVENT_CLICKED);
  strip.Update();
  EXPECT_EQ(strip.GetFirst(), 6);
  up.SetEvent(BUTTON_EVENT_CLICKED);
  down.SetEvent(BUTTON_EVENT_CLICKED);  // up wins
  strip.Update();
  EXPECT_EQ(strip.GetFirst(), 0);
}

TEST_F(Strip, ShownItemsAreLaidOutInOneRowAndTheOthersHidden) {
  strip.SetItems(Items(8));
  strip.SetFirst(6);
  Place();
  EXPECT_EQ(Picture(6)->x, 100);
  EXPECT_EQ(Picture(7)->x, 121);
  EXPECT_EQ(Picture(7)->y, 50);
  EXPECT_EQ(Picture(7)->world, 0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Picture(i)->visible, 0) << i;
  EXPECT_EQ(Picture(6)->visible, 1);
  EXPECT_EQ(strip.visible, 0);  // raised only while the strip picture is drawn
  EXPECT_EQ(strip.ItemAt(125, 55), Picture(7));
  EXPECT_EQ(strip.ItemAt(5, 55), nullptr);
  EXPECT_EQ(up.x, 135);
  EXPECT_EQ(down.y, 386);

  // Locked: nothing is drawn or placed, the buttons go with the strip.
  strip.SetFirst(0);
  strip.SetLock(1);
  Place();
  EXPECT_EQ(Picture(0)->visible, 0);
  EXPECT_EQ(up.visible, 0);
  strip.SetLock(0);
  EXPECT_EQ(up.visible, 1);
}

TEST_F(Strip, PickDragDropAndCancel) {
  strip.SetItems(Items(3));
  Place();
  const int32_t overItem0 = 105, overItem1 = 126, y = 55;
  struct Step {
    int32_t event, x, y;
    int32_t state;
    int item, used, target;  // picture index, -1 none
  } const steps[] = {
      {EVENT_OVER_WALKABLE, overItem1, y, INVENTORY_OVER_ITEM, 1, -1, -1},
      {EVENT_OVER_WALKABLE, 10, 10, INVENTORY_IDLE, -1, -1, -1},
      {EVENT_LEFT_CLICK_OBJECT, overItem0, y, INVENTORY_DRAGGING, 0, -1, -1},
      // The dragged item is skipped: over itself there is no target.
      {EVENT_OVER_OBJECT, overItem0, y, INVENTORY_DRAGGING, 0, -1, -1},
      {EVENT_OVER_OBJECT, overItem1, y, INVENTORY_DRAGGING, 0, -1, 1},
      {EVENT_LEFT_DOWN_OBJECT, overItem1, y, INVENTORY_DRAGGING, 0, -1, 1},
      // A click over a scroll button keeps the drag.
      {EVENT_LEFT_CLICK_FLOOR, 137, 390, INVENTORY_DRAGGING, 0, -1, 1},
      {EVENT_LEFT_CLICK_OBJECT, overItem1, y, INVENTORY_DROPPED, -1, 0, 1},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    strip.OnInput(s.event, s.x, s.y);
    EXPECT_EQ(strip.GetState(0), s.state) << "step " << i;
    EXPECT_EQ(strip.GetItem(), s.item < 0 ? nullptr : Picture(s.item)) << "step " << i;
    EXPECT_EQ(strip.GetUsedItem(), s.used < 0 ? nullptr : Picture(s.used)) << "step " << i;
    EXPECT_EQ(strip.GetTarget(), s.target < 0 ? nullptr : Picture(s.target)) << "step " << i;
  }
  EXPECT_EQ(strip.GetState(1), INVENTORY_DROPPED);
  EXPECT_EQ(strip.GetState(1), INVENTORY_IDLE);

  // Right click cancels a drag; disabled input is ignored; a lock does not
  // stop a running drag.
  strip.OnInput(EVENT_LEFT_CLICK_OBJECT, overItem1, y);
  strip.SetEnabled(0);
  strip.OnInput(EVENT_RIGHT_CLICK_OBJECT, 10, 10);
  EXPECT_EQ(strip.GetState(0), INVENTORY_DRAGGING);
  strip.SetEnabled(1);
  strip.SetLock(1);
  strip.OnInput(EVENT_RIGHT_CLICK_OBJECT, 10, 10);
  EXPECT_EQ(strip.GetState(1), INVENTORY_CANCELLED);
  EXPECT_EQ(strip.GetItem(), nullptr);
  // Locked and not dragging: ignored.
  strip.OnInput(EVENT_LEFT_CLICK_OBJECT, overItem1, y);
  EXPECT_EQ(strip.GetState(0), INVENTORY_IDLE);
}

TEST_F(Strip, AnItemTakenWhileTheStripPointsAtItIsForgotten) {
  strip.SetItems(Items(3));
  Place();
  strip.OnInput(EVENT_LEFT_CLICK_OBJECT, 126, 55);
  strip.OnInput(EVENT_OVER_OBJECT, 105, 55);
  ASSERT_EQ(strip.GetItem(), Picture(1));
  ASSERT_EQ(strip.GetTarget(), Picture(0));
  // Item 1 (dragged) is taken: the drag ends, nothing points at it.
  strip.SetItems({Picture(0), Picture(2)});
  EXPECT_EQ(strip.GetState(0), INVENTORY_IDLE);
  EXPECT_EQ(strip.GetItem(), nullptr);
  EXPECT_EQ(strip.GetTarget(), Picture(0));
  // Putting a vanished item back on the pointer does nothing.
  strip.ResumeDrag(Picture(1));
  EXPECT_EQ(strip.GetState(0), INVENTORY_IDLE);
  strip.ResumeDrag(Picture(2));
  EXPECT_EQ(strip.GetState(0), INVENTORY_DRAGGING);
  EXPECT_EQ(strip.ResetDrag(), 0);
  EXPECT_EQ(strip.GetTarget(), nullptr);
}

TEST_F(Strip, AHoveredScrollButtonShowsTheActivePointer) {
  CCursor cursor;
  strip.SetCursor(&cursor);
  strip.Update();
  EXPECT_EQ(cursor.GetKind(), CURSOR_NORMAL);
  up.SetState(BUTTON_STATE_HOVER);
  strip.Update();
  EXPECT_EQ(cursor.GetKind(), CURSOR_ACTIVE);
  EXPECT_EQ(cursor.frame, 2u);
}

}  // namespace
