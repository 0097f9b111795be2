#include <algorithm>

#include "tests/fixtures/Films.h"
#include "FuzzSeeds.h"

namespace {
// A film as an archive part: offset byte, trailing count, then the film and
// the trailing bytes.
fuzzseeds::Seed AsPart(uint8_t offset, const std::vector<uint8_t>& film, uint8_t trailing) {
  fuzzseeds::Seed s(2 + film.size() + trailing, 0x33);
  s[0] = offset;
  s[1] = trailing;
  std::copy(film.begin(), film.end(), s.begin() + 2);
  return s;
}
}  // namespace

BROKEL_FUZZ_SEEDS(fuzz_film) {
  fixtures::FilmSpec small;
  small.width = 16;
  small.height = 12;
  small.frames = 3;
  small.sound = false;
  fixtures::FilmSpec sounding = small;
  sounding.sound = true;
  sounding.soundRate = 8000;
  std::vector<fuzzseeds::Seed> seeds;
  if (auto f = fixtures::TestFilm(small)) seeds.push_back(AsPart(5, *f, 10));
  if (auto f = fixtures::TestFilm(sounding)) seeds.push_back(AsPart(0, *f, 0));
  return seeds;
}
