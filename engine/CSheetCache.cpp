#include "engine/CSheetCache.h"

#include <algorithm>
#include <cstring>

#include "engine/CBitmap.h"
#include "engine/PixelSpans.h"

namespace {

// The runs of a sheet are indexed with 16 bits, their pixels with 32.
constexpr uint32_t kMaxWidth = 0xFFFF;
constexpr uint32_t kVectorPixels = 32;

bool IsWholeSheet(const CBitmap& b) {
  return b.bits == 8 && b.data && b.width > 0 && b.height > 0 && b.width <= kMaxWidth && b.stride >= b.width &&
         static_cast<uint64_t>(b.height) * b.stride <= b.size &&
         uint64_t{b.width} * b.height + kVectorPixels <= UINT32_MAX;
}

bool Matches(const CSheetCache::Picture& p, const CBitmap& b, const uint16_t* table, uint16_t key, bool keyed) {
  return p.data == b.data && p.width == b.width && p.height == b.height && p.stride == b.stride && p.key == key &&
         p.keyed == keyed && std::memcmp(p.table, table, sizeof p.table) == 0;
}

std::unique_ptr<CSheetCache::Picture> Convert(const CBitmap& b, const uint16_t* table, uint16_t key, bool keyed) {
  auto p = std::make_unique<CSheetCache::Picture>();
  std::memcpy(p->table, table, sizeof p->table);
  p->key = key;
  p->keyed = keyed;
  p->data = b.data;
  p->width = b.width;
  p->height = b.height;
  p->stride = b.stride;
  p->rowStart.reserve(b.height + 1);
  p->pixels.assign(size_t{b.width} * b.height + kVectorPixels, key);
  p->maskWords = b.width / 64 + 2;
  p->masks.assign(size_t{p->maskWords} * b.height, 0);
  for (uint32_t y = 0; y < b.height; ++y) {
    p->rowStart.push_back(static_cast<uint32_t>(p->runs.size()));
    const uint8_t* in = b.Row(y);
    uint16_t* row = p->pixels.data() + size_t{y} * b.width;
    uint64_t* mask = p->masks.data() + size_t{y} * p->maskWords;
    for (uint32_t x = 0; x < b.width; ++x) row[x] = table[in[x]];
    uint32_t x = 0;
    while (x < b.width) {
      if (keyed) {
        while (x < b.width && row[x] == key) ++x;
        if (x == b.width) break;
      }
      const uint32_t start = x;
      if (keyed) {
        while (x < b.width && row[x] != key) ++x;
      } else {
        x = b.width;
      }
      p->runs.push_back(CSheetCache::Run{static_cast<uint16_t>(start), static_cast<uint16_t>(x - start),
                                         static_cast<uint32_t>(size_t{y} * b.width + start)});
      for (uint32_t i = start; i < x; ++i) mask[i / 64] |= uint64_t{1} << (i % 64);
      if (p->drawnBottom == 0) p->drawnTop = y;
      p->drawnBottom = y + 1;
      p->drawnLeft = p->drawnRight == 0 ? start : std::min(p->drawnLeft, start);
      p->drawnRight = std::max(p->drawnRight, x);
    }
  }
  p->rowStart.push_back(static_cast<uint32_t>(p->runs.size()));
  p->runs.shrink_to_fit();
  return p;
}

// Calls put(targetRowPixel, sourcePixels, count, reversed) for every part of
// a run that falls into source, row by row. A source as wide as the picture
// (as most draws are) cuts no run.
template <typename Put>
inline void ForEachRun(const CSheetCache::Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool mirror,
                       bool flip, Put put) {
  const int32_t h = source.Height();
  const CSheetCache::Run* runs = p.runs.data();
  const uint16_t* pixels = p.pixels.data();
  const uint32_t* rowStart = p.rowStart.data();
  const bool whole = source.left == 0 && source.right == static_cast<int32_t>(p.width);
  const int64_t step = flip ? -1 : 1;
  int64_t sy = flip ? source.bottom - 1 : source.top;
  for (int32_t r = 0; r < h; ++r, sy += step) {
    uint16_t* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target) + static_cast<int64_t>(r) * pitch);
    const CSheetCache::Run* run = runs + rowStart[sy];
    const CSheetCache::Run* end = runs + rowStart[sy + 1];
    if (whole) {
      if (mirror) {
        for (; run != end; ++run)
          put(out + (source.right - run->x - run->length), pixels + run->offset, run->length, true);
      } else {
        for (; run != end; ++run) put(out + run->x, pixels + run->offset, run->length, false);
      }
      continue;
    }
    for (; run != end; ++run) {
      const int32_t x0 = run->x, x1 = x0 + run->length;
      if (x1 <= source.left) continue;
      if (x0 >= source.right) break;
      const int32_t a = std::max(x0, source.left), b = std::min(x1, source.right);
      const uint16_t* in = pixels + run->offset + (a - x0);
      if (mirror) {
        put(out + (source.right - b), in, b - a, true);
      } else {
        put(out + (a - source.left), in, b - a, false);
      }
    }
  }
}

}  // namespace

