/*
 * Finds a text by computing its slot's offset from the id.
 */
#include "engine/CLocalisation.h"

CLocalisation::CLocalisation() : CObject(CATEGORY_DATA, KIND_LOCALISATION) {}

std::string CLocalisation::GetText(uint32_t textId) const {
  uint64_t start, slot;
  if (textId >= 1 && textId <= 6) {
    start = (textId - 1) * 256ull;
    slot = 256;
  } else if (textId >= 10 && textId <= 20) {
    // Id 20 starts at 1536 + 640 = 2176 and ends at 2240, the full payload.
    start = 1536 + (textId - 10) * 64ull;
    slot = 64;
  } else {
    return kNoText;
  }
  // Keeps size - start below from wrapping around.
  if (!data || start >= size) return {};
  const char* text = static_cast<const char*>(data) + start;
  uint64_t limit = size - start < slot ? size - start : slot;
  uint64_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return std::string(text, n);
}
