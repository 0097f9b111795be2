// Colour tables: object file header and both halves.
#include "engine/CColorLUT.h"
#include "engine/CLUTLoader.h"
#include "tests/fuzz/LoaderFuzz.h"

// Looks up the last colour of each half in a loaded table, then changes its key colour.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CLUTLoader>(data, size, [](CObject& o) {
    auto& lut = dynamic_cast<CColorLUT&>(o);
    // This has to come first: reading entry 255 below needs all 256.
    if (lut.count555 != 256 || lut.count565 != 256) std::abort();
    lut.FindIndex555(lut.table555[255]);
    lut.FindIndex565(lut.table565[255]);
    lut.SetKeyColor565(0xF81F);
  });
  return 0;
}
