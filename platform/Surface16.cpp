/*
 * Owns a block of 16-bit pixels, fills it, and copies rectangles between two such blocks with
 * clipping, a transparent key and nearest-neighbour scaling. Copy checks both surfaces, then hands
 * equal sizes to CopySameSize and differing ones to CopyStretched, which rely on those checks and
 * test neither for pixels nor for loss. Pixels move as raw 16-bit values, with no conversion
 * between 5-5-5 and 5-6-5. Lock, Fill and Copy refuse a lost surface until Restore, Create or
 * Release clears the flag.
 */
#include "platform/Surface16.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/BulkCopy.h"

namespace plat {

namespace {
constexpr int32_t kMaxSide = 16384;
constexpr size_t kAlignment = 64;
}  // namespace

// Memory from std::aligned_alloc has to go back through free, not delete[].
void Surface16::AlignedFree::operator()(uint16_t* p) const { std::free(p); }

bool Surface16::Create(int32_t width, int32_t height, bool is565) {
  // Released first, so a failed Create leaves an empty surface instead of the old picture.
  Release();
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  // Width 5 needs 10 bytes and gets a pitch of 12, or 6 pixels. Row halves the pitch, so it has to
  // stay even.
  const int32_t pitch = ((width * 2) + 3) & ~3;
  const int64_t count = static_cast<int64_t>(pitch / 2) * height;
  const size_t bytes = static_cast<size_t>(count) * sizeof(uint16_t);
  // The size passed to aligned_alloc is kept a multiple of the alignment: 36 bytes become 64.
  void* block = std::aligned_alloc(kAlignment, (bytes + kAlignment - 1) / kAlignment * kAlignment);
  if (!block) return false;
  std::memset(block, 0, bytes);
  pixels_.reset(static_cast<uint16_t*>(block));
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  is565_ = is565;
  lost_ = false;
  return true;
}

void Surface16::Release() {
  pixels_.reset();
  width_ = height_ = pitch_ = 0;
  lost_ = false;
}

Surface16::Result Surface16::Lock(uint16_t** pixels, int32_t* pitch) {
  if (!pixels_) return kInvalid;
  if (lost_) return kLost;
  *pixels = pixels_.get();
  *pitch = pitch_;
  return kOk;
}

bool Surface16::Restore() {
  if (!pixels_ || restoreFails_) return false;
  // A surface that is not lost keeps its picture, and Restore still succeeds.
  if (lost_) {
    std::memset(pixels_.get(), 0, static_cast<size_t>(pitch_) * height_);
    lost_ = false;
  }
  return true;
}

Surface16::Result Surface16::Fill(const Rect* rect, uint16_t colour) {
  if (!pixels_) return kInvalid;
  if (lost_) return kLost;
  const Rect r = rect ? Intersect(*rect, Bounds()) : Bounds();
  if (r.IsEmpty()) return kOk;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint16_t* row = Row(y);
    for (int32_t x = r.left; x < r.right; ++x) row[x] = colour;
  }
  return kOk;
}

void CopyRowKeyed(uint16_t* dst, const uint16_t* src, int32_t count, uint16_t key) {
  // Written as a select rather than a branch so the compiler can vectorise it.
  for (int32_t x = 0; x < count; ++x) {
    const uint16_t c = src[x];
    dst[x] = c == key ? dst[x] : c;
  }
}

