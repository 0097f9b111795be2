#pragma once
// Shared body of the loader fuzz targets: the input is offered to one loader
// from position 0 and, behind one lead byte, from position 1; a refusal must
// leave the position where it was, and whatever is accepted is handed to
// `probe` for a look at every field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/CObjectIO.h"
#include "platform/File.h"

template <class Loader, class Probe>
void FuzzLoader(const uint8_t* data, size_t size, Probe probe) {
  for (size_t lead = 0; lead < 2; ++lead) {
    std::vector<uint8_t> bytes(lead + size, 0xA5);
    if (size) std::memcpy(bytes.data() + lead, data, size);
    plat::MemoryFile file(bytes);
    file.Seek(static_cast<int64_t>(lead));
    Loader loader;
    std::unique_ptr<CObject> obj(loader.LoadFromHandle(&file, static_cast<uint32_t>(size)));
    if (!obj) {
      if (file.Tell() != lead) std::abort();
      continue;
    }
    probe(*obj);
  }
}
