#pragma once
#include <cstdint>

// What the frame base needs from the display layer. The display layer
// implements it; the frame owns the object it is handed and deletes it.
class IFrameDisplay {
 public:
  virtual ~IFrameDisplay() = default;
  // Surfaces exist and drawing is possible.
  virtual int32_t IsReady() = 0;
  // Sets a screen mode of width x height at `bits` per pixel, full screen or
  // windowed; 1 on success, 0 on failure.
  virtual int32_t SetMode(int32_t width, int32_t height, int32_t bits, bool fullscreen) = 0;
  virtual void RestoreDesktopMode() = 0;
  // Makes the desktop's own surface the visible one (before leaving the
  // game, on deactivation and on quit).
  virtual void FlipToDesktop() = 0;
  virtual int32_t RecreateSurfaces() = 0;
  virtual void MarkAllDirty() = 0;
};
