/*
 * Prepares a 24-bit effect picture for quick lookups by pixel: pointers to each row's channels and
 * a packed 8-bit mask of occlusion planes. Build validates the picture, then fills both; the read
 * functions answer 0 outside it. The row tables point into the source picture, which is not owned
 * here and must outlive them, while the mask is owned and deleted. The zones are set separately
 * and serve only the zone queries.
 */
#include "engine/CFXMask.h"

#include <utility>

#include "engine/CBitmap.h"
#include "engine/CResource.h"
#include "engine/CResourceManager.h"
#include "engine/DrawFlags.h"

CFXMask::CFXMask() : CObject(CATEGORY_ELEMENT, KIND_FX_MASK) {}

CFXMask::~CFXMask() { FreeMask(); }

void CFXMask::RegisterBuilder() {
  CResourceManager::RegisterBuilder(kClassCode, [](CResource& resource, ObjectId objectId) -> CObject* {
    CFXMask* m = Build(CResourceManager::BitmapOf(resource));
    if (m) {
      m->id = objectId;
      m->changed = 1;
    }
    return m;
  });
}

CFXMask* CFXMask::Build(CBitmap* picture) {
  // The row tables hold 600 rows and the channels are read 3 bytes a pixel.
  if (!picture || picture->bits != 24 || picture->height > kMaxRows || picture->height == 0 || !picture->data)
    return nullptr;
  // Each row must hold three bytes a pixel and all rows must fit the buffer, because later reads
  // check only coordinates. The 64-bit products keep huge sizes from wrapping past the test.
  if (picture->stride < static_cast<uint64_t>(picture->width) * 3 ||
      static_cast<uint64_t>(picture->height) * picture->stride > picture->size)
    return nullptr;
  auto* m = new CFXMask;
  m->source = picture;
  m->IndexSourceRows();
  m->BuildMask();
  return m;
}

int32_t CFXMask::IndexSourceRows() {
  if (!source || !source->data) return 1;
  const uint32_t rows = source->height < kMaxRows ? source->height : kMaxRows;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* start = source->Row(y);
    blueRows[y] = start;
    greenRows[y] = start + 1;
    redRows[y] = start + 2;
  }
  return 1;
}

int32_t CFXMask::BuildMask() {
  FreeMask();
  if (!source || source->bits != 24 || !source->data) return 1;
  auto* m = new CBitmap;
  m->id = source->id;
  m->changed = 1;
  // If this fails, mask stays null and PlanesAt answers 0 everywhere, while the channel reads
  // still work.
  if (!m->Create(source->width, source->height, 8)) {
    delete m;
    return 1;
  }
  for (uint32_t y = 0; y < source->height; ++y) {
    const uint8_t* in = source->Row(y);
    uint8_t* out = m->Row(y);
    for (uint32_t x = 0; x < source->width; ++x) {
      const uint8_t b = in[3 * x], g = in[3 * x + 1];
      // Blue bit 7 becomes bit 0 and green bits 3 to 7 become bits 1 to 5; the floor type is
      // masked off. Green 0x2F with blue 0x80 gives 0x0A | 0x01 = 0x0B.
      out[x] = static_cast<uint8_t>((b >> 7) | ((g >> 2) & 0x3E));
    }
  }
  mask = m;
  return 1;
}

void CFXMask::FreeMask() {
  delete mask;
  // Cleared so that a rebuild or the destructor does not delete the same mask twice.
  mask = nullptr;
}

void CFXMask::SetZoneRows(int32_t zone, int32_t rowA, int32_t rowB) {
  if (zone < 1 || zone > 5 || !source) return;
  RECT& z = zones[zone - 1];
  z = RECT{0, rowA, static_cast<int32_t>(source->width) - 1, rowB};
  if (z.right < z.left) std::swap(z.left, z.right);
  if (z.bottom < z.top) std::swap(z.top, z.bottom);
}

const uint8_t* CFXMask::ChannelAt(const uint8_t* const* rows, int32_t x, int32_t y) const {
  // Negative values are rejected before the casts, which would turn them into large unsigned
  // numbers.
  if (!source || x < 0 || y < 0 || static_cast<uint32_t>(x) >= source->width ||
      static_cast<uint32_t>(y) >= source->height || static_cast<uint32_t>(y) >= kMaxRows || !rows[y])
    return nullptr;
  return rows[y] + 3 * static_cast<int64_t>(x);
}

uint8_t CFXMask::RedAt(int32_t x, int32_t y) const {
  const uint8_t* p = ChannelAt(redRows, x, y);
  return p ? *p : 0;
}

uint8_t CFXMask::GreenAt(int32_t x, int32_t y) const {
  const uint8_t* p = ChannelAt(greenRows, x, y);
  return p ? *p : 0;
}

uint8_t CFXMask::BlueAt(int32_t x, int32_t y) const {
  const uint8_t* p = ChannelAt(blueRows, x, y);
  return p ? *p : 0;
}

uint8_t CFXMask::PlanesAt(int32_t x, int32_t y) const {
  if (!mask || x < 0 || y < 0 || static_cast<uint32_t>(x) >= mask->width || static_cast<uint32_t>(y) >= mask->height)
    return 0;
  return mask->Row(static_cast<uint32_t>(y))[x];
}

float CFXMask::ScalePercentAt(int32_t x, int32_t y) const {
  // Depth 0 gives 7 percent, 128 gives 120 and 255 about 232.
  return static_cast<float>(RedAt(x, y)) * 0.8828125f + 7.0f;
}

bool CFXMask::ZoneContains(int32_t zone, int32_t x, int32_t y) const {
  if (zone < 1 || zone > 5) return false;
  const RECT& z = zones[zone - 1];
  // Right and bottom edges are excluded, so a zone still at its initial -1 values contains no
  // point.
  return x >= z.left && x < z.right && y >= z.top && y < z.bottom;
}

uint32_t CFXMask::ZoneMaskBits(int32_t x, int32_t y) const {
  uint32_t bits = 0;
  // Zones may overlap, so several bits can be set: a point in zones 1 and 3 gets DRAW_MASK_BIT1
  // and that bit shifted left by two.
  for (int32_t n = 1; n <= 5; ++n)
    if (ZoneContains(n, x, y)) bits |= uint32_t{DRAW_MASK_BIT1} << (n - 1);
  return bits;
}
