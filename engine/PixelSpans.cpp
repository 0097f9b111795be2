/*
 * Copies and blends rows of 16-bit pixels, eight or more at a time where the build has SSE2, with
 * plain loops for what is left. Copy picks its width on each call from the processor's features
 * and the shared limit g_widest; mirrored copies and blends stay at eight pixels. Blend works out
 * its weights once in the constructor, and its vector and scalar forms must give identical pixels,
 * since one row can pass through both.
 */
#include "engine/PixelSpans.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace spans {

namespace {

#ifdef BROKEL_SPANS_SSE2

// Words 01234567 become 32107654 after the two half shuffles, and swapping the halves gives
// 76543210.
inline __m128i Reverse8(__m128i v) {
  v = _mm_shufflelo_epi16(v, 0x1B);
  v = _mm_shufflehi_epi16(v, 0x1B);
  return _mm_shuffle_epi32(v, 0x4E);
}

// CopyAvx2 is built for AVX2 whatever the build flags, so call this only after HaveAvx2 has said
// yes.
void CopyAvx2Out(uint16_t* dst, const uint16_t* src, int32_t count) { CopyAvx2(dst, src, count); }

#endif

}  // namespace

namespace {
// An upper limit, not a choice: starting at the widest leaves the decision to the processor.
// Relaxed order is enough because no other data is published through it.
std::atomic<Path> g_widest{Path::kAvx512};
}  // namespace

void AllowWidePath(bool allowed) { LimitPath(allowed ? Path::kAvx512 : Path::kSse2); }

void LimitPath(Path widest) { g_widest.store(widest, std::memory_order_relaxed); }

bool HaveAvx2() {
#ifdef BROKEL_SPANS_SSE2
  // The processor is asked once, but the limit is read on every call, so LimitPath takes effect
  // from the next copy.
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return have && g_widest.load(std::memory_order_relaxed) >= Path::kAvx2;
#else
  return false;
#endif
}

bool HaveAvx512() {
#ifdef BROKEL_SPANS_SSE2
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  }();
  return have && g_widest.load(std::memory_order_relaxed) >= Path::kAvx512;
#else
  return false;
#endif
}

void Copy(uint16_t* dst, const uint16_t* src, int32_t count) {
#ifdef BROKEL_SPANS_SSE2
  if (HaveAvx2()) {
    CopyAvx2Out(dst, src, count);
  } else {
    CopySse2(dst, src, count);
  }
#else
  // The count is in pixels, hence two bytes each; the rows must not overlap.
  std::memcpy(dst, src, static_cast<size_t>(count) * 2);
#endif
}

void CopyReversed(uint16_t* dst, const uint16_t* src, int32_t count) {
  int32_t i = 0;
#ifdef BROKEL_SPANS_SSE2
  for (; i + 8 <= count; i += 8) {
    // Blocks are taken from the source's end: for count 20 they start at src[12] and src[4], and
    // the scalar loop mirrors src[3] down to src[0].
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + count - 8 - i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Reverse8(v));
  }
#endif
  for (; i < count; ++i) dst[i] = src[count - 1 - i];
}

Blend::Blend(int32_t level, bool is565_, uint16_t key_) : half(level == 50), is565(is565_), key(key_) {
  // The weight of the source in 256ths: level 30 gives 179, level 0 gives 256 and level 100 gives
  // 0.
  int32_t a = static_cast<int32_t>(std::lround((100 - level) * 0.01 * 256));
  // The unsigned cast catches negative weights too: level 101 gives -3, seen as 65533, and becomes
  // 256.
  if (static_cast<uint16_t>(a) > 256) a = 256;
  alpha = static_cast<uint16_t>(a);
  quarter = alpha / 4;
}

