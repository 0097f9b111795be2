/*
 * Stateless tests for clicks and the cursor over the wall, and a lookup of the hero's facing from
 * dialogue records.
 */
#include "scenes/rules/DrumletRules.h"

#include "adventure/GameEventCode.h"

namespace drumlet_rules {

bool InWall(int32_t x, int32_t y) { return x >= kWallLeft && x < kWallRight && y >= kWallTop && y < kWallBottom; }

bool OpensWall(int32_t code, int32_t x, int32_t y, int32_t wallBuilt) {
  return wallBuilt == 0 && !IsInventoryEvent(code) && IsLeftConfirmedEvent(code) && InWall(x, y);
}

bool ShowsActiveCursor(int32_t code, int32_t x, int32_t y, int32_t wallBuilt) {
  return wallBuilt == 0 && !IsInventoryEvent(code) && InWall(x, y);
}

std::optional<int32_t> TurnFor(Record kind, int32_t node, int32_t lineIndex) {
  // Towards Drumlet while a line of these is said, back to the front after.
  const bool asks = node == 453 || node == 454;
  if (kind == Record::kAnnounced) {
    if ((node == 449 && lineIndex == 0) || asks) return 45;
    return std::nullopt;
  }
  if ((node == 449 && lineIndex == 1) || asks) return 135;
  return std::nullopt;
}

}  // namespace drumlet_rules
