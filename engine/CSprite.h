#pragma once
#include <cstdint>

#include "engine/CObject.h"
#include "engine/CTimer.h"
#include "platform/Rect.h"

class CBitmap;
class CFrameDesc;
class CFXMask;
class CQelDraw;
class CRegion;

// The shared drawable: one frame of a sheet placed at an anchor through a
// hotspot, optionally scaled, mirrored, flipped, masked, blended, tinted,
// drawn as a silhouette or with a pulsing outline, and hit-tested box-wise or
// against opaque pixels. Bitmap, frame sheet and scale map are borrowed from
// the resource group that owns them.
class CSprite : public CObject {
 public:
  CSprite();
  CSprite(uint32_t category, uint32_t kind);
  ~CSprite() override;

  virtual int32_t OnInput(int32_t event, int32_t x, int32_t y);
  virtual int32_t Update();
  virtual int32_t HitTest(int32_t x, int32_t y, int32_t exact);
  virtual int32_t Touches(CSprite* other, int32_t exact);
  virtual int32_t Overlaps(CSprite* other, int32_t exact);
  virtual int32_t OverlapsRegion(CRegion* region, int32_t exact);
  virtual int32_t SetVisible(int32_t visible, int32_t force);
  virtual int32_t SetPosition(int32_t x, int32_t y);
  virtual int32_t Draw(CQelDraw* draw);
  virtual int32_t SetTargetPoint(int32_t x, int32_t y);
  virtual int32_t SetExtraValue(int32_t value);
  virtual int32_t SetMaskEnabled(int32_t on);
  virtual int32_t SetMaskBits(uint32_t bits);
  virtual int32_t SetTranslucent(int32_t on);
  virtual int32_t SetForceTranslucent(int32_t on);
  virtual int32_t SetAlpha(int32_t level);
  virtual int32_t SetTintMode(int32_t mode);
  virtual int32_t SetExtraMode(int32_t value);
  virtual int32_t UnlockVisibility();
  virtual int32_t LockVisibility();
  virtual int32_t IsVisibilityLocked();
  virtual int32_t SetScaleMap(CFXMask* map);
  virtual CFXMask* GetScaleMap();
  virtual int32_t SetScaleMapOffset(int32_t dx, int32_t dy);
  virtual POINT* GetScaleMapOffset(POINT* out);
  virtual int32_t SetExtraPoint(int32_t x, int32_t y);

  int32_t SetBitmap(CBitmap* sheet);
  int32_t SetTransparent(int32_t on);
  int32_t SetFrameSheet(CFrameDesc* sheet);
  int32_t SetFrame(uint32_t n);
  int32_t SetHotspot(int32_t dx, int32_t dy);
  int32_t SetScalePercent(float percent, int32_t force);
  POINT* GetFrameSize(POINT* out, int32_t scaled) const;
  int32_t SetScaleAxes(uint32_t bits);
  int32_t SetSilhouette(int32_t on);
  int32_t SetDrawToSavedFrame(int32_t on);
  int32_t HasTargetPoint() const { return hasTarget; }
  int32_t SetPixelFormat(int32_t format);
  int32_t GetPixelFormat() const { return pixelFormat; }
  int32_t StartPulseTimer();

  // Frames in the attached sheet (0 without one).
  uint32_t FrameCount() const;
  // False for frame 0, a missing bitmap or a sheet without records: such a
  // sprite neither draws nor hits.
  bool HasDrawableFrame() const;
  // The current frame's rectangle in the sheet, trimmed to the bitmap (the
  // whole bitmap without a frame sheet). Archive frame tables are not trusted
  // to stay inside their sheet.
  RECT CurrentFrameRect() const;
  // Runs one outline pulse step when the pulse timer is due.
  void PulseStep();

  float scale = 1.0f;
  int32_t x = 0;
  int32_t y = 0;
  CFrameDesc* frameSheet = nullptr;
  uint32_t frame = 1;
  int32_t world = 1;
  int32_t visible = 1;
  CBitmap* bitmap = nullptr;
  RECT screenRect{};
  int32_t hotspotX = 0;
  int32_t hotspotY = 0;
  int32_t colorKeyed = 1;
  int32_t mirror = 0;
  int32_t flip = 0;
  int32_t targetX = 400;
  int32_t targetY = 300;
  int32_t extraValue = 0;
  int32_t extraX = -1;
  int32_t extraY = -1;
  int32_t maskEnabled = 0;
  uint32_t maskBits = 0x1000000;
  int32_t translucent = 0;
  int32_t forceTranslucent = 0;
  int32_t outline = 0;
  int32_t silhouette = 0;
  int32_t blendLevel = 50;
  int32_t tintMode = 0;
  int32_t tintLevel = 0;
  int32_t extraMode = 2;
  int32_t pixelExact = 1;
  int32_t visibilityLock = 0;
  uint32_t scaleAxes = 3;
  int32_t toSavedFrame = 0;
  CFXMask* scaleMap = nullptr;
  int32_t scaleMapOffsetX = 0;
  int32_t scaleMapOffsetY = 0;
  int32_t hasTarget = 0;
  uint32_t outlineBaseColor = 0;
  uint32_t outlineColor = 0;
  int32_t outlineRising = 1;
  CTimer pulseTimer;
  // While set, a draw shows the outline in its present colour without
  // stepping the pulse.
  int32_t pulseHeld = 0;
  int32_t pixelFormat = 0;

 protected:
  void UpdateScreenRect();
  // Draw flags from the sprite's state (tint also written into the bitmap).
  uint32_t BuildDrawFlags();
};