namespace {

inline uint16_t BlendOne(const Blend& b, uint16_t sp, uint16_t tp) {
  if (b.half) {
    // The mask clears the bit that each channel's shift drops into its lower neighbour, so the two
    // halves add without a carry between channels.
    const uint16_t m = b.is565 ? 0x7BEF : 0x3DEF;
    return static_cast<uint16_t>(((sp >> 1) & m) + ((tp >> 1) & m));
  }
  const int32_t shiftR = b.is565 ? 11 : 10, maxG = b.is565 ? 63 : 31;
  auto mix = [&](int32_t sc, int32_t tc, int32_t mask) {
    // The bias of 64 keeps the product positive when the source is darker, and quarter takes it
    // out again. With alpha 179, source 31 and target 0: 95 * 179 >> 8 is 66, less 44 leaves 22.
    return (tc + (((sc - tc + 64) * b.alpha) >> 8) - b.quarter) & mask;
  };
  const int32_t r = mix((sp >> shiftR) & 31, (tp >> shiftR) & 31, 31);
  const int32_t g = mix((sp >> 5) & maxG, (tp >> 5) & maxG, maxG);
  const int32_t bl = mix(sp & 31, tp & 31, 31);
  return static_cast<uint16_t>((r << shiftR) | (g << 5) | bl);
}

#ifdef BROKEL_SPANS_SSE2

// Eight pixels of the blend; key pixels of the source keep the target.
inline __m128i Blend8(const Blend& b, __m128i s, __m128i d) {
  __m128i out;
  if (b.half) {
    const __m128i m = _mm_set1_epi16(static_cast<int16_t>(b.is565 ? 0x7BEF : 0x3DEF));
    out = _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(s, 1), m), _mm_and_si128(_mm_srli_epi16(d, 1), m));
  } else {
    const __m128i five = _mm_set1_epi16(31);
    const __m128i gmask = _mm_set1_epi16(static_cast<int16_t>(b.is565 ? 63 : 31));
    const __m128i bias = _mm_set1_epi16(64);
    const __m128i alpha = _mm_set1_epi16(static_cast<int16_t>(b.alpha));
    const __m128i quarter = _mm_set1_epi16(static_cast<int16_t>(b.quarter));
    // The arithmetic wraps like the integer one and is cut to the channel.
    auto mix = [&](__m128i sc, __m128i tc, __m128i mask) {
      // The product is at most (63 + 64) * 256 = 32512, so the low 16 bits hold it whole and a
      // logical shift matches the scalar one.
      const __m128i prod = _mm_mullo_epi16(_mm_add_epi16(_mm_sub_epi16(sc, tc), bias), alpha);
      return _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(tc, _mm_srli_epi16(prod, 8)), quarter), mask);
    };
    __m128i r, g;
    if (b.is565) {
      // Red is the top field in 565, so the shift alone isolates it; in 555 bit 15 lies above red
      // and has to be masked off.
      r = mix(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11), five);
      r = _mm_slli_epi16(r, 11);
    } else {
      r = mix(_mm_and_si128(_mm_srli_epi16(s, 10), five), _mm_and_si128(_mm_srli_epi16(d, 10), five), five);
      r = _mm_slli_epi16(r, 10);
    }
    g = mix(_mm_and_si128(_mm_srli_epi16(s, 5), gmask), _mm_and_si128(_mm_srli_epi16(d, 5), gmask), gmask);
    const __m128i bl = mix(_mm_and_si128(s, five), _mm_and_si128(d, five), five);
    out = _mm_or_si128(_mm_or_si128(r, _mm_slli_epi16(g, 5)), bl);
  }
  // All eight pixels are blended first, then the key lanes are put back to the target. The
  // comparison covers all 16 bits of the source pixel.
  const __m128i isKey = _mm_cmpeq_epi16(s, _mm_set1_epi16(static_cast<int16_t>(b.key)));
  return _mm_or_si128(_mm_and_si128(isKey, d), _mm_andnot_si128(isKey, out));
}

#endif

}  // namespace

void Blend::Row(uint16_t* dst, const uint16_t* src, int32_t count) const {
  int32_t i = 0;
#ifdef BROKEL_SPANS_SSE2
  for (; i + 8 <= count; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend8(*this, s, d));
  }
#endif
  for (; i < count; ++i)
    if (src[i] != key) dst[i] = BlendOne(*this, src[i], dst[i]);
}

void Blend::RowReversed(uint16_t* dst, const uint16_t* src, int32_t count) const {
  int32_t i = 0;
#ifdef BROKEL_SPANS_SSE2
  for (; i + 8 <= count; i += 8) {
    // Reversing before the blend lines each source pixel up with its target, so the key test also
    // falls on the right lane.
    const __m128i s = Reverse8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + count - 8 - i)));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Blend8(*this, s, d));
  }
#endif
  for (; i < count; ++i) {
    const uint16_t s = src[count - 1 - i];
    if (s != key) dst[i] = BlendOne(*this, s, dst[i]);
  }
}

}  // namespace spans
