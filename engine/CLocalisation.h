#pragma once
#include <cstdint>
#include <string>

#include "engine/CObject.h"

// The interface texts of one language edition: the data block is the payload
// of the localisation file, fixed slots of zero-terminated single-byte texts
// (ids 1-6: 256 bytes each from 0; ids 10-20: 64 bytes each from 1536).
class CLocalisation : public CObject {
 public:
  static constexpr const char* kNoText = "*** NoText! ***";
  static constexpr uint32_t kPayloadSize = 2240;

  CLocalisation();
  // The text of the id's slot up to its terminator (and never past the slot or
  // the block); kNoText for an id without a slot.
  std::string GetText(uint32_t textId) const;
};
