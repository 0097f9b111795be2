// Seeds for the drawing commands: a few frames of ordinary draws, edge cases
// of clipping and fades.
#include "tests/fuzz/seeds/FuzzSeeds.h"

BROKEL_FUZZ_SEEDS(fuzz_draw) {
  using S = fuzzseeds::Seed;
  const S head = {0, 100, 80, 0x40, 0x06, 0x58, 0x02, 40, 30, 1, 150, 150, 60, 60};
  S frames = head;
  // a background, a sprite across the left edge, a present, a fade out
  frames.insert(frames.end(), {5, 0, 0, 0, 0, 0, 0, 0, 20, 0, 20, 0, 0xF6, 0xFF, 0, 0, 20, 0, 20, 0, 0, 0, 0, 0, 0, 0,
                               8, 7, 2, 8, 8, 8});
  S scaled = head;
  // a scaled mirrored draw cut at the left, a dirty rectangle off the screen
  scaled.insert(scaled.end(), {0, 0, 0, 0, 0, 40, 0, 30, 0, 0xCD, 0xFF, 0, 0, 0x95, 0, 0x64, 0, 0, 0, 0x08, 0, 0, 0,
                               3, 0x38, 0xFF, 0x38, 0xFF, 0x20, 0x03, 0x20, 0x03, 4, 0, 0, 1});
  return {head, frames, scaled};
}
