#pragma once
// Row kernels of the software drawing: copying runs of 16-bit pixels forwards
// or mirrored, and blending them onto a target. SSE2 on every x86-64; the
// wider paths are taken only where the processor reports them.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define BROKEL_SPANS_SSE2 1
#endif

namespace spans {

// The vector paths, narrowest first.
enum class Path { kSse2, kAvx2, kAvx512 };

// Whether the wider (AVX2) copies run: the processor has them (asked once)
// and they are not switched off. Tests switch them off to check the SSE2 path.
bool HaveAvx2();
void AllowWidePath(bool allowed);
// Whether the masked 512-bit copies run (AVX-512 BW and VL with BMI2): the
// processor has them and the path is not limited below them.
bool HaveAvx512();
// The widest path taken from now on (the processor's own limit still holds);
// tests step through every path with it. AllowWidePath(true) lifts the limit.
void LimitPath(Path widest);

// Runs shorter than one vector: at most 7 pixels, as 8-, 4- and 2-byte moves.
inline void CopyShort(uint16_t* dst, const uint16_t* src, int32_t count) {
  if (count & 4) {
    std::memcpy(dst, src, 8);
    dst += 4;
    src += 4;
  }
  if (count & 2) {
    std::memcpy(dst, src, 4);
    dst += 2;
    src += 2;
  }
  if (count & 1) *dst = *src;
}

#ifdef BROKEL_SPANS_SSE2
// Whole vectors, then one more ending at the last pixel (it may overlap the
// one before; the pixels written twice are the same).
inline void CopySse2(uint16_t* dst, const uint16_t* src, int32_t count) {
  if (count < 8) {
    CopyShort(dst, src, count);
    return;
  }
  int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  if (i < count)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + count - 8),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + count - 8)));
}

// Whole vectors stored on 32-byte boundaries of the target (a store that
// crosses a cache line costs two), the first and the last unaligned and
// overlapping their neighbours.
__attribute__((target("avx2"))) inline void CopyAvx2(uint16_t* dst, const uint16_t* src, int32_t count) {
  using V = __m256i;
  if (count < 16) {
    CopySse2(dst, src, count);
    return;
  }
  const V first = _mm256_loadu_si256(reinterpret_cast<const V*>(src));
  const V last = _mm256_loadu_si256(reinterpret_cast<const V*>(src + count - 16));
  _mm256_storeu_si256(reinterpret_cast<V*>(dst), first);
  int32_t i = 16 - static_cast<int32_t>((reinterpret_cast<uintptr_t>(dst) & 31) >> 1);
  for (; i + 16 < count; i += 16)
    _mm256_store_si256(reinterpret_cast<V*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const V*>(src + i)));
  _mm256_storeu_si256(reinterpret_cast<V*>(dst + count - 16), last);
}
#endif

// dst[i] = src[i] for i < count.
void Copy(uint16_t* dst, const uint16_t* src, int32_t count);
// dst[i] = src[count - 1 - i] for i < count.
void CopyReversed(uint16_t* dst, const uint16_t* src, int32_t count);

// The translucent blend of a row: source pixels equal to key leave the target;
// level is the percentage of transparency (50 averages with the low bits
// dropped, any other level moves the target alpha / 256 of the way).
struct Blend {
  Blend(int32_t level, bool is565, uint16_t key);
  void Row(uint16_t* dst, const uint16_t* src, int32_t count) const;
  // The same with the source read right to left.
  void RowReversed(uint16_t* dst, const uint16_t* src, int32_t count) const;

  bool half;
  bool is565;
  uint16_t key;
  int32_t alpha;
  int32_t quarter;
};

}  // namespace spans
