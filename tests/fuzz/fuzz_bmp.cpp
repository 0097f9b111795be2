// BMP images as archive parts: header checks, palette and row reads.
#include "engine/CBMPLoader.h"
#include "engine/CBitmap.h"
#include "tests/fuzz/LoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CBMPLoader>(data, size, [](CObject& o) {
    auto& b = dynamic_cast<CBitmap&>(o);
    // Widened to 64 bits so that a product beyond 32 bits cannot wrap round and match size.
    if (static_cast<uint64_t>(b.stride) * b.height != b.size) std::abort();
    volatile uint8_t sink = 0;
    // Reads at most eight rows: a height of 100 gives steps of 13, rows 0 to 91.
    for (uint32_t y = 0; y < b.height; y += 1 + b.height / 8) sink = sink + b.Row(y)[b.stride ? b.stride - 1 : 0];
    for (uint32_t i = 0; i < b.paletteCount; ++i) sink = sink + b.palette[i].red;
    b.IsOpaqueAt(-1, 1 << 20);
  });
  return 0;
}
