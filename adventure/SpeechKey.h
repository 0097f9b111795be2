#pragma once
// Spoken-line identifiers and the two key tables their text form is built
// from. The node data name their lines by text ("BROKEL_L01_0007"); the voice
// archives are keyed by the packed number.
#include <cstdint>
#include <string_view>

// Character code << 24 | location code << 16 | line number; 0 means no speech.
using SpeechId = uint32_t;

struct CharacterKey {
  std::string_view key;
  uint8_t code;
};

struct LocationKey {
  std::string_view key;
  uint8_t code;
};

// The text form of a SpeechId: character key, "_", three-character location
// key, "_", four decimal digits, optionally followed by a "_xx" variant suffix.
class SpeechKey {
 public:
  // The fixed tables; the dialogue data must match them byte for byte, case
  // included, or every line of a speaker goes silent.
  static const CharacterKey kCharacters[10];
  static const LocationKey kLocations[38];

  static SpeechId Make(uint8_t character, uint8_t location, uint16_t line) {
    return static_cast<SpeechId>(character) << 24 | static_cast<SpeechId>(location) << 16 | line;
  }
};
