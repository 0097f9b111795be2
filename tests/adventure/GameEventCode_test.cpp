/*
 * Pins the numeric event codes: a table checks the codes built from area and button state, and a
 * sweep over 0 to 47 checks that each classifier accepts its own codes and rejects the rest.
 */
#include "adventure/GameEventCode.h"

#include <gtest/gtest.h>

namespace {

TEST(GameEventCode, PointerCodesFollowTheAreaAndButtonLayout) {
  // The interface manager's table: rows by button state, columns object,
  // walkable floor, other floor.
  struct Row {
    EventButtonState state;
    int32_t left[3];
    int32_t right[3];
  } const rows[] = {
      {BUTTON_DOUBLE, {15, 7, 11}, {27, 19, 23}},
      {BUTTON_CONFIRMED, {14, 6, 10}, {26, 18, 22}},
      {BUTTON_DOWN, {12, 4, 8}, {24, 16, 20}},
      {BUTTON_CLICK, {13, 5, 9}, {25, 17, 21}},
  };
  // Same order as the columns of left and right, since one index picks both the area and the
  // expected code.
  const EventArea areas[3] = {AREA_OBJECT, AREA_WALKABLE, AREA_FLOOR};
  for (const Row& r : rows) {
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(LeftButtonEvent(areas[a], r.state), r.left[a]);
      // A right code is the left one plus 12: a click on the walkable floor is 5 left and 17
      // right.
      EXPECT_EQ(RightButtonEvent(areas[a], r.state), r.right[a]);
    }
  }
}

TEST(GameEventCode, ClassifiersPickExactlyTheirCodes) {
  for (int32_t code = 0; code <= 47; ++code) {
    EXPECT_EQ(IsHoverEvent(code), code >= 1 && code <= 3) << code;
    EXPECT_EQ(IsLeftDownEvent(code), code == 4 || code == 8 || code == 12) << code;
    EXPECT_EQ(IsLeftClickEvent(code), code == 5 || code == 9 || code == 13) << code;
    EXPECT_EQ(IsLeftConfirmedEvent(code), code == 6 || code == 10 || code == 14) << code;
    EXPECT_EQ(IsLeftDoubleEvent(code), code == 7 || code == 11 || code == 15) << code;
    EXPECT_EQ(IsRightClickEvent(code), code == 17 || code == 21 || code == 25) << code;
    EXPECT_EQ(IsInventoryEvent(code), code >= 35 && code <= 38) << code;
  }
  EXPECT_EQ(EVENT_SELECTOR_CHOSE_2, 33);
  EXPECT_EQ(EVENT_OVER_MAP_BUTTON, 47);
}

}  // namespace
