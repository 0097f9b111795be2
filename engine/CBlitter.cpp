/*
 * Turns rectangles of 8-bit sheets into 16-bit screen pixels through a colour table, and blends or
 * fades 16-bit pixels. The five blit members all lead to Convert, which checks its input, chooses
 * the table and a row function, and calls that function once for each target row. They need a
 * target from SetTarget, while the mask from SetMask is optional. Key colour and tint are members
 * read at the time of the call, and tinted blits share one buffer for the adjusted table.
 * BlendTranslucent and Fade take their surfaces as arguments instead.
 */
#include "engine/CBlitter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/PixelSpans.h"

namespace {

constexpr uint32_t kTableSize = 256;

// Convert fills most fields once for a blit. Only src, dst and the mask fields maskRow, maskLo and
// maskHi change from row to row.
struct RowArgs {
  uint16_t* dst;
  const uint8_t* src;  // the source row
  int32_t count;       // target pixels
  int32_t first;       // first source column (1:1) or its 16.16 position (scaled)
  int32_t step;        // 16.16 column step of the scaled members
  const uint16_t* table;
  uint16_t key;
  uint16_t colour;
  const uint8_t* maskRow;  // mask byte of target column maskLo; columns [maskLo, maskHi) lie on the mask
  int32_t maskLo, maskHi;
  uint8_t maskBits;
  int32_t keyIndex;  // the one index whose colour is the key; -1 none, -2 several
};

enum Kind { kPlain, kMasked, kSilhouette };

// The choices are template parameters, so the loop does not test at run time for features the blit
// lacks. The order matters: mask and silhouette settle the colour first, and the key test comes
// last, so a pixel masked to the key colour also leaves the target alone when the key is
// transparent.
template <bool kScaled, bool kMirror, bool kKeyTransparent, Kind kKind>
void ConvertRow(const RowArgs& a) {
  uint16_t* const d = a.dst;
  const uint8_t* const s = a.src;
  const uint16_t* const table = a.table;
  const uint16_t key = a.key;
  int32_t x = a.first;
  for (int32_t i = 0; i < a.count; ++i) {
    int32_t column;
    if constexpr (kScaled) {
      // The upper 16 bits are the column: from column 5 with a step of 1.5 (0x18000) the columns
      // are 5, 6, 8, 9.
      column = x >> 16;
      x = kMirror ? x - a.step : x + a.step;
    } else {
      column = kMirror ? a.first - i : a.first + i;
    }
    uint16_t c = table[s[column]];
    if constexpr (kKind == kMasked) {
      // maskRow already points at the mask byte for maskLo, hence the subtraction. The range test
      // comes first because maskRow is null for rows off the mask.
      if (i >= a.maskLo && i < a.maskHi && (a.maskRow[i - a.maskLo] & a.maskBits)) c = key;
    } else if constexpr (kKind == kSilhouette) {
      c = c == key ? key : a.colour;
    }
    if constexpr (kKeyTransparent) {
      d[i] = c == key ? d[i] : c;
    } else {
      d[i] = c;
    }
  }
}

// The plain forward rows, the bulk of every frame, without the generic indexing.
void ConvertRowPlain(const RowArgs& a) {
  const uint8_t* s = a.src + a.first;
  for (int32_t i = 0; i < a.count; ++i) a.dst[i] = a.table[s[i]];
}
// Compares colours instead of indices, as needed when several indices turn into the key colour.
void ConvertRowPlainKeyedGeneric(const RowArgs& a) {
  const uint8_t* s = a.src + a.first;
  const uint16_t key = a.key;
  for (int32_t i = 0; i < a.count; ++i) {
    const uint16_t c = a.table[s[i]];
    a.dst[i] = c == key ? a.dst[i] : c;
  }
}

// Sheets have one transparent index and long runs of it or of ink: eight
// source bytes are tested at once, so a run of key pixels costs one compare
// and a run of ink is converted without a test per pixel.
void ConvertRowPlainKeyedIndex(const RowArgs& a) {
  const uint8_t* s = a.src + a.first;
  uint16_t* d = a.dst;
  const uint16_t* table = a.table;
  const uint8_t k = static_cast<uint8_t>(a.keyIndex);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  // Repeats the key index in all eight bytes: index 0x12 gives 0x1212121212121212.
  const uint64_t pattern = kOnes * k;
  int32_t i = 0;
  for (; i + 8 <= a.count; i += 8) {
    uint64_t v;
    std::memcpy(&v, s + i, 8);
    const uint64_t x = v ^ pattern;  // zero bytes are key pixels
    if (x == 0) continue;
    // The bit trick gives zero exactly when no byte of x is zero, so none of the eight pixels is
    // the key. The packing below takes the lowest byte as the first pixel, which holds only on
    // little-endian machines; others use the loop.
    if (std::endian::native == std::endian::little && ((x - kOnes) & ~x & kHighs) == 0) {
      // Eight pixels from the one load, written as two 64-bit stores.
      const uint64_t lo = uint64_t{table[v & 0xFF]} | uint64_t{table[(v >> 8) & 0xFF]} << 16 |
                          uint64_t{table[(v >> 16) & 0xFF]} << 32 | uint64_t{table[(v >> 24) & 0xFF]} << 48;
      const uint64_t hi = uint64_t{table[(v >> 32) & 0xFF]} | uint64_t{table[(v >> 40) & 0xFF]} << 16 |
                          uint64_t{table[(v >> 48) & 0xFF]} << 32 | uint64_t{table[v >> 56]} << 48;
      std::memcpy(d + i, &lo, 8);
      std::memcpy(d + i + 4, &hi, 8);
    } else {
      // Blocks that mix key and ink are handled pixel by pixel, and key pixels are not written.
      for (int32_t j = 0; j < 8; ++j)
        if (s[i + j] != k) d[i + j] = table[s[i + j]];
    }
  }
  // The pixels left over from the blocks of eight: of 21, the last 5.
  for (; i < a.count; ++i)
    if (s[i] != k) d[i] = table[s[i]];
}

// With no index on the key colour nothing can be transparent, so the unkeyed loop does the same
// work without tests.
void ConvertRowPlainKeyed(const RowArgs& a) {
  if (a.keyIndex == -1) {
    ConvertRowPlain(a);
  } else if (a.keyIndex >= 0) {
    ConvertRowPlainKeyedIndex(a);
  } else {
    ConvertRowPlainKeyedGeneric(a);
  }
}

using RowFn = void (*)(const RowArgs&);

template <bool kScaled, bool kMirror, bool kKeyTransparent>
RowFn PickKind(int kind) {
  switch (kind) {
    case kMasked: return &ConvertRow<kScaled, kMirror, kKeyTransparent, kMasked>;
    case kSilhouette: return &ConvertRow<kScaled, kMirror, kKeyTransparent, kSilhouette>;
    default: return &ConvertRow<kScaled, kMirror, kKeyTransparent, kPlain>;
  }
}

// Maps the run-time choices to one compiled row function, so they are decided once for a blit.
// Plain unscaled forward rows go to the handwritten loops.
RowFn PickRow(bool scaled, bool mirror, bool keyTransparent, int kind) {
  if (!scaled && !mirror && kind == kPlain) return keyTransparent ? &ConvertRowPlainKeyed : &ConvertRowPlain;
  if (scaled) {
    if (mirror) return keyTransparent ? PickKind<true, true, true>(kind) : PickKind<true, true, false>(kind);
    return keyTransparent ? PickKind<true, false, true>(kind) : PickKind<true, false, false>(kind);
  }
  if (mirror) return keyTransparent ? PickKind<false, true, true>(kind) : PickKind<false, true, false>(kind);
  return keyTransparent ? PickKind<false, false, true>(kind) : PickKind<false, false, false>(kind);
}

// maxG is both the largest green value and the mask that extracts it. Red and blue have five bits
// in both formats, with blue in the lowest.
struct Channels {
  int32_t shiftR, shiftG, maxG;
};
constexpr Channels k555{10, 5, 31};
constexpr Channels k565{11, 5, 63};

// 555 wins if both format flags are set, the same order as in Convert.
const Channels* ChannelsOf(uint32_t flags) {
  if (flags & BLIT_FORMAT_555) return &k555;
  if (flags & BLIT_FORMAT_565) return &k565;
  return nullptr;
}

// Components must already be in range, since an excess bit would spill into the next channel. In
// 565, red 31, green 0 and blue 1 give 0xF801.
uint16_t Pack(const Channels& ch, int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>((r << ch.shiftR) | (g << ch.shiftG) | b);
}

// Shifts every colour by a fixed amount taken from the tint percentage. At 25 percent red and blue
// move by 8 of their 32 steps and 6-bit green by 16 of its 64. Darkening takes red 20 to 12 and
// red 5 to 0, as results stop at the ends of the range.
void AdjustTable(uint16_t* out, const uint16_t* table, uint32_t count, uint32_t flags, int32_t tint, uint16_t key,
                 const Channels& ch) {
  tint = std::clamp(tint, 0, 100);
  const int32_t k5 = static_cast<int32_t>(std::lround(tint * 0.01 * 32));
  const int32_t kg = ch.maxG == 63 ? static_cast<int32_t>(std::lround(tint * 0.01 * 64)) : k5;
  const bool darken = flags & BLIT_DARKEN;
  count = std::min(count, kTableSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t c = table[i];
    // The key colour passes unchanged, otherwise a tint would make the transparent parts of a
    // sheet visible.
    if (c == key) {
      out[i] = c;
      continue;
    }
    int32_t r = (c >> ch.shiftR) & 31, g = (c >> ch.shiftG) & ch.maxG, b = c & 31;
    // Darkening wins if both flags are set.
    if (darken) {
      r = std::max(0, r - k5);
      g = std::max(0, g - kg);
      b = std::max(0, b - k5);
    } else {
      r = std::min(31, r + k5);
      g = std::min(ch.maxG, g + kg);
      b = std::min(31, b + k5);
    }
    out[i] = Pack(ch, r, g, b);
  }
}

// The pitch is in bytes while the pixels have two, so the step is made on a byte pointer, in 64
// bits.
uint16_t* RowOf(uint16_t* base, int32_t pitch, int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(base) + static_cast<int64_t>(y) * pitch);
}
const uint16_t* RowOf(const uint16_t* base, int32_t pitch, int32_t y) {
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(base) + static_cast<int64_t>(y) * pitch);
}

}  // namespace

