// Seeds for fuzz_savegame: the minimal and the golden savegame, one with the
// payload further on, and one with a capture-sized thumbnail.
#include "FuzzSeeds.h"
#include "tests/fixtures/SavegameWriter.h"

BROKEL_FUZZ_SEEDS(fuzz_savegame) {
  std::vector<fuzzseeds::Seed> seeds;
  seeds.push_back(fixtures::SavegameFile(fixtures::MinimalSavegame()));
  seeds.push_back(fixtures::SavegameFile(fixtures::GoldenSavegame()));
  fixtures::Savegame moved = fixtures::GoldenSavegame();
  moved.payloadOffset = 24;
  moved.gap = 4;
  moved.byte3 = 2;
  moved.byte4 = 0;
  seeds.push_back(fixtures::SavegameFile(moved));
  fixtures::Savegame full = fixtures::GoldenSavegame();
  full.thumbWidth = 168;
  full.thumbHeight = 118;
  full.thumbPixels.assign(504 * 118, 0x5A);
  seeds.push_back(fixtures::SavegameFile(full));
  return seeds;
}
