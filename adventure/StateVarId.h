#pragma once
#include <cstdint>

// 0x1RRNN: variable NN of room RR; 0xD0000001..0xD0000007: global story and
// main-menu values. Keys are compared unsigned, so the globals sort last.
using StateVarId = uint32_t;
// An inventory item: object class 0xA0000, room byte 0x20 + the declaring
// scene's room, index 01.
using ItemId = uint32_t;

// What the game state knows of a declared item.
struct ItemRecord {
  ItemId id = 0;
  uint32_t picture = 0;  // DataId of the item's picture in K40
};
