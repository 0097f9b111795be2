#pragma once
#include <cstdint>

#include "engine/CObject.h"

enum SoundFormat : int32_t {
  SOUND_FORMAT_NONE = 0,
  SOUND_FORMAT_WAV = 1,
  SOUND_FORMAT_MP3 = 2,
};

// The data of one sound: the complete WAV or MP3 file in the data block, plus
// the format fields the WAV loader copies from the file's header. The fields are
// informative only: the player parses the data itself. The id is the entry's
// DataId; the sound layer keys its tables by it.
class CSound : public CObject {
 public:
  CSound();

  // A new owned, zeroed block of `bytes`; null when it cannot be had (the old
  // block is kept then).
  uint8_t* AllocateData(uint64_t bytes);
  void SetChannels(uint16_t v) { channels = v; }
  void SetSampleRate(uint32_t v) { sampleRate = v; }
  void SetByteRate(uint32_t v) { byteRate = v; }
  void SetBlockAlign(uint16_t v) { blockAlign = v; }
  void SetBitsPerSample(uint16_t v) { bitsPerSample = v; }
  void SetFormat(int32_t v) { format = v; }
  void SetReady(int32_t v) { ready = v; }
  int32_t GetFormat() const { return format; }

  const uint8_t* Bytes() const { return static_cast<const uint8_t*>(data); }

  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t byteRate = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  int32_t format = SOUND_FORMAT_NONE;
  int32_t ready = 0;
};
