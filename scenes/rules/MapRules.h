#pragma once
// The world map's rules apart from its threads: the eight places (where the
// picture, marker and hot zone of each stand and where a click on it leads),
// which places the pointer lights, which place a click goes to and when the
// active cursor shows.
#include <array>
#include <cstdint>

#include "adventure/SceneId.h"
#include "adventure/StateVarId.h"
#include "engine/DataId.h"
#include "engine/ObjectId.h"

namespace map_rules {

constexpr int kPlaceCount = 8;

struct Point {
  int32_t x, y;
};

struct Place {
  Point picture;
  Point marker;
  Point region;
  int32_t width, height;  // of the hot zone
  SceneId target;
};

using PlaceTable = std::array<Place, kPlaceCount>;

// The map's own table, place k in row k.
const PlaceTable& Places();

// Objects, data and variables of place k.
constexpr ObjectId PictureId(int k) { return 0x20101u + static_cast<uint32_t>(k); }
constexpr ObjectId MarkerId(int k) { return 0x2010Au + static_cast<uint32_t>(k); }
constexpr ObjectId RegionId(int k) { return 0xE0101u + static_cast<uint32_t>(k); }
constexpr DataId PictureData(int k) { return 0x80101u + static_cast<uint32_t>(k); }
constexpr DataId kMarkerData = 0x8010A;
constexpr StateVarId VisitedVar(int k) { return 0x10101u + static_cast<uint32_t>(k); }
// Declared with the visited flags; nothing reads or writes them.
constexpr StateVarId kSpareVars[2] = {0x10109, 0x1010A};

// The place whose picture changes once the wall is built, and its new look.
constexpr int kWallPlace = 5;
constexpr DataId kBuiltWallData = 0x8010B;

// Draw orders: the pictures in place order, except place 3's, which lies
// over its neighbours; the markers over every picture, the zones on top.
constexpr int32_t PictureOrder(int k) { return k == 3 ? 2000 : 1000 + k; }
constexpr int32_t MarkerOrder(int k) { return 3000 + k; }
constexpr int32_t RegionOrder(int k) { return 4000 + k; }
constexpr int32_t kMarkerFramesPerSecond = 8;

// Whether the hot zone of `place` holds the point; its right and bottom
// edges lie outside.
bool RegionHolds(const Place& place, int32_t x, int32_t y);

// Every place whose zone holds the point lights; inventory events light
// none.
std::array<bool, kPlaceCount> LitPlaces(const PlaceTable& table, int32_t code, int32_t x, int32_t y);

// The place a left click (codes 6, 10, 14) goes to: the first in table
// order whose zone holds the point; -1 for any other code or no place.
int ClickedPlace(const PlaceTable& table, int32_t code, int32_t x, int32_t y);

// Whether the pointer shows the active cursor: over any zone, unless the
// event is an inventory one.
bool ShowsActiveCursor(const PlaceTable& table, int32_t code, int32_t x, int32_t y);

}  // namespace map_rules
