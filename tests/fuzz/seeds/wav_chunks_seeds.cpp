/*
 * Seeds for fuzz_wav_chunks: sound files at several rates, sample widths and channel counts, and
 * chunk lists with an odd-sized chunk or the data ahead of the format.
 */
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/SoundFiles.h"
#include "FuzzSeeds.h"

namespace {
// The rate byte goes in front, so the sound file itself starts at offset 1 of the seed.
fuzzseeds::Seed WithRate(uint8_t rate, std::vector<uint8_t> file) {
  file.insert(file.begin(), rate);
  return file;
}
}  // namespace

BROKEL_FUZZ_SEEDS(fuzz_wav_chunks) {
  using fixtures::Chunk;
  auto tone = fixtures::Tone(22050, 1, 440, 20);
  return {
      WithRate(1, fixtures::Wav(22050, 16, 1, tone)),
      WithRate(2, fixtures::Wav(44100, 16, 2, fixtures::Tone(44100, 2, 440, 10))),
      WithRate(0, fixtures::Wav(11025, 8, 1, fixtures::Tone(11025, 1, 440, 20))),
      WithRate(3, fixtures::WavPcm(1, 22050, 16, 64)),
      WithRate(1, fixtures::RiffWave({{"LIST", std::vector<uint8_t>(7, 'x')},
                                      {"fmt ", fixtures::FmtBody(1, 2, 22050, 16)},
                                      {"data", std::vector<uint8_t>(40, 3)}})),
      WithRate(2, fixtures::RiffWave({{"data", std::vector<uint8_t>(9, 200)}, {"fmt ", fixtures::FmtBody(1, 1, 8000, 8)}})),
  };
}
