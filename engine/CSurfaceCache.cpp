/*
 * Owns one 16-bit surface and hands out its pixels through Lock. The pixels and pitch fields are
 * meant for use between a successful Lock and the next Unlock or Release, which clear them. Create
 * drops the previous surface before asking the device for another.
 */
#include "engine/CSurfaceCache.h"

int32_t CSurfaceCache::Create(int32_t w, int32_t h, int32_t videoMemory) {
  Release();
  surface = device->CreateSurface(w, h, videoMemory != 0);
  if (!surface) return 0;
  width = w;
  height = h;
  inVideoMemory = videoMemory ? 1 : 0;
  return 1;
}

void CSurfaceCache::Release() {
  surface.reset();
  pixels = nullptr;
  pitch = 0;
  locked = 0;
}

int32_t CSurfaceCache::Lock() {
  if (!surface) return 0;
  plat::Surface16::Result r = surface->Lock(&pixels, &pitch);
  // Only a lost surface is worth restoring; other failures go straight to the reset below, which
  // leaves pixels null.
  if (r == plat::Surface16::kLost && surface->Restore()) r = surface->Lock(&pixels, &pitch);
  if (r != plat::Surface16::kOk) {
    pixels = nullptr;
    pitch = 0;
    return 0;
  }
  locked = 1;
  return 1;
}

int32_t CSurfaceCache::Unlock() {
  if (!locked) return 1;
  pixels = nullptr;
  pitch = 0;
  locked = 0;
  return 1;
}

int32_t CSurfaceCache::MakeTargetRect(const RECT* /*source*/, RECT* out, int32_t w, int32_t h) const {
  *out = RECT{0, 0, w, h};
  return 1;
}

int32_t CSurfaceCache::SetColorKey(uint16_t colour) {
  if (!surface) return 0;
  colorKey = colour;
  hasColorKey = 1;
  return 1;
}
