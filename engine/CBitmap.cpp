/*
 * Owns the palette of a picture, sets up its pixel block and answers whether a point shows ink or
 * the key colour. Create makes the pixel block, and the two palette setters replace the palette
 * through NewPalette. IsOpaqueAt also needs colorTable and keyColor, which are not set here.
 */
#include "engine/CBitmap.h"

#include <new>

#include "engine/CColorLUT.h"

CBitmap::CBitmap() : CObject(CATEGORY_BITMAP, KIND_NONE) {}

CBitmap::~CBitmap() { Free(); }

int32_t CBitmap::Create(uint32_t w, uint32_t h, uint8_t bpp) {
  // Rows are padded to 4 bytes: 10 pixels at 8 bits take 12. The arithmetic is 64-bit, so it
  // cannot wrap before the limits are checked.
  uint64_t rowBytes = StrideFor(w, bpp);
  uint64_t bytes = rowBytes * h;
  if (w > kMaxDimension || h > kMaxDimension || rowBytes > 0xFFFFFFFFull) return 0;
  uint8_t* block = AllocBlock(bytes);
  // The size fields change only once the new block exists, so a failed allocation leaves them
  // alone.
  if (!block) return 0;
  width = w;
  height = h;
  bits = bpp;
  stride = static_cast<uint32_t>(rowBytes);
  SetData(block, static_cast<uint32_t>(bytes), 1);
  changed = 1;
  return 1;
}

int32_t CBitmap::Free() {
  SetData(nullptr, 0, 0);
  delete[] palette;
  palette = nullptr;
  paletteCount = 0;
  return 1;
}

PaletteEntry* CBitmap::NewPalette(uint32_t count) {
  // Entries start as zeros, and a count of 0 still allocates one. The old palette is freed only
  // after this succeeds.
  auto* p = new (std::nothrow) PaletteEntry[count == 0 ? 1 : count]();
  if (!p) return nullptr;
  delete[] palette;
  palette = p;
  paletteCount = count;
  changed = 1;
  return p;
}

void CBitmap::SetPaletteQuads(const uint8_t* entries, uint32_t count) {
  PaletteEntry* p = NewPalette(count);
  if (!p) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* q = entries + 4ull * i;
    p[i] = PaletteEntry{q[2], q[1], q[0], q[3]};
  }
}

void CBitmap::SetPaletteTriples(const uint8_t* entries, uint32_t count) {
  PaletteEntry* p = NewPalette(count);
  if (!p) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = entries + 3ull * i;
    p[i] = PaletteEntry{t[2], t[1], t[0], 0};
  }
}

// Points outside the picture are moved to the nearest edge pixel. A match with the key in either
// table makes the pixel transparent.
int32_t CBitmap::IsOpaqueAt(int32_t x, int32_t y) const {
  if (width == 0 || height == 0 || !data) return 0;
  if (bits != 8) return 1;
  // A sheet without a colour table has no key to compare with.
  if (!colorTable) return 1;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (static_cast<uint32_t>(x) >= width) x = static_cast<int32_t>(width - 1);
  if (static_cast<uint32_t>(y) >= height) y = static_cast<int32_t>(height - 1);
  uint8_t index = Row(static_cast<uint32_t>(y))[x];
  const CColorLUT& lut = *colorTable;
  if (index < lut.count555 && lut.table555[index] == keyColor) return 0;
  if (index < lut.count565 && lut.table565[index] == keyColor) return 0;
  return 1;
}
