#pragma once
// A 16-bit picture in ordinary memory (5-5-5 or 5-6-5), the stand-in for a
// display surface. Every rectangle handed to it is clipped to the surfaces
// involved, so a caller's bad rectangle can never write outside the pixels.
// A surface can be marked lost (tests do this) to drive the callers' restore
// paths: while lost every operation answers kLost and changes nothing.
#include <cstdint>
#include <memory>

#include "platform/Rect.h"

namespace plat {

struct PixelMasks {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  bool operator==(const PixelMasks&) const = default;
};
constexpr PixelMasks kMasks565{0xF800, 0x07E0, 0x001F};
constexpr PixelMasks kMasks555{0x7C00, 0x03E0, 0x001F};

class Surface16 {
 public:
  enum Result { kOk = 0, kLost = 1, kInvalid = 2 };

  Surface16() = default;
  Surface16(const Surface16&) = delete;
  Surface16& operator=(const Surface16&) = delete;

  // Width and height 1..16384; the pitch is the row size rounded up to 4 bytes.
  // The pixels start zeroed.
  bool Create(int32_t width, int32_t height, bool is565);
  void Release();
  bool IsCreated() const { return pixels_ != nullptr; }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Pitch() const { return pitch_; }  // bytes
  bool Is565() const { return is565_; }
  Rect Bounds() const { return Rect{0, 0, width_, height_}; }

  uint16_t* Pixels() { return pixels_.get(); }
  const uint16_t* Pixels() const { return pixels_.get(); }
  uint16_t* Row(int32_t y) { return pixels_.get() + static_cast<int64_t>(y) * (pitch_ / 2); }
  const uint16_t* Row(int32_t y) const { return pixels_.get() + static_cast<int64_t>(y) * (pitch_ / 2); }
  uint16_t At(int32_t x, int32_t y) const { return Row(y)[x]; }

  // Direct access; kLost while lost, kInvalid without pixels.
  Result Lock(uint16_t** pixels, int32_t* pitch);

  void SetLost() { lost_ = true; }
  bool IsLost() const { return lost_; }
  // Brings a lost surface back with cleared contents; false when restoring was
  // made to fail.
  bool Restore();
  void SetRestoreFails(bool fails) { restoreFails_ = fails; }

  // Fills the rectangle (null: the whole surface).
  Result Fill(const Rect* rect, uint16_t colour);

  // Copies srcRect of src onto dstRect of dst, stretched to nearest neighbour
  // when the sizes differ. With a key, source pixels equal to *key are skipped.
  // Pixels that fall outside either surface are left out. src may be dst.
  static Result Copy(Surface16& dst, const Rect& dstRect, const Surface16& src, const Rect& srcRect,
                     const uint16_t* key);

 private:
  // Rows start on a cache line when the pitch allows, as the vector copies like.
  struct AlignedFree {
    void operator()(uint16_t* p) const;
  };
  std::unique_ptr<uint16_t[], AlignedFree> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
  bool is565_ = true;
  bool lost_ = false;
  bool restoreFails_ = false;
};

// One row of pixels copied with the key colour transparent.
void CopyRowKeyed(uint16_t* dst, const uint16_t* src, int32_t count, uint16_t key);

}  // namespace plat
