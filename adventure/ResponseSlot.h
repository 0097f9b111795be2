#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An ordered list of candidate nodes; the first enabled one answers.
struct ResponseSlot {
  std::string firstText;   // kept as stored, never shown
  std::string secondText;  // kept as stored, never shown
  uint8_t cursor = 0;      // where the last search stopped; saved with the game
  std::vector<uint32_t> candidates;
};