size_t CSheetCache::Picture::Bytes() const {
  return sizeof(Picture) + rowStart.capacity() * sizeof(uint32_t) + runs.capacity() * sizeof(Run) +
         pixels.capacity() * sizeof(uint16_t) + masks.capacity() * sizeof(uint64_t);
}

CSheetCache::Sheet::Sheet(CSheetCache* owner) : owner_(owner) { owner_->sheets_.push_back(this); }

CSheetCache::Sheet::~Sheet() {
  if (owner_) owner_->Forget(this);
}

CSheetCache::~CSheetCache() {
  for (Sheet* s : sheets_) s->owner_ = nullptr;
}

void CSheetCache::Forget(Sheet* sheet) {
  for (const auto& p : sheet->pictures_) bytes_ -= p->Bytes();
  sheet->pictures_.clear();
  sheets_.erase(std::remove(sheets_.begin(), sheets_.end(), sheet), sheets_.end());
}

void CSheetCache::Remove(Sheet* sheet, size_t index) {
  bytes_ -= sheet->pictures_[index]->Bytes();
  sheet->pictures_.erase(sheet->pictures_.begin() + static_cast<std::ptrdiff_t>(index));
}

void CSheetCache::Trim(const Picture* keep) {
  while (bytes_ > budget_) {
    Sheet* oldestSheet = nullptr;
    size_t oldestIndex = 0;
    uint64_t oldest = UINT64_MAX;
    for (Sheet* s : sheets_) {
      for (size_t i = 0; i < s->pictures_.size(); ++i) {
        const Picture* p = s->pictures_[i].get();
        if (p != keep && p->lastUse < oldest) {
          oldest = p->lastUse;
          oldestSheet = s;
          oldestIndex = i;
        }
      }
    }
    if (!oldestSheet) return;
    Remove(oldestSheet, oldestIndex);
  }
}

void CSheetCache::SetBudget(size_t budget) {
  budget_ = budget;
  Trim(nullptr);
}

void CSheetCache::DropAll() {
  for (Sheet* s : sheets_) s->pictures_.clear();
  bytes_ = 0;
}

const CSheetCache::Picture* CSheetCache::Get(std::unique_ptr<Sheet>& slot, const CBitmap& bitmap, const uint16_t* table,
                                             uint16_t key, bool keyed) {
  if (!table || !IsWholeSheet(bitmap)) return nullptr;
  if (!slot) slot = std::make_unique<Sheet>(this);
  for (const auto& p : slot->pictures_) {
    if (Matches(*p, bitmap, table, key, keyed)) {
      p->lastUse = ++tick_;
      return p.get();
    }
  }
  // A picture that would take more than half the budget is not kept.
  const uint64_t estimate = uint64_t{bitmap.width} * bitmap.height * sizeof(uint16_t);
  if (estimate > budget_ / 2) return nullptr;
  std::unique_ptr<Picture> made = Convert(bitmap, table, key, keyed);
  if (made->Bytes() > budget_ / 2) return nullptr;
  if (slot->pictures_.size() >= kPicturesPerSheet) {
    size_t oldest = 0;
    for (size_t i = 1; i < slot->pictures_.size(); ++i)
      if (slot->pictures_[i]->lastUse < slot->pictures_[oldest]->lastUse) oldest = i;
    Remove(slot.get(), oldest);
  }
  made->lastUse = ++tick_;
  bytes_ += made->Bytes();
  ++conversions_;
  const Picture* kept = made.get();
  slot->pictures_.push_back(std::move(made));
  Trim(kept);
  return kept;
}

