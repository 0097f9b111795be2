#pragma once
#include <cstdint>
#include <vector>

#include "adventure/SpeechKey.h"

// One directory entry of a voice archive: part k is the MP3 of spoken line k
// of the node whose key gives the id.
struct VoiceIndexEntry {
  SpeechId speechId = 0;
  std::vector<uint32_t> sizes;
  std::vector<uint64_t> offsets;  // absolute file offsets
};
