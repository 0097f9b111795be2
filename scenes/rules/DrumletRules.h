#pragma once
// Drumlet's place apart from its threads: the broken wall's click rectangle
// and where the hero looks during Drumlet's conversations.
#include <cstdint>
#include <optional>

namespace drumlet_rules {

// The wall's rectangle; its right and bottom edges lie outside.
constexpr int32_t kWallLeft = 360, kWallTop = 355, kWallRight = 640, kWallBottom = 458;
bool InWall(int32_t x, int32_t y);

// A click that opens the brick-by-brick game: a left click in the wall while
// it is not built yet; inventory events never count.
bool OpensWall(int32_t code, int32_t x, int32_t y, int32_t wallBuilt);
// The active cursor over the wall, on the same terms but for any code.
bool ShowsActiveCursor(int32_t code, int32_t x, int32_t y, int32_t wallBuilt);

// A dialogue record: an event line announced (before it is spoken) or
// ended.
enum class Record { kAnnounced, kEnded };
// The facing the hero turns to for a record of a node at a line index, or
// none.
std::optional<int32_t> TurnFor(Record kind, int32_t node, int32_t lineIndex);
// The line at whose end Drumlet takes the start item and gives the prize.
constexpr int32_t kExchangeNode = 457;

}  // namespace drumlet_rules