namespace {

// The opaque draw with the copy inlined into the row loop, once per kind of
// copy (flatten pulls the vector copy into the loop compiled for it).
__attribute__((flatten)) void DrawRunsSse2(const CSheetCache::Picture& p, const RECT& source, uint16_t* target,
                                           int32_t pitch, bool mirror, bool flip) {
  ForEachRun(p, source, target, pitch, mirror, flip, [](uint16_t* out, const uint16_t* in, int32_t n, bool rev) {
    if (rev) {
      spans::CopyReversed(out, in, n);
    } else {
#ifdef BROKEL_SPANS_SSE2
      spans::CopySse2(out, in, n);
#else
      std::memcpy(out, in, static_cast<size_t>(n) * 2);
#endif
    }
  });
}

#ifdef BROKEL_SPANS_SSE2
__attribute__((target("avx2"), flatten)) void DrawRunsAvx2(const CSheetCache::Picture& p, const RECT& source,
                                                           uint16_t* target, int32_t pitch, bool mirror, bool flip) {
  ForEachRun(p, source, target, pitch, mirror, flip, [](uint16_t* out, const uint16_t* in, int32_t n, bool rev) {
    if (rev) {
      spans::CopyReversed(out, in, n);
    } else {
      spans::CopyAvx2(out, in, n);
    }
  });
}

// Rows written 32 pixels a store, the undrawn ones masked off: the store
// count depends only on the width, so nothing in the loop waits on where a
// run ends (the loop is kept to the fewest operations a store, and unrolled
// for the usual widths: every operation more shows in the time; skipping the
// empty stores at a row's ends, with the branch it takes, measured slower).
// The source's left edge falls on a byte of the masks, so each store's mask
// is one 4-byte load; only the row's last store is cut to the draw's width.
// Loads past a row's end read the next row or the padding; stores past the
// width are masked off.
template <int kStores>
__attribute__((target("avx512bw,avx512vl,bmi2,avx2"))) void MaskedRows(const CSheetCache::Picture& p,
                                                                       const RECT& source, uint16_t* target,
                                                                       int32_t pitch, bool flip) {
  const int32_t h = source.Height(), w = source.Width();
  const int32_t n = kStores > 0 ? kStores : (w + 31) / 32;
  const uint32_t lastWidth = static_cast<uint32_t>(w - 32 * (n - 1));
  const int64_t width = p.width, maskBytes = int64_t{p.maskWords} * 8;
  const uint16_t* pixels = p.pixels.data() + source.left;
  const uint8_t* masks = reinterpret_cast<const uint8_t*>(p.masks.data()) + source.left / 8;
  const int64_t step = flip ? -1 : 1;
  int64_t sy = flip ? source.bottom - 1 : source.top;
  for (int32_t r = 0; r < h; ++r, sy += step) {
    uint16_t* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target) + static_cast<int64_t>(r) * pitch);
    const uint16_t* in = pixels + sy * width;
    const uint8_t* bits = masks + sy * maskBytes;
    uint32_t k;
    for (int32_t j = 0; j + 1 < n; ++j) {
      std::memcpy(&k, bits + 4 * j, sizeof k);
      _mm512_mask_storeu_epi16(out + 32 * j, k, _mm512_loadu_si512(in + 32 * j));
    }
    std::memcpy(&k, bits + 4 * (n - 1), sizeof k);
    _mm512_mask_storeu_epi16(out + 32 * (n - 1), _bzhi_u32(k, lastWidth), _mm512_loadu_si512(in + 32 * (n - 1)));
  }
}

// The source cut to the sheet's drawn rows and columns (its left edge kept on
// a byte of the masks), so a sheet with wide transparent margins takes fewer
// stores.
void DrawMasked(const CSheetCache::Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool flip) {
  using Rows = void (*)(const CSheetCache::Picture&, const RECT&, uint16_t*, int32_t, bool);
  static constexpr Rows kRows[] = {MaskedRows<0>, MaskedRows<1>, MaskedRows<2>, MaskedRows<3>, MaskedRows<4>};
  const int32_t left = std::max<int32_t>(source.left, static_cast<int32_t>(p.drawnLeft & ~7u));
  const int32_t right = std::min<int32_t>(source.right, static_cast<int32_t>(p.drawnRight));
  const int32_t top = std::max<int32_t>(source.top, static_cast<int32_t>(p.drawnTop));
  const int32_t bottom = std::min<int32_t>(source.bottom, static_cast<int32_t>(p.drawnBottom));
  if (left >= right || top >= bottom) return;
  const RECT drawn{left, top, right, bottom};
  // Flipped, the source's bottom row is the target's first.
  const int32_t skipped = flip ? source.bottom - bottom : top - source.top;
  uint16_t* at = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(target) + int64_t{skipped} * pitch) +
                 (left - source.left);
  const int32_t stores = (drawn.Width() + 31) / 32;
  kRows[stores < 5 ? stores : 0](p, drawn, at, pitch, flip);
}
#endif

}  // namespace

void CSheetCache::Draw(const Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool mirror, bool flip) {
#ifdef BROKEL_SPANS_SSE2
  if (!mirror && source.left % 8 == 0 && spans::HaveAvx512()) {
    DrawMasked(p, source, target, pitch, flip);
    return;
  }
  if (spans::HaveAvx2()) {
    DrawRunsAvx2(p, source, target, pitch, mirror, flip);
    return;
  }
#endif
  DrawRunsSse2(p, source, target, pitch, mirror, flip);
}

void CSheetCache::Blend(const Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool mirror, bool flip,
                        int32_t level, bool is565) {
  const spans::Blend blend(level, is565, p.key);
  ForEachRun(p, source, target, pitch, mirror, flip, [&](uint16_t* out, const uint16_t* in, int32_t n, bool rev) {
    if (rev) {
      blend.RowReversed(out, in, n);
    } else {
      blend.Row(out, in, n);
    }
  });
}
