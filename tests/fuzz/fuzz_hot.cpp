// Frame tables: object file header and the 28-byte records.
#include "engine/CFrameDesc.h"
#include "engine/CHOTLoader.h"
#include "tests/fuzz/LoaderFuzz.h"

// Whatever table the loader accepts must hold at least one record and must answer for frame
// numbers beyond its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CHOTLoader>(data, size, [](CObject& o) {
    auto& fd = dynamic_cast<CFrameDesc&>(o);
    if (fd.Count() == 0) std::abort();
    RECT r;
    POINT p;
    // With one record the numbers are 0, 1, 1, 2 and 0xFFFFFFFF, so four of the five lie past the
    // table.
    for (uint32_t n : {0u, 1u, fd.Count(), fd.Count() + 1, 0xFFFFFFFFu}) {
      fd.GetFrameRect(&r, n);
      fd.GetFrameOffset(&p, n);
    }
    fd.GetMaxFrameWidth();
  });
  return 0;
}
