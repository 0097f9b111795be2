// The localisation file and every text id.
#include "engine/CLOCLoader.h"
#include "engine/CLocalisation.h"
#include "tests/fuzz/LoaderFuzz.h"

// Asks a loaded localisation for ids 0 to 22, whether or not the file sets them, and limits each
// text to 256.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CLOCLoader>(data, size, [](CObject& o) {
    auto& loc = dynamic_cast<CLocalisation&>(o);
    for (uint32_t id = 0; id <= 22; ++id)
      if (loc.GetText(id).size() > 256) std::abort();
  });
  return 0;
}
