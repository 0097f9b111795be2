#pragma once
#include <cstdint>
#include <memory>

#include "platform/DisplayDevice.h"
#include "platform/Rect.h"
#include "platform/Surface16.h"

// A display-sized work surface of the display layer: the software conversions
// fill it from its top-left corner and the result is copied onward.
class CSurfaceCache {
 public:
  explicit CSurfaceCache(plat::DisplayDevice* device) : device(device) {}
  virtual ~CSurfaceCache() = default;
  CSurfaceCache(const CSurfaceCache&) = delete;
  CSurfaceCache& operator=(const CSurfaceCache&) = delete;

  int32_t Create(int32_t w, int32_t h, int32_t videoMemory);
  void Release();
  // Locks with one restore-and-retry when the surface was lost.
  int32_t Lock();
  int32_t Unlock();
  int32_t MakeTargetRect(const RECT* source, RECT* out, int32_t w, int32_t h) const;
  int32_t SetColorKey(uint16_t colour);

  plat::DisplayDevice* device;
  std::unique_ptr<plat::Surface16> surface;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  uint16_t* pixels = nullptr;
  int32_t inVideoMemory = 0;
  int32_t locked = 0;
  uint16_t colorKey = 0;
  int32_t hasColorKey = 0;
};
