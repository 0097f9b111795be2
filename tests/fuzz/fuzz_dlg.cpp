// The dialogue-data container: tag, total size and payload offset.
#include "engine/CDLGLoader.h"
#include "tests/fuzz/LoaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzLoader<CDLGLoader>(data, size, [size](CObject& o) {
    if (o.kind < KIND_DIALOG_DATA1 || o.kind > KIND_DIALOG_DATA3 || o.size > size) std::abort();
  });
  return 0;
}
