#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/BitmapEntryFlags.h"
#include "engine/CClipper.h"
#include "engine/CSheetCache.h"
#include "engine/CSurfaceCache.h"
#include "engine/DrawFlags.h"
#include "engine/IFrameDisplay.h"
#include "engine/PixelFormat.h"
#include "engine/TransitionMode.h"
#include "platform/DisplayDevice.h"
#include "platform/Rect.h"
#include "platform/Surface16.h"
#include "platform/Window.h"

class CBitmap;
class CBlitter;

// The display layer: the screen surfaces and work caches, the registry of
// drawable bitmaps, every draw with its clipping and dirty rectangles, and
// presentation with fades. Every public operation runs under the display
// device's mutex, so the cursor thread may draw and present while the main
// thread is blocked; the lock/unlock and device-context pairs hold it from
// the first call to the second.
class CQelDraw : public IFrameDisplay {
 public:
  struct BitmapEntry {
    CBitmap* bitmap = nullptr;
    std::unique_ptr<plat::Surface16> surface;
    int32_t refCount = 0;
    uint32_t flags = 0;
    // The 8-bit sheet's conversions into the screen format; they go with the entry.
    std::unique_ptr<CSheetCache::Sheet> converted;
  };

  // Above this many entries a dirty list becomes one whole-screen rectangle.
  static constexpr size_t kMaxDirtyRects = 256;

  CQelDraw();
  ~CQelDraw() override;
  CQelDraw(const CQelDraw&) = delete;
  CQelDraw& operator=(const CQelDraw&) = delete;

