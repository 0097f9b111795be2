// MP3 acceptance: any non-empty part is kept whole.
#include <cstring>

#include "engine/CMP3Loader.h"
#include "engine/CSound.h"
#include "tests/fuzz/LoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CMP3Loader>(data, size, [data, size](CObject& o) {
    auto& s = dynamic_cast<CSound&>(o);
    if (s.size != size || std::memcmp(s.data, data, size) != 0) std::abort();
  });
  return 0;
}
