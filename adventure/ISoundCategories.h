#pragma once
#include <cstdint>

// The sound layer's stop and pause of whole sound categories.
class ISoundCategories {
 public:
  virtual ~ISoundCategories() = default;
  virtual void StopCategories(uint32_t mask, int fade) = 0;
  virtual void PauseCategories(uint32_t mask, int pause) = 0;
};

// Category masks the scene runtime uses.
constexpr uint32_t kSoundAllButMusic = 13;
constexpr uint32_t kSoundAll = 15;
