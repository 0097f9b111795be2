#include "platform/BulkCopy.h"

#if defined(__SANITIZE_THREAD__)
#include <cstdint>
#include <emmintrin.h>

namespace plat {

// Vector loads and stores rather than a plain loop, which the compiler would
// turn back into a call of the checked memmove.
__attribute__((no_sanitize("thread"))) void CopyBytes(void* dst, const void* src, size_t bytes) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  if (d == s || bytes == 0) return;
  if (d < s || d >= s + bytes) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    for (; i < bytes; ++i) reinterpret_cast<volatile uint8_t*>(d)[i] = s[i];
  } else {
    size_t n = bytes;
    for (; n >= 16; n -= 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
    for (; n > 0; --n) reinterpret_cast<volatile uint8_t*>(d)[n - 1] = s[n - 1];
  }
}

}  // namespace plat
#endif