CBlitter::CBlitter() {
  adjustedTable = new uint16_t[kTableSize]();
  // Each row scales a channel by level / 32: level 16 turns 31 into 15, and level 32 leaves it
  // unchanged. Levels start at 1, so row 0 belongs to level 1.
  for (int32_t level = 1; level <= 32; ++level) {
    for (int32_t c = 0; c < 32; ++c) fadeTable5[level - 1][c] = static_cast<uint8_t>((level * c) >> 5);
    for (int32_t c = 0; c < 64; ++c) fadeTable6[level - 1][c] = static_cast<uint8_t>((level * c) >> 5);
  }
}

CBlitter::~CBlitter() { delete[] adjustedTable; }

// Keeps the pointer, not a copy, so the pixels must stay valid for the blits that follow. Width
// and height are in pixels, pitch in bytes.
void CBlitter::SetTarget(uint16_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  targetPixels = pixels;
  targetWidth = width;
  targetHeight = height;
  targetPitch = pitch;
}

// A null pointer turns masking off, and masked blits then draw as plain ones. The mask is not
// copied either.
int32_t CBlitter::SetMask(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  maskPixels = pixels;
  maskWidth = pixels ? width : 0;
  maskHeight = pixels ? height : 0;
  maskStride = pixels ? stride : 0;
  return 1;
}

