/*
 * Hit testing of map places against a pointer event. RegionHolds is the one geometric test, shared
 * by lighting and clicking, while the event code decides whether it is consulted at all.
 * ShowsActiveCursor is derived from LitPlaces, so cursor and lit places agree.
 */
#include "scenes/rules/MapRules.h"

#include "adventure/GameEventCode.h"

namespace map_rules {

// The zones in these rows do not overlap, so a point lights at most one place; changing a zone's
// size or position can alter that.
const PlaceTable& Places() {
  static const PlaceTable table = {{
      {{660, 127}, {739, 143}, {673, 151}, 128, 89, SCENE_BALLOON_HELP},
      {{148, 111}, {172, 97}, {137, 106}, 90, 73, SCENE_BOP_IT},
      {{97, 319}, {160, 319}, {116, 336}, 113, 113, SCENE_CRYSTAL_BALL},
      {{15, 246}, {86, 187}, {24, 252}, 142, 73, SCENE_DART_THROWING},
      {{614, 345}, {682, 352}, {632, 355}, 109, 97, SCENE_DUCK_RACE},
      {{439, 199}, {561, 202}, {457, 217}, 168, 93, SCENE_DRUMLETS_PLACE},
      {{306, 156}, {372, 152}, {326, 167}, 110, 157, SCENE_TIRRICK},
      {{335, 326}, {450, 311}, {345, 331}, 220, 101, SCENE_BROKELS_PLACE},
  }};
  return table;
}

bool RegionHolds(const Place& place, int32_t x, int32_t y) {
  // Half-open ranges: place 0 starts at x 673 with width 128, so 800 is inside and 801 is not.
  return x >= place.region.x && x < place.region.x + place.width && y >= place.region.y &&
         y < place.region.y + place.height;
}

std::array<bool, kPlaceCount> LitPlaces(const PlaceTable& table, int32_t code, int32_t x, int32_t y) {
  std::array<bool, kPlaceCount> lit{};
  if (IsInventoryEvent(code)) return lit;
  for (int k = 0; k < kPlaceCount; ++k) lit[k] = RegionHolds(table[k], x, y);
  return lit;
}

int ClickedPlace(const PlaceTable& table, int32_t code, int32_t x, int32_t y) {
  if (!IsLeftConfirmedEvent(code)) return -1;
  for (int k = 0; k < kPlaceCount; ++k)
    if (RegionHolds(table[k], x, y)) return k;
  return -1;
}

bool ShowsActiveCursor(const PlaceTable& table, int32_t code, int32_t x, int32_t y) {
  for (bool lit : LitPlaces(table, code, x, y))
    if (lit) return true;
  return false;
}

}  // namespace map_rules
