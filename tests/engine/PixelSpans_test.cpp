#include "engine/PixelSpans.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length up to several vectors, at every alignment of the target and
// of the source, on the wide path and on the SSE2 one: exactly the pixels of
// the run change, forwards and mirrored.
TEST(PixelSpansTest, CopiesExactlyTheRunAtEveryLengthAndAlignment) {
  constexpr int kMaxCount = 300, kPad = 80;
  std::vector<uint16_t> src(kMaxCount + 2 * kPad);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(0x1000 + i * 37);
  for (bool wide : {true, false}) {
    spans::AllowWidePath(wide);
    for (int count = 0; count <= kMaxCount; ++count)
      for (int dstAt = 0; dstAt < 32; ++dstAt)
        for (int srcAt = 0; srcAt < 8; ++srcAt)
          for (bool reversed : {false, true}) {
            // Over-aligned so that dstAt walks every position within a 64-byte line.
            alignas(64) uint16_t dst[kMaxCount + 2 * kPad];
            for (auto& d : dst) d = 0xBEEF;
            const uint16_t* from = src.data() + kPad + srcAt;
            if (reversed) {
              spans::CopyReversed(dst + dstAt, from, count);
            } else {
              spans::Copy(dst + dstAt, from, count);
            }
            for (int i = 0; i < kMaxCount + 2 * kPad; ++i) {
              const int k = i - dstAt;
              const uint16_t want = k < 0 || k >= count ? 0xBEEF : reversed ? from[count - 1 - k] : from[k];
              ASSERT_EQ(dst[i], want) << "count " << count << " at " << dstAt << "/" << srcAt
                                      << (reversed ? " reversed" : "") << (wide ? " wide" : " sse2");
            }
          }
  }
  spans::AllowWidePath(true);
}

}  // namespace
