/*
 * Copies sprites and a background into SDL surfaces of its own and blits them into one RGB565
 * target. AddSprite hands out an index into the sprite list, which the draw calls take back;
 * drawing changes the target, and Pixels and Pitch expose the result. The target is created once
 * in the constructor and may be null on failure, which IsValid reports.
 */
#include "platform/sdl/SdlBlitCompare.h"

#include <SDL.h>

#include <cstring>

namespace plat {

struct SdlBlitCompare::Impl {
  SDL_Surface* target = nullptr;
  SDL_Surface* background = nullptr;
  std::vector<SDL_Surface*> sprites;
  ~Impl() {
    for (SDL_Surface* s : sprites) SDL_FreeSurface(s);
    if (background) SDL_FreeSurface(background);
    if (target) SDL_FreeSurface(target);
  }
};

SdlBlitCompare::SdlBlitCompare(int32_t width, int32_t height) : impl_(std::make_unique<Impl>()) {
  impl_->target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
}

// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
SdlBlitCompare::~SdlBlitCompare() = default;

bool SdlBlitCompare::IsValid() const { return impl_->target != nullptr; }

int32_t SdlBlitCompare::AddSprite(const uint8_t* indices, int32_t width, int32_t height, int32_t pitch,
                                  const uint8_t* rgb256, uint8_t keyIndex, Kind kind, uint8_t alpha) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  if (!s) return -1;
  SDL_Color colours[256];
  // Reads 768 bytes of rgb256; entry 5, for instance, comes from bytes 15, 16 and 17.
  for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{rgb256[3 * i], rgb256[3 * i + 1], rgb256[3 * i + 2], 255};
  SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
  // Copied row by row, since SDL may pad its rows and the caller's pitch may differ from the
  // width.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch, indices + static_cast<ptrdiff_t>(y) * pitch,
                static_cast<size_t>(width));
  SDL_SetColorKey(s, SDL_TRUE, keyIndex);
  if (kind != Kind::kIndexed) {
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB565, 0);
    SDL_FreeSurface(s);
    if (!converted) return -1;
    s = converted;
    const SDL_Color& k = colours[keyIndex];
    // After conversion the key is a 565 colour and no longer an index, so it is mapped through the
    // new format.
    SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, k.r, k.g, k.b));
    // SDL encodes on the first blit and not here, so that first draw carries the cost.
    if (kind != Kind::kScaled) SDL_SetSurfaceRLE(s, 1);
    if (kind == Kind::kTranslucent) {
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
      SDL_SetSurfaceAlphaMod(s, alpha);
    }
  }
  impl_->sprites.push_back(s);
  return static_cast<int32_t>(impl_->sprites.size() - 1);
}

bool SdlBlitCompare::SetBackground(const uint16_t* pixels, int32_t pitchBytes) {
  if (!impl_->target) return false;
  // The old background goes first; if the new allocation fails, the pointer stays null and
  // DrawBackground draws nothing.
  if (impl_->background) SDL_FreeSurface(impl_->background);
  impl_->background =
      SDL_CreateRGBSurfaceWithFormat(0, impl_->target->w, impl_->target->h, 16, SDL_PIXELFORMAT_RGB565);
  if (!impl_->background) return false;
  for (int32_t y = 0; y < impl_->target->h; ++y)
    std::memcpy(static_cast<uint8_t*>(impl_->background->pixels) + static_cast<ptrdiff_t>(y) * impl_->background->pitch,
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitchBytes,
                static_cast<size_t>(impl_->target->w) * 2);
  return true;
}

void SdlBlitCompare::DrawBackground() {
  if (impl_->background) SDL_BlitSurface(impl_->background, nullptr, impl_->target, nullptr);
}

void SdlBlitCompare::DrawSprite(int32_t sprite, int32_t x, int32_t y) {
  // Also turns away the -1 of a failed AddSprite.
  if (sprite < 0 || static_cast<size_t>(sprite) >= impl_->sprites.size()) return;
  // A plain blit uses only x and y of this rectangle, so the zero size does not matter.
  SDL_Rect at{x, y, 0, 0};
  SDL_BlitSurface(impl_->sprites[static_cast<size_t>(sprite)], nullptr, impl_->target, &at);
}

void SdlBlitCompare::DrawSpriteScaled(int32_t sprite, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (sprite < 0 || static_cast<size_t>(sprite) >= impl_->sprites.size()) return;
  SDL_Rect at{x, y, w, h};
  SDL_BlitScaled(impl_->sprites[static_cast<size_t>(sprite)], nullptr, impl_->target, &at);
}

const uint16_t* SdlBlitCompare::Pixels() const {
  return impl_->target ? static_cast<const uint16_t*>(impl_->target->pixels) : nullptr;
}

int32_t SdlBlitCompare::Pitch() const { return impl_->target ? impl_->target->pitch : 0; }

}  // namespace plat
