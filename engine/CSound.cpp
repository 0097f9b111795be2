/*
 * Constructs sound objects and attaches a new data block only once allocated.
 */
#include "engine/CSound.h"

CSound::CSound() : CObject(CATEGORY_SOUND, KIND_NONE) {}

uint8_t* CSound::AllocateData(uint64_t bytes) {
  uint8_t* block = AllocBlock(bytes);
  if (!block) return nullptr;
  SetData(block, static_cast<uint32_t>(bytes), 1);
  return block;
}