namespace {

void CopySameSize(Surface16& dst, Rect d, const Surface16& src, Rect s, const uint16_t* key) {
  // Cut both rectangles by what either surface loses.
  const Rect db = dst.Bounds();
  const Rect sb = src.Bounds();
  // The larger overhang on each side is cut from both rectangles, so they stay equal in size and
  // the pixels stay paired. Target -3..7 with source 0..10 gives cutL 3: target 0..7, source
  // 3..10.
  int32_t cutL = std::max({0, db.left - d.left, sb.left - s.left});
  int32_t cutT = std::max({0, db.top - d.top, sb.top - s.top});
  int32_t cutR = std::max({0, d.right - db.right, s.right - sb.right});
  int32_t cutB = std::max({0, d.bottom - db.bottom, s.bottom - sb.bottom});
  d = Rect{d.left + cutL, d.top + cutT, d.right - cutR, d.bottom - cutB};
  s = Rect{s.left + cutL, s.top + cutT, s.right - cutR, s.bottom - cutB};
  if (d.IsEmpty()) return;
  const int32_t w = d.Width();
  const int32_t h = d.Height();
  const bool same = &dst == &src;
  if (!key && !same && d.left == 0 && s.left == 0 && w == dst.Width() && w == src.Width() &&
      dst.Pitch() == src.Pitch()) {
    // Whole rows of equal pitch lie in one block.
    CopyBytes(dst.Row(d.top), src.Row(s.top), static_cast<size_t>(dst.Pitch()) * h);
    return;
  }
  // Overlapping rows of one surface go bottom-up when the target lies lower.
  const bool upward = same && d.top > s.top;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t r = upward ? h - 1 - i : i;
    uint16_t* out = dst.Row(d.top + r) + d.left;
    const uint16_t* in = src.Row(s.top + r) + s.left;
    if (key) {
      // Shifted right within its own row, a direct pass would read pixels it had just written.
      // When out equals in, each pixel meets only itself and needs no buffer.
      if (same && out != in) {
        std::vector<uint16_t> tmp(in, in + w);
        CopyRowKeyed(out, tmp.data(), w, *key);
      } else {
        CopyRowKeyed(out, in, w, *key);
      }
    } else {
      CopyBytes(out, in, static_cast<size_t>(w) * 2);
    }
  }
}

void CopyStretched(Surface16& dst, const Rect& d, const Surface16& src, const Rect& s, const uint16_t* key) {
  const Rect visible = Intersect(d, dst.Bounds());
  if (visible.IsEmpty()) return;
  // The scale comes from the full rectangles, not the visible part, so clipping does not shift the
  // picture.
  const int64_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  std::vector<int32_t> columns(static_cast<size_t>(visible.Width()));
  for (int32_t x = visible.left; x < visible.right; ++x) {
    // Stretching source 0..4 to target 0..8 maps x = 5 to column 5 * 4 / 8 = 2.
    columns[static_cast<size_t>(x - visible.left)] = static_cast<int32_t>(s.left + (x - d.left) * sw / dw);
  }
  for (int32_t y = visible.top; y < visible.bottom; ++y) {
    const int64_t sy = s.top + (y - d.top) * sh / dh;
    // The source rectangle is not clipped beforehand; target pixels that map outside the source
    // keep their value.
    if (sy < 0 || sy >= src.Height()) continue;
    const uint16_t* in = src.Row(static_cast<int32_t>(sy));
    uint16_t* out = dst.Row(y);
    for (int32_t x = visible.left; x < visible.right; ++x) {
      const int32_t sx = columns[static_cast<size_t>(x - visible.left)];
      if (sx < 0 || sx >= src.Width()) continue;
      const uint16_t c = in[sx];
      if (key && c == *key) continue;
      out[x] = c;
    }
  }
}

}  // namespace

Surface16::Result Surface16::Copy(Surface16& dst, const Rect& dstRect, const Surface16& src, const Rect& srcRect,
                                  const uint16_t* key) {
  if (!dst.pixels_ || !src.pixels_) return kInvalid;
  if (dst.lost_ || src.lost_) return kLost;
  // An empty rectangle is an error here, unlike in Fill; one lying wholly outside its surface
  // still gives kOk.
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return kInvalid;
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    CopySameSize(dst, dstRect, src, srcRect, key);
    return kOk;
  }
  // Scaling in place would read pixels already overwritten, so the source is duplicated first.
  // Equal widths give equal pitches, which lets one block copy do it.
  if (&dst == &src) {
    Surface16 copy;
    if (!copy.Create(src.width_, src.height_, src.is565_)) return kInvalid;
    CopyBytes(copy.pixels_.get(), src.pixels_.get(), static_cast<size_t>(src.pitch_) * src.height_);
    CopyStretched(dst, dstRect, copy, srcRect, key);
  } else {
    CopyStretched(dst, dstRect, src, srcRect, key);
  }
  return kOk;
}

}  // namespace plat
