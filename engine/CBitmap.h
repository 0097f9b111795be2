#pragma once
#include <cstdint>

#include "engine/CObject.h"

class CColorLUT;

// A palette entry as the bitmap keeps it (BMP files store blue first).
struct PaletteEntry {
  uint8_t red, green, blue, reserved;
};

// The pixels of one picture: 8-bit palettised sheets and 24-bit backgrounds
// and captures. The data block holds height x stride bytes, top row first,
// 24-bit pixels as blue, green, red.
class CBitmap : public CObject {
 public:
  // Larger pictures are refused: nothing the game shows comes near it, and it
  // keeps height x stride far inside the 32-bit block size.
  static constexpr uint32_t kMaxDimension = 8192;

  CBitmap();
  ~CBitmap() override;

  // Row size in bytes of a picture of that width and depth (the BMP row size).
  static uint64_t StrideFor(uint64_t width, uint64_t bits) { return ((width * bits + 31) / 32) * 4; }

  int32_t Create(uint32_t width, uint32_t height, uint8_t bits);
  int32_t Free();
  // Palette from BMP quads {blue, green, red, reserved} / triples {blue, green, red}.
  void SetPaletteQuads(const uint8_t* entries, uint32_t count);
  void SetPaletteTriples(const uint8_t* entries, uint32_t count);
  int32_t IsOpaqueAt(int32_t x, int32_t y) const;

  uint8_t* Pixels() const { return static_cast<uint8_t*>(data); }
  uint8_t* Row(uint32_t y) const { return Pixels() + static_cast<uint64_t>(y) * stride; }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  uint8_t bits = 0;
  PaletteEntry* palette = nullptr;
  // Entries in `palette`; capacity stays 0, so every palette load allocates anew.
  uint32_t paletteCount = 0;
  uint32_t paletteCapacity = 0;
  uint32_t keyColor = 0;
  int32_t colorKeyed = 0;
  CColorLUT* colorTable = nullptr;
  uint32_t silhouetteColor = 0;
  int32_t tintLevel = 0;

 private:
  PaletteEntry* NewPalette(uint32_t count);
};
