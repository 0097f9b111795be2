#pragma once
// A 15-bit linear congruential generator (values 0..32767) with the classic
// seed-and-draw semantics the game's formulas assume (rand() / 32767,
// rand() % n). One process-wide instance serves the scenes; objects that
// reseed on every use keep private instances so they do not disturb it.
#include <cstdint>

namespace plat {

class Random15 {
 public:
  static constexpr int kMax = 32767;
  explicit Random15(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

// The process-wide generator (srand/rand of the scenes). Only game code that
// holds the main thread or the scene baton draws from it.
Random15& SharedRandom();
inline void SeedRandom(uint32_t seed) { SharedRandom().Seed(seed); }
inline int Rand() { return SharedRandom().Next(); }

}  // namespace plat
