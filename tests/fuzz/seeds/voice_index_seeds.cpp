// Seeds for the voice archive index: whole, with a directory that claims too
// much or too little, and empty.
#include "tests/fixtures/KrfWriter.h"
#include "tests/fuzz/seeds/FuzzSeeds.h"

using fixtures::Bytes;

BROKEL_FUZZ_SEEDS(fuzz_voice_index) {
  const std::vector<fixtures::KrfEntry> entries = {{0x01010001, {Bytes(7, 1), Bytes(11, 2)}},
                                                   {0x02010002, {Bytes(5, 3)}},
                                                   {0x01010003, {}}};
  return {fixtures::KrfArchive(entries), fixtures::KrfArchiveWithDirectoryLength(entries, 0xFFFFFFF0u),
          fixtures::KrfArchiveWithDirectoryLength(entries, 7), fixtures::KrfArchive({})};
}