  // Start-up and modes.
  int32_t Init(plat::WindowId window);
  int32_t SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) override;
  int32_t AttachWindowClipper();
  void RestoreDesktopMode() override;
  void FlipToGDISurface();
  void FlipToDesktop() override { FlipToGDISurface(); }
  void ReleaseSurfaces();
  int32_t Shutdown();
  int32_t RecreateSurfaces() override;
  void MarkAllDirty() override { AddDirtyRect(nullptr); }

  // The refresh rate kept from the driver's list of 800 x 600 modes: a rising
  // rate at most 85 is taken; the first that is not ends the search.
  static uint32_t PickRefreshRate(const std::vector<uint32_t>& rates);

  // Pixel format and colours.
  int32_t ReadPixelFormat();
  uint16_t MakeColor(uint8_t r, uint8_t g, uint8_t b) const;
  PixelFormat GetPixelFormat() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  uint32_t GetRefreshRate() const;
  int32_t IsReady() override;
  void GetClientOrigin(POINT* out) const;

  // Direct access (the display stays locked until the matching unlock).
  uint16_t* LockBackBuffer(int32_t* pitch, int32_t* width, int32_t* height);
  void UnlockBackBuffer();
  uint16_t* LockFrontBuffer(int32_t* pitch, int32_t* width, int32_t* height);
  void UnlockFrontBuffer();
  // The drawing surface for text (the back buffer, or the staging cache while
  // a transition runs); null when there is none. Held until ReleaseDC.
  plat::Surface16* GetDC();
  void ReleaseDC();

  // Registry.
  int32_t RegisterBitmap(CBitmap* bitmap, uint32_t entryFlags);
  int32_t UnregisterBitmap(uint32_t id, int32_t all);
  void ReleaseSceneBitmaps();

  // Drawing.
  int32_t SetClipper(CClipper* clipper);
  // The clipper draws go through (the layer's own one until one is set).
  const CClipper& GetClipper() const { return clipper_ ? *clipper_ : ownClipper_; }
  void SetTranslucencySwitch(int32_t on);
  // Null (or a bitmap that is not 8-bit) takes the mask away.
  int32_t SetOcclusionMask(CBitmap* mask);
  int32_t DrawBitmap(uint32_t id, const RECT* source, const RECT* target, int32_t world, int32_t level, uint32_t flags);
  int32_t DrawBitmapAt(uint32_t id, const RECT* source, const POINT* at, int32_t world, int32_t level, uint32_t flags);
  int32_t FillScreen(uint16_t colour, int32_t dirtyOnly);
  int32_t DrawBackground(uint32_t id, int32_t dirtyOnly);
  int32_t AddDirtyRect(const RECT* r);

  // Presentation.
  int32_t Present();
  void Flip();
  int32_t StartTransition(int32_t mode);
  int32_t SaveTransitionState();
  int32_t RestoreTransitionState();
  int32_t CopyBackToFront();
  int32_t SaveFrame();
  int32_t ShowSavedFrame();
  int32_t CaptureScreen(int32_t width, int32_t height);
  CBitmap* GetScreenCapture() const;

  // Transition state, polled by the scenes.
  int32_t GetScreenState() const;
  int32_t GetTransitionMode() const;
  int32_t GetFadeLevel() const;
  int32_t IsTransitionRunning() const;

  // For tests and tools.
  plat::DisplayDevice& Device() { return device_; }
  plat::Surface16* BackBuffer() { return back_.get(); }
  plat::Surface16* FrontImage() { return front_.get(); }
  plat::Surface16* SavedFrame() { return saved_.get(); }
  CSurfaceCache* BlendCache() { return blendCache_.get(); }
  CSurfaceCache* ConversionCache() { return conversionCache_.get(); }
  CSurfaceCache* StagingCache() { return stagingCache_.get(); }
  CSheetCache& SheetCache() { return sheets_; }
  const std::vector<RECT>& DirtyList(int32_t which) const { return which ? dirtyB_ : dirtyA_; }
  int32_t CurrentList() const { return currentList_; }
  const BitmapEntry* FindEntry(uint32_t id) const;
  size_t RegistryCount() const { return registry_.size(); }
  int32_t IsFullScreen() const { return fullScreen_; }

 private:
  std::vector<RECT>& CurrentDirty() { return currentList_ ? dirtyB_ : dirtyA_; }
  // The registry entry of id, or null; remembered by id for the next draws.
  BitmapEntry* Lookup(uint32_t id);
  // Every removal from the registry forgets what Lookup remembered.
  void ForgetLookups() { recent_.fill(Recent{}); }
  void AppendDirty(const RECT& r);
  void MarkAllDirtyLocked();
  plat::Surface16* DrawingSurface();
  bool TransitionRunning() const { return screenState_ != 0 || mode_ != 0; }
  int32_t CopyPixels(CBitmap* bitmap, plat::Surface16* surface);
  bool CreateSurfaces(bool fullScreen);
  bool CreateCaches();
  int32_t CentralBlit(BitmapEntry& entry, RECT source, RECT target, bool recordDirty, int32_t level, uint32_t flags);
  // The plain 1:1 draw of an 8-bit sheet from its kept conversion; false when
  // the draw is not of that kind or the sheet has none (then *result is unset).
  bool DrawConverted(BitmapEntry& entry, const RECT& source, const RECT& target, plat::Surface16* destination,
                     bool translucent, bool running, int32_t level, uint32_t flags, int32_t* result);
  // Calls put once for each rectangle of a set of disjoint ones covering rects.
  template <typename Put>
  void ForEachCoveredRect(const std::vector<RECT>& rects, Put put);
  int32_t DrawClipped(uint32_t id, RECT source, RECT target, int32_t world, int32_t level, uint32_t flags);
  int32_t CopyWithRestore(plat::Surface16& dst, const RECT& dstRect, plat::Surface16& src, const RECT& srcRect,
                          const uint16_t* key, BitmapEntry* sourceEntry);
  void PresentFront();
  // Lost-surface rule for locks: restored (the screen marked dirty) and locked once more.
  plat::Surface16::Result LockRestoring(plat::Surface16* surface, uint16_t** pixels, int32_t* pitch);
  uint16_t* LockDirect(plat::Surface16* surface, int32_t* lockedFlag, int32_t* pitch, int32_t* width, int32_t* height);
  bool FadeStep(int32_t level);
  void EndTransition();

  mutable plat::DisplayDevice device_;
  int32_t height_ = 0;
  int32_t width_ = 0;
  uint8_t bits_ = 0;
  uint32_t refreshRate_ = 0;
  int32_t dcHeld_ = 0;
  plat::WindowId window_ = 0;
  int32_t fullScreen_ = 0;
  int32_t backLocked_ = 0;
  int32_t frontLocked_ = 0;
  // Declared before the registry, whose entries hold its sheets.
  CSheetCache sheets_;
  std::map<uint32_t, std::unique_ptr<BitmapEntry>> registry_;
  // Entries found lately, by id modulo their count: a frame draws the same
  // few sheets again and again, and by then the map's nodes have left the
  // cache (the sprites' pixels pass through it between two lookups).
  struct Recent {
    uint32_t id = 0;
    BitmapEntry* entry = nullptr;
  };
  std::array<Recent, 64> recent_{};
  std::vector<RECT> dirtyA_;
  std::vector<RECT> dirtyB_;
  // Work lists of the dirty background draw, kept so a frame allocates nothing.
  std::vector<RECT> dirtyCut_;
  std::vector<int32_t> bandEdges_;
  std::vector<std::pair<int32_t, int32_t>> bandSpans_;
  int32_t currentList_ = 1;
  CClipper* clipper_ = nullptr;
  CClipper ownClipper_;
  int32_t opened_ = 0;
  std::unique_ptr<plat::Surface16> front_;
  std::unique_ptr<plat::Surface16> back_;
  int32_t windowClipper_ = 0;
  uint8_t channelMax_[3] = {};
  uint8_t channelShift_[3] = {};
  uint8_t channelDrop_[3] = {};
  int32_t backInVideoMemory_ = 0;
  std::unique_ptr<CBlitter> blitter_;
  PixelFormat pixelFormat_ = PIXEL_FORMAT_NONE;
  std::unique_ptr<CBitmap> capture_;
  int32_t translucency_ = 0;
  std::unique_ptr<CSurfaceCache> blendCache_;
  std::unique_ptr<CSurfaceCache> conversionCache_;
  std::unique_ptr<CSurfaceCache> stagingCache_;
  // The cursor thread's copy of the last frame, a surface of its own.
  std::unique_ptr<plat::Surface16> saved_;
  int32_t screenState_ = 0;
  int32_t mode_ = 0;
  int32_t fadeLevel_ = 0;
  int32_t holdLevel_ = 32;
  int32_t savedState_[4] = {};
  int32_t stateSaved_ = 0;
};
