#pragma once
// Seed corpus registration: a seeds file registers a generator for a fuzz
// target by name; fuzz_seeds DIR writes DIR/<target>/<n>.bin for each.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzzseeds {
using Seed = std::vector<uint8_t>;
using Generator = std::function<std::vector<Seed>()>;
bool Register(const std::string& target, Generator gen);
}  // namespace fuzzseeds

#define BROKEL_FUZZ_SEEDS_CAT2(a, b) a##b
#define BROKEL_FUZZ_SEEDS_CAT(a, b) BROKEL_FUZZ_SEEDS_CAT2(a, b)
// Usage: BROKEL_FUZZ_SEEDS(fuzz_bmp) { return {seed1, seed2}; }
#define BROKEL_FUZZ_SEEDS(target)                                                        \
  static std::vector<fuzzseeds::Seed> BROKEL_FUZZ_SEEDS_CAT(SeedsOf_, target)();         \
  static const bool BROKEL_FUZZ_SEEDS_CAT(registered_, target) =                          \
      fuzzseeds::Register(#target, &BROKEL_FUZZ_SEEDS_CAT(SeedsOf_, target));             \
  static std::vector<fuzzseeds::Seed> BROKEL_FUZZ_SEEDS_CAT(SeedsOf_, target)()