int32_t CBlitter::Blit(CBitmap* bitmap, const RECT* source, const RECT* target, uint32_t flags) {
  return Convert(bitmap, source, target, nullptr, false, kPlain, 0, flags);
}
int32_t CBlitter::BlitScaled(CBitmap* bitmap, const RECT* source, const RECT* target, uint32_t flags) {
  return Convert(bitmap, source, target, nullptr, true, kPlain, 0, flags);
}
int32_t CBlitter::BlitMasked(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin,
                             uint32_t flags) {
  return Convert(bitmap, source, target, maskOrigin, false, kMasked, 0, flags);
}
int32_t CBlitter::BlitMaskedScaled(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin,
                                   uint32_t flags) {
  return Convert(bitmap, source, target, maskOrigin, true, kMasked, 0, flags);
}
int32_t CBlitter::BlitSilhouette(CBitmap* bitmap, const RECT* source, const RECT* target, uint16_t colour,
                                 uint32_t flags) {
  return Convert(bitmap, source, target, nullptr, false, kSilhouette, colour, flags);
}

// Returns 0 before touching the target if a check fails, and 1 after drawing. Nothing is clipped:
// a rectangle that reaches outside the sheet or the target is refused, so callers must clip
// beforehand.
int32_t CBlitter::Convert(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin,
                          bool scaled, Member member, uint16_t colour, uint32_t flags) {
  if (!bitmap || !source || !target || !targetPixels || bitmap->bits != 8 || !bitmap->data) return 0;
  // The block must really hold height x stride bytes, and a row must hold a byte for each column,
  // because the row loops check neither.
  if (static_cast<uint64_t>(bitmap->height) * bitmap->stride > bitmap->size || bitmap->stride < bitmap->width) return 0;
  const CColorLUT* lut = bitmap->colorTable;
  if (!lut) return 0;
  const uint16_t* table;
  uint32_t count;
  if (flags & BLIT_FORMAT_555) {
    table = lut->table555;
    count = lut->count555;
  } else if (flags & BLIT_FORMAT_565) {
    table = lut->table565;
    count = lut->count565;
  } else {
    return 0;
  }
  // A source byte can be any value up to 255, so a shorter table would be read past its end.
  if (!table || count < kTableSize) return 0;

  const RECT& s = *source;
  const int64_t bw = bitmap->width, bh = bitmap->height;
  if (s.left < 0 || s.top < 0 || s.left >= s.right || s.top >= s.bottom || s.right > bw || s.bottom > bh) return 0;
  RECT t = *target;
  // Unscaled blits use only the left and top of the target rectangle and take the size from the
  // source.
  if (!scaled) {
    t.right = t.left + s.Width();
    t.bottom = t.top + s.Height();
  }
  if (t.left < 0 || t.top < 0 || t.left >= t.right || t.top >= t.bottom || t.right > targetWidth ||
      t.bottom > targetHeight)
    return 0;

  // Set-up shared by every 8-bit member.
  const bool flip = flags & BLIT_FLIP_ROWS;
  const bool mirror = flags & BLIT_MIRROR;
  // A flipped picture starts at its last source row and steps upward. The bottom edge is
  // exclusive, hence the minus one.
  sourceRowStep = flip ? -static_cast<int64_t>(bitmap->stride) : bitmap->stride;
  sourceRow = bitmap->Pixels() + static_cast<int64_t>(flip ? s.bottom - 1 : s.top) * bitmap->stride;
  currentTable = table;
  if (flags & (BLIT_DARKEN | BLIT_BRIGHTEN)) {
    AdjustTable(adjustedTable, table, kTableSize, flags, tintPercent, keyColor, (flags & BLIT_FORMAT_555) ? k555 : k565);
    currentTable = adjustedTable;
  }
  // Moves the six mask flags down to bits 0 to 5 for comparison with a mask byte: BLIT_MASK_BIT2
  // becomes 4.
  maskBits = static_cast<uint8_t>((flags & BLIT_MASK_BITS) >> 24);

  const int32_t srcW = s.Width(), srcH = s.Height();
  const int32_t tw = t.Width(), th = t.Height();
  int32_t stepX = 0, stepY = 0;
  if (scaled) {
    // Dividing the distances between end pixels lets both ends match: 3 source columns over 5
    // target pixels give a step of 0.5 and the columns 0, 0, 1, 1, 2. The division rounds down, so
    // the last column is never passed. A target one pixel wide keeps step 0, which also avoids a
    // division by zero.
    if (tw >= 2) stepX = static_cast<int32_t>((static_cast<int64_t>(srcW - 1) << 16) / (tw - 1));
    if (th >= 2) stepY = static_cast<int32_t>((static_cast<int64_t>(srcH - 1) << 16) / (th - 1));
  }
  const bool masked = member == kMasked && maskPixels && maskOrigin && maskBits;
  const int kind = masked ? kMasked : (member == kSilhouette ? kSilhouette : kPlain);
  const RowFn row = PickRow(scaled, mirror, flags & BLIT_KEY_TRANSPARENT, kind);

  RowArgs a{};
  a.count = tw;
  a.step = stepX;
  a.table = currentTable;
  a.key = keyColor;
  a.colour = colour;
  a.maskBits = maskBits;
  a.keyIndex = -1;
  if (flags & BLIT_KEY_TRANSPARENT) {
    // Which indices turn into the key colour decides the fastest plain loop.
    for (uint32_t i = 0; i < kTableSize; ++i) {
      // Reads the table in use, after any tint, because a tint can move further entries onto the
      // key colour. A second match settles the result as -2.
      if (currentTable[i] != keyColor) continue;
      if (a.keyIndex != -1) {
        a.keyIndex = -2;
        break;
      }
      a.keyIndex = static_cast<int32_t>(i);
    }
  }
  if (scaled) {
    // Columns below kMaxDimension still fit in 32 bits after the shift: 8191 becomes 536,805,376.
    a.first = (mirror ? s.right - 1 : s.left) << 16;
  } else {
    // Mirrored rows start at the last source column and walk left.
    a.first = mirror ? s.right - 1 : s.left;
  }
  int32_t y = 0;
  for (int32_t r = 0; r < th; ++r) {
    // For unscaled blits stepY is 0 and the row number is used directly.
    const int32_t sourceIndex = scaled ? (y >> 16) : r;
    y += stepY;
    a.src = sourceRow + sourceIndex * sourceRowStep;
    a.dst = RowOf(targetPixels, targetPitch, t.top + r) + t.left;
    if (masked) {
      // Pixels off the mask are not masked.
      const int64_t my = static_cast<int64_t>(maskOrigin->y) + r;
      // Emptied for each row, so a row above or below the mask does not reuse the range of the one
      // before it.
      a.maskLo = a.maskHi = 0;
      a.maskRow = nullptr;
      if (my >= 0 && my < maskHeight) {
        // The mask origin is the mask position under the target's top left corner. With x = -3, a
        // mask 5 wide and 10 target pixels, lo is 3 and hi is 8, so target columns 3 to 7 use mask
        // columns 0 to 4.
        const int64_t lo = std::max<int64_t>(0, -static_cast<int64_t>(maskOrigin->x));
        const int64_t hi = std::min<int64_t>(tw, static_cast<int64_t>(maskWidth) - maskOrigin->x);
        if (lo < hi) {
          a.maskLo = static_cast<int32_t>(lo);
          a.maskHi = static_cast<int32_t>(hi);
          a.maskRow = maskPixels + my * maskStride + (maskOrigin->x + lo);
        }
      }
    }
    row(a);
  }
  return 1;
}

