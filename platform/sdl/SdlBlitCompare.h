#pragma once
// SDL's own software blitter on pictures of ours, for the speed comparison
// of the benchmarks: 8-bit palettised sprites with a colour key and a 16-bit
// background, drawn into an RGB565 surface with SDL_BlitSurface. A sprite is
// either the 8-bit sheet as it is (converted at every blit) or, as an SDL
// program would do it, converted once into the target's format with its
// colour key run-length encoded; translucent sprites add alpha modulation and
// scaled ones go through SDL_BlitScaled. No window and no SDL initialisation
// are needed for software surfaces.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class SdlBlitCompare {
 public:
  SdlBlitCompare(int32_t width, int32_t height);
  ~SdlBlitCompare();
  SdlBlitCompare(const SdlBlitCompare&) = delete;
  SdlBlitCompare& operator=(const SdlBlitCompare&) = delete;

  bool IsValid() const;
  enum class Kind { kIndexed, kConverted, kTranslucent, kScaled };
  // An 8-bit sprite: rows of palette indices (pitch bytes apart), 256 colours
  // {r, g, b}, the transparent index; alpha (0..255) is the modulation of a
  // translucent one. Returns its number, or -1.
  int32_t AddSprite(const uint8_t* indices, int32_t width, int32_t height, int32_t pitch, const uint8_t* rgb256,
                    uint8_t keyIndex, Kind kind = Kind::kIndexed, uint8_t alpha = 255);
  // A 5-6-5 background of the target's size.
  bool SetBackground(const uint16_t* pixels, int32_t pitchBytes);
  void DrawBackground();
  void DrawSprite(int32_t sprite, int32_t x, int32_t y);
  // The sprite stretched to w x h at (x, y).
  void DrawSpriteScaled(int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h);

  const uint16_t* Pixels() const;
  int32_t Pitch() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
