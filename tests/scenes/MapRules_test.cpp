#include <gtest/gtest.h>

#include <set>

#include "adventure/GameEventCode.h"
#include "scenes/rules/MapRules.h"

using namespace map_rules;

namespace {

constexpr int32_t kClick = EVENT_LEFT_CONFIRMED_WALKABLE;

// Each zone's corners and the points just past its right and bottom edges.
TEST(MapRules, ZonesHoldTheirLeftAndTopEdgesButNotTheirRightAndBottomOnes) {
  for (int k = 0; k < kPlaceCount; ++k) {
    const Place& p = Places()[k];
    const int32_t x0 = p.region.x, y0 = p.region.y, x1 = x0 + p.width, y1 = y0 + p.height;
    const struct {
      int32_t x, y;
      bool in;
    } cases[] = {
        {x0, y0, true},          {x1 - 1, y1 - 1, true}, {x1 - 1, y0, true},  {x0, y1 - 1, true},
        {x1, y0, false},         {x0, y1, false},        {x1, y1, false},     {x0 - 1, y0, false},
        {x0, y0 - 1, false},     {x1, y1 - 1, false},    {x1 - 1, y1, false},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(RegionHolds(p, c.x, c.y), c.in) << "place " << k << " at " << c.x << "," << c.y;
      const int clicked = ClickedPlace(Places(), kClick, c.x, c.y);
      // The map's own zones touch no neighbour at these points but one:
      // a point outside may still be another place's.
      if (c.in) EXPECT_EQ(clicked, k) << "place " << k;
      else EXPECT_NE(clicked, k) << "place " << k;
    }
  }
}

TEST(MapRules, ThePlaceTableLeadsToEveryStoryPlaceOnce) {
  const SceneId expected[kPlaceCount] = {0x1000C, 0x1000D, 0x10009, 0x10006, 0x10005, 0x1000A, 0x10008, 0x10003};
  std::set<SceneId> seen;
  for (int k = 0; k < kPlaceCount; ++k) {
    EXPECT_EQ(Places()[k].target, expected[k]) << "place " << k;
    seen.insert(Places()[k].target);
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(PictureOrder(3), 2000);
  EXPECT_EQ(PictureOrder(4), 1004);
  EXPECT_EQ(MarkerOrder(7), 3007);
  EXPECT_EQ(RegionOrder(0), 4000);
  EXPECT_EQ(PictureId(7), 0x20108u);
  EXPECT_EQ(MarkerId(7), 0x20111u);
  EXPECT_EQ(RegionId(7), 0xE0108u);
  EXPECT_EQ(VisitedVar(7), 0x10108u);
}

// Two zones made to overlap: both light, a click goes to the lower k, and
// only a confirmed left click goes anywhere.
TEST(MapRules, OverlappingZonesBothLightAndAClickGoesToTheLowerPlace) {
  PlaceTable table = Places();
  table[2].region = {500, 500};
  table[2].width = table[2].height = 40;
  table[6].region = {520, 520};
  table[6].width = table[6].height = 40;

  const std::array<bool, kPlaceCount> both = LitPlaces(table, EVENT_OVER_OBJECT, 530, 530);
  for (int k = 0; k < kPlaceCount; ++k) EXPECT_EQ(both[k], k == 2 || k == 6) << k;
  EXPECT_EQ(ClickedPlace(table, kClick, 530, 530), 2);
  EXPECT_EQ(ClickedPlace(table, kClick, 545, 545), 6);  // past place 2's right and bottom edges
  EXPECT_TRUE(LitPlaces(table, EVENT_OVER_OBJECT, 545, 545)[6]);
  EXPECT_FALSE(LitPlaces(table, EVENT_OVER_OBJECT, 545, 545)[2]);

  const struct {
    int32_t code;
    int place;
    bool lights, cursor;
  } codes[] = {
      {EVENT_LEFT_CONFIRMED_WALKABLE, 2, true, true}, {EVENT_LEFT_CONFIRMED_FLOOR, 2, true, true},
      {EVENT_LEFT_CONFIRMED_OBJECT, 2, true, true},   {EVENT_LEFT_DOWN_OBJECT, -1, true, true},
      {EVENT_LEFT_CLICK_OBJECT, -1, true, true},      {EVENT_LEFT_DOUBLE_OBJECT, -1, true, true},
      {EVENT_RIGHT_CLICK_OBJECT, -1, true, true},     {EVENT_RIGHT_CONFIRMED_OBJECT, -1, true, true},
      {EVENT_OVER_OBJECT, -1, true, true},            {EVENT_NONE, -1, true, true},
      {EVENT_OVER_INVENTORY, -1, false, false},       {EVENT_OVER_ITEM, -1, false, false},
      {EVENT_DRAGGING_ITEM, -1, false, false},        {EVENT_ITEM_DROPPED, -1, false, false},
  };
  for (const auto& c : codes) {
    EXPECT_EQ(ClickedPlace(table, c.code, 530, 530), c.place) << "code " << c.code;
    EXPECT_EQ(LitPlaces(table, c.code, 530, 530)[2], c.lights) << "code " << c.code;
    EXPECT_EQ(ShowsActiveCursor(table, c.code, 530, 530), c.cursor) << "code " << c.code;
  }
  // Away from every zone nothing lights and the cursor stays.
  EXPECT_EQ(ClickedPlace(table, kClick, 5, 590), -1);
  EXPECT_FALSE(ShowsActiveCursor(table, EVENT_OVER_FLOOR, 5, 590));
}

}  // namespace