// Takes its size from the source rectangle and only the left and top from the target rectangle.
// Neither is checked against a surface, so the caller must keep both inside. A missing format flag
// returns 0, but a null pointer returns 1 with nothing drawn.
int32_t CBlitter::BlendTranslucent(const uint16_t* sourcePixels, int32_t sourcePitch, const RECT* source,
                                   uint16_t* targetPixels_, int32_t targetPitch_, const RECT* target, int32_t level,
                                   uint32_t flags) {
  const Channels* ch = ChannelsOf(flags);
  if (!ch) return 0;
  if (!sourcePixels || !targetPixels_ || !source || !target) return 1;
  const int32_t w = source->Width(), h = source->Height();
  // Level, format and key colour are the same for the whole rectangle, so this is built once and
  // used for each row.
  const spans::Blend blend(level, ch == &k565, keyColor);
  for (int32_t y = 0; y < h; ++y) {
    const uint16_t* s = RowOf(sourcePixels, sourcePitch, source->top + y) + source->left;
    uint16_t* d = RowOf(targetPixels_, targetPitch_, target->top + y) + target->left;
    blend.Row(d, s, w);
  }
  return 1;
}

// Darkens by looking up each channel in the tables built by the constructor. Levels are clamped to
// 1 to 32, where 32 keeps the colours and 16 about halves them. The key colour gets no special
// treatment. Each pixel is read before its place is written, so source and target may be the same
// surface with the same pitch.
int32_t CBlitter::Fade(const uint16_t* sourcePixels, int32_t sourcePitch, int32_t width, int32_t height,
                       uint16_t* targetPixels_, int32_t targetPitch_, int32_t level, uint32_t flags) {
  const Channels* ch = ChannelsOf(flags);
  if (!ch) return 0;
  if (!sourcePixels || !targetPixels_) return 1;
  level = std::clamp(level, 1, 32);
  const uint8_t* t5 = fadeTable5[level - 1];
  const uint8_t* tg = ch == &k565 ? fadeTable6[level - 1] : fadeTable5[level - 1];
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* s = RowOf(sourcePixels, sourcePitch, y);
    uint16_t* d = RowOf(targetPixels_, targetPitch_, y);
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t p = s[x];
      d[x] = Pack(*ch, t5[(p >> ch->shiftR) & 31], tg[(p >> ch->shiftG) & ch->maxG], t5[p & 31]);
    }
  }
  return 1;
}

// Writes at most 256 entries to adjustedTable, and entries beyond count keep their earlier values.
// A later tinted blit overwrites the result.
void CBlitter::AdjustTable555(const uint16_t* table, uint32_t count, uint32_t flags) {
  if (table) AdjustTable(adjustedTable, table, count, flags, tintPercent, keyColor, k555);
}

// Green has twice as many steps here as in 555: a tint of 50 moves red and blue by 16 and green by
// 32.
void CBlitter::AdjustTable565(const uint16_t* table, uint32_t count, uint32_t flags) {
  if (table) AdjustTable(adjustedTable, table, count, flags, tintPercent, keyColor, k565);
}
