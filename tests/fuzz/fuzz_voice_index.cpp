// Voice archives: the dialogue control's own directory reader, then a
// bounded read of every part it found, as a spoken line reads it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "adventure/CDialogControl.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MemoryFile file(data, size);
  std::vector<VoiceIndexEntry> index = CDialogControl::ReadVoiceIndex(file);
  std::vector<uint8_t> buffer(256);
  for (const VoiceIndexEntry& e : index) {
    if (e.sizes.size() != e.offsets.size()) std::abort();
    for (size_t k = 0; k < e.sizes.size(); ++k) {
      plat::SubFile part(file, e.offsets[k], e.sizes[k]);
      if (part.Size() > size) std::abort();
      part.Read(buffer.data(), buffer.size());
    }
  }
  return 0;
}
