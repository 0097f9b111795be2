#pragma once
#include <cstdint>
#include <vector>

#include "engine/DataId.h"

// One directory entry of an archive, with the absolute offset of every part
// (summed in 64 bits, so sizes that add up past 4 GiB cannot wrap around).
struct ArchiveEntry {
  DataId dataId = 0;
  std::vector<uint32_t> partSizes;
  std::vector<uint64_t> partOffsets;
};
