// WAV sounds: marks, format fields and the whole-part copy.
#include "engine/CSound.h"
#include "engine/CWAVLoader.h"
#include "tests/fuzz/LoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CWAVLoader>(data, size, [size](CObject& o) {
    auto& s = dynamic_cast<CSound&>(o);
    if (s.size != size || s.GetFormat() != SOUND_FORMAT_WAV) std::abort();
  });
  return 0;
}
