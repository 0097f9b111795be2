#pragma once
#include <cstdint>

#include "engine/BlitFlags.h"
#include "platform/Rect.h"

class CBitmap;

// Software conversion of 8-bit palettised frames into 16-bit pixels through
// the bitmap's colour table, and blending of 16-bit images, on a surface the
// display layer has locked. Rectangles are right- and bottom-exclusive; a
// rectangle that does not lie inside its picture is refused (0) before any
// pixel is touched.
class CBlitter {
 public:
  CBlitter();
  virtual ~CBlitter();
  CBlitter(const CBlitter&) = delete;
  CBlitter& operator=(const CBlitter&) = delete;

  // The locked target of the 8-bit members; pitch in bytes.
  void SetTarget(uint16_t* pixels, int32_t width, int32_t height, int32_t pitch);
  void SetKeyColor(uint16_t colour) { keyColor = colour; }
  // The occlusion mask read by the masked members (null: none).
  int32_t SetMask(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

  int32_t Blit(CBitmap* bitmap, const RECT* source, const RECT* target, uint32_t flags);
  int32_t BlitScaled(CBitmap* bitmap, const RECT* source, const RECT* target, uint32_t flags);
  int32_t BlitMasked(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin, uint32_t flags);
  int32_t BlitMaskedScaled(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin,
                           uint32_t flags);
  int32_t BlitSilhouette(CBitmap* bitmap, const RECT* source, const RECT* target, uint16_t colour, uint32_t flags);

  // level: percent of transparency, 0 opaque, 100 invisible. 0 without a
  // format bit.
  int32_t BlendTranslucent(const uint16_t* sourcePixels, int32_t sourcePitch, const RECT* source,
                           uint16_t* targetPixels, int32_t targetPitch, const RECT* target, int32_t level,
                           uint32_t flags);
  // Brightness scaled to level / 32 (1..32). 0 without a format bit.
  int32_t Fade(const uint16_t* sourcePixels, int32_t sourcePitch, int32_t width, int32_t height,
               uint16_t* targetPixels, int32_t targetPitch, int32_t level, uint32_t flags);

  void AdjustTable555(const uint16_t* table, uint32_t count, uint32_t flags);
  void AdjustTable565(const uint16_t* table, uint32_t count, uint32_t flags);

  uint16_t* targetPixels = nullptr;
  int32_t targetWidth = 0;
  int32_t targetHeight = 0;
  int32_t targetPitch = 0;
  const uint8_t* maskPixels = nullptr;
  int32_t maskWidth = 0;
  int32_t maskHeight = 0;
  int32_t maskStride = 0;
  const uint16_t* currentTable = nullptr;
  uint16_t* adjustedTable = nullptr;
  int32_t tintPercent = 0;
  uint16_t keyColor = 0;
  uint8_t maskBits = 0;
  int64_t sourceRowStep = 0;
  const uint8_t* sourceRow = nullptr;
  uint8_t fadeTable5[32][32] = {};
  uint8_t fadeTable6[32][64] = {};

 private:
  enum Member { kPlain, kMasked, kSilhouette };
  int32_t Convert(CBitmap* bitmap, const RECT* source, const RECT* target, const POINT* maskOrigin, bool scaled,
                  Member member, uint16_t colour, uint32_t flags);
};
