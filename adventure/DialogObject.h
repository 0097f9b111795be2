#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure/ResponseSlot.h"

// Something a conversation can be started from: a conversation starter
// (id N + 100), a clickable object or an inventory item.
struct DialogObject {
  uint8_t value = 0;
  std::vector<std::string> strings;  // kept as stored, never shown
  ResponseSlot slot1;
  ResponseSlot slot2;
  ResponseSlot slot3;
  // By verb number 1 to 5, or by the id of an object or item used on this one.
  std::map<uint32_t, std::unique_ptr<ResponseSlot>> keyedSlots;

  ResponseSlot* FixedSlot(uint32_t n) {
    return n == 1 ? &slot1 : n == 2 ? &slot2 : n == 3 ? &slot3 : nullptr;
  }
};
