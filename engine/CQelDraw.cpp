/*
 * Draws registered bitmaps into a 16-bit back image, copies that to the front image and fades the
 * screen in and out. Init comes first, then SetMode, which reads the pixel layout before making
 * the caches and key colour. A draw is trimmed and clipped, then CentralBlit copies a ready
 * surface or converts 8-bit pixels through a colour table. While a transition runs, drawing goes
 * to the staging cache and Present fades it onto the back image. Dirty rectangles record what
 * needs repair. Nested calls take the device lock again, so it must be re-entrant.
 */
#include "engine/CQelDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/BlitFlags.h"
#include "engine/CBitmap.h"
#include "engine/CBlitter.h"
#include "engine/CColorLUT.h"
#include "platform/Backend.h"

namespace {

using Guard = plat::DisplayDevice::Guard;
using plat::Surface16;

// Upper limit in hertz for both the rate picked in Init and the one read back in full screen.
constexpr uint32_t kMaxRefresh = 85;

// Gives the position of a channel mask's lowest set bit: 0x07E0 gives 5. Zero is answered first,
// since the loop would not end without a set bit.
int32_t TrailingZeros(uint32_t v) {
  if (!v) return 0;
  int32_t n = 0;
  while (!(v & 1)) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Tells how many low bits an 8-bit channel loses when stored with the given maximum. A maximum of
// 31 gives 256 / 32 = 8, so 3 bits; 63 gives 4, so 2 bits. A channel with maximum 0 gives 8, which
// shifts the whole byte away.
int32_t DropFor(uint32_t maximum) {
  uint32_t q = 256 / (maximum + 1);
  int32_t n = 0;
  while (q && !(q & 1)) {
    q >>= 1;
    ++n;
  }
  return n;
}

// Moves odd edges outwards, so the result covers at least the same pixels: 3..7 becomes 2..8. It
// also works for negative edges, where -1 becomes -2.
RECT WidenToEvenX(RECT r) {
  if (r.left & 1) --r.left;
  if (r.right & 1) ++r.right;
  return r;
}

// Coordinates far beyond any picture are refused before any arithmetic on
// them can overflow (frame tables come from the archives).
constexpr int32_t kCoordLimit = 1 << 24;
// With all four edges inside the limit, a width or height stays below 1 << 25 and further sums of
// a few such values fit in int32_t.
bool IsSane(const RECT& r) {
  auto ok = [](int32_t v) { return v > -kCoordLimit && v < kCoordLimit; };
  return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

bool IsBackgroundKind(uint32_t kind) { return kind == KIND_BACKGROUND || kind == KIND_BACKGROUND_B; }

// The part of a draw's source that lies on the bitmap, with the target cut in
// proportion (the frame tables that give the sources come from the archives).
bool TrimToBitmap(const CBitmap& bitmap, RECT* source, RECT* target, uint32_t flags) {
  const RECT s = *source;
  if (s.IsEmpty() || target->IsEmpty()) return false;
  // The bitmap's size is unsigned; the cap at 1 << 30 keeps it positive after the cast.
  const RECT inside = plat::Intersect(s, RECT{0, 0, static_cast<int32_t>(std::min<uint32_t>(bitmap.width, 1u << 30)),
                                              static_cast<int32_t>(std::min<uint32_t>(bitmap.height, 1u << 30))});
  if (inside.IsEmpty()) return false;
  if (inside == s) return true;
  // Target pixels per source pixel. With a bitmap 100 wide, source 80..120 and target 0..80, the
  // factor is 2; the 20 missing source columns take 40 off the target, leaving 0..40.
  const double fx = static_cast<double>(target->Width()) / s.Width();
  const double fy = static_cast<double>(target->Height()) / s.Height();
  int32_t cutL = inside.left - s.left, cutR = s.right - inside.right;
  int32_t cutT = inside.top - s.top, cutB = s.bottom - inside.bottom;
  // In a mirrored draw the source's right edge lands on the target's left, so what is missing on
  // one side must be cut from the other. The example above would leave 40..80.
  if (flags & DRAW_MIRROR) std::swap(cutL, cutR);
  if (flags & DRAW_FLIP_V) std::swap(cutT, cutB);
  RECT t = *target;
  t.left += static_cast<int32_t>(std::lround(cutL * fx));
  t.right -= static_cast<int32_t>(std::lround(cutR * fx));
  t.top += static_cast<int32_t>(std::lround(cutT * fy));
  t.bottom -= static_cast<int32_t>(std::lround(cutB * fy));
  // Rounding can use up a small target completely; source and target are then left as they were.
  if (t.IsEmpty()) return false;
  *source = inside;
  *target = t;
  return true;
}

}  // namespace

CQelDraw::CQelDraw() = default;

CQelDraw::~CQelDraw() { Shutdown(); }

// Walks the list while the rates rise and stay within the limit, and stops at the first that does
// not. 60, 75, 85, 100 gives 85, but 60, 75, 70, 85 gives 75. An empty list gives 0.
uint32_t CQelDraw::PickRefreshRate(const std::vector<uint32_t>& rates) {
  uint32_t kept = 0;
  for (uint32_t r : rates) {
    if (r > kept && r <= kMaxRefresh) {
      kept = r;
      continue;
    }
    break;
  }
  return kept;
}

// Makes the helpers that do not exist yet, so a repeated call keeps the present ones. The surfaces
// are left to SetMode, which refuses to run until opened_ is set here.
int32_t CQelDraw::Init(plat::WindowId window) {
  Guard g(device_);
  if (!blitter_) blitter_ = std::make_unique<CBlitter>();
  if (!blendCache_) blendCache_ = std::make_unique<CSurfaceCache>(&device_);
  if (!conversionCache_) conversionCache_ = std::make_unique<CSurfaceCache>(&device_);
  if (!stagingCache_) stagingCache_ = std::make_unique<CSurfaceCache>(&device_);
  window_ = window;
  opened_ = 1;
  refreshRate_ = PickRefreshRate(device_.ModeRefreshRates());
  return 1;
}

// Makes the front image, falling back from video to system memory, and in full screen the back
// image in the same kind of memory. For a window the back image is left to SetMode, which first
// checks the desktop's colour depth.
bool CQelDraw::CreateSurfaces(bool fullScreen) {
  // The visible surface; in full screen with its back buffer.
  front_ = device_.CreateSurface(width_, height_, true);
  bool video = front_ != nullptr;
  if (!front_) front_ = device_.CreateSurface(width_, height_, false);
  if (!front_) return false;
  if (fullScreen) {
    back_ = device_.CreateSurface(width_, height_, video);
    if (!back_) return false;
    backInVideoMemory_ = video ? 1 : 0;
    return true;
  }
  return true;
}

// Needs the channel shifts from ReadPixelFormat, because the key colour is packed for the current
// layout. In 565 the magenta key becomes 0xF81F, in 555 it becomes 0x7C1F.
bool CQelDraw::CreateCaches() {
  if (!blendCache_->Create(width_, height_, 0)) return false;
  if (!stagingCache_->Create(width_, height_, 0)) return false;
  if (!conversionCache_->Create(width_, height_, 1) && !conversionCache_->Create(width_, height_, 0)) return false;
  saved_ = device_.CreateSurface(width_, height_, false);
  if (!saved_) return false;
  const uint16_t key = MakeColor(255, 0, 255);
  // Caches and blitter must share one key: pixels the blitter leaves as key colour are recognised
  // by the same value later.
  blendCache_->SetColorKey(key);
  stagingCache_->SetColorKey(key);
  conversionCache_->SetColorKey(key);
  blitter_->SetKeyColor(key);
  return true;
}

// Rebuilds everything that depends on size or pixel layout. The result is 0 when Init has not run,
// the size is not positive or a step fails. A failure after the old surfaces were released does
// not bring them back, so callers have to check the result before drawing.
int32_t CQelDraw::SetMode(int32_t width, int32_t height, int32_t bits, bool fullScreen) {
  Guard g(device_);
  if (!opened_ || width < 1 || height < 1) return 0;
  if (fullScreen) {
    if (!fullScreen_ && !device_.SetFullscreen(true)) return 0;
    refreshRate_ = std::min(device_.CurrentRefreshRate(), kMaxRefresh);
    fullScreen_ = 1;
    width_ = width;
    height_ = height;
    bits_ = static_cast<uint8_t>(bits);
    // The old surfaces go before new ones are made, so both sets need not fit in memory together.
    ReleaseSurfaces();
    if (!CreateSurfaces(true)) {
      ReleaseSurfaces();
      return 0;
    }
  } else {
    RestoreDesktopMode();
    device_.SetFullscreen(false);
    fullScreen_ = 0;
    plat::Rect client;
    // For a window its real size wins over the requested one; the arguments serve when there is no
    // window or its rectangle is empty.
    if (window_ && plat::GetWindowRect(window_, &client) && !client.IsEmpty()) {
      width_ = client.Width();
      height_ = client.Height();
    } else {
      width_ = width;
      height_ = height;
    }
    bits_ = static_cast<uint8_t>(bits);
    ReleaseSurfaces();
    if (!CreateSurfaces(false)) {
      ReleaseSurfaces();
      return 0;
    }
    // Drawing works on 16-bit pixels, so a windowed mode is refused on desktops of another depth.
    if (device_.DesktopBits() != 15 && device_.DesktopBits() != 16) return 0;
    back_ = device_.CreateSurface(width_, height_, true);
    backInVideoMemory_ = back_ ? 1 : 0;
    if (!back_) back_ = device_.CreateSurface(width_, height_, false);
    if (!back_) return 0;
  }
  // Must run after the front image exists and before CreateCaches, which packs the key colour with
  // these shifts.
  ReadPixelFormat();
  // Conversions made for the previous layout are not drawn again.
  sheets_.DropAll();
  MarkAllDirtyLocked();
  if (!CreateCaches()) return 0;
  // The built-in clipper is used whenever SetClipper has set none, so it has to follow the new
  // size.
  ownClipper_.viewWidth = width_;
  ownClipper_.viewHeight = height_;
  return 1;
}

int32_t CQelDraw::AttachWindowClipper() {
  Guard g(device_);
  if (fullScreen_) return 1;
  // Windows of our own are never overlapped by the desktop: the clipper is
  // only a mark that the front image belongs to the window.
  windowClipper_ = front_ ? 1 : 0;
  return windowClipper_;
}

void CQelDraw::RestoreDesktopMode() {
  Guard g(device_);
  if (fullScreen_) device_.SetFullscreen(false);
  fullScreen_ = 0;
}

void CQelDraw::FlipToGDISurface() {
  // The front image is what the window shows at all times.
}

// Frees the pixel memory but keeps the cache objects, so that SetMode can create their surfaces
// again. Missing caches are tolerated, which lets Shutdown and a failed SetMode call it at any
// stage.
void CQelDraw::ReleaseSurfaces() {
  Guard g(device_);
  if (blendCache_) blendCache_->Release();
  if (conversionCache_) conversionCache_->Release();
  if (stagingCache_) stagingCache_->Release();
  saved_.reset();
  back_.reset();
  front_.reset();
  windowClipper_ = 0;
}

int32_t CQelDraw::Shutdown() {
  Guard g(device_);
  capture_.reset();
  blitter_.reset();
  ReleaseSurfaces();
  // Surfaces of the registered bitmaps are freed before the entries themselves. The lookup slots
  // hold plain pointers to those entries and are emptied before the registry is cleared.
  for (auto& [id, entry] : registry_) entry->surface.reset();
  ForgetLookups();
  registry_.clear();
  blendCache_.reset();
  conversionCache_.reset();
  stagingCache_.reset();
  // From here SetMode refuses until Init has made the helpers again.
  opened_ = 0;
  return 1;
}

// Replaces each registered surface by a new one of the same size and fills it from its bitmap.
// Entries without a surface, such as 8-bit sheets, are passed over because they are converted when
// drawn.
int32_t CQelDraw::RecreateSurfaces() {
  Guard g(device_);
  for (auto& [id, entry] : registry_) {
    if (!entry->surface || !entry->bitmap) continue;
    const int32_t w = entry->surface->Width(), h = entry->surface->Height();
    // Freed first, so its memory is available to the replacement.
    entry->surface.reset();
    entry->surface = device_.CreateSurface(w, h, true);
    if (!entry->surface) entry->surface = device_.CreateSurface(w, h, false);
    if (entry->surface) CopyPixels(entry->bitmap, entry->surface.get());
  }
  return 1;
}

// Derives shift, maximum and dropped bits for red, green and blue from the screen's masks. For 565
// the masks 0xF800, 0x07E0 and 0x001F give shifts 11, 5, 0, maxima 31, 63, 31 and drops 3, 2, 3.
// MakeColor, CopyPixels and CaptureScreen all work from these arrays.
int32_t CQelDraw::ReadPixelFormat() {
  Guard g(device_);
  if (!front_) return 0;
  if (front_->IsLost()) {
    MarkAllDirtyLocked();
    if (!front_->Restore()) return 0;
  }
  const plat::PixelMasks m = device_.ScreenMasks();
  const uint32_t masks[3] = {m.red, m.green, m.blue};
  for (int i = 0; i < 3; ++i) {
    channelShift_[i] = static_cast<uint8_t>(TrailingZeros(masks[i]));
    channelMax_[i] = static_cast<uint8_t>(std::min<uint32_t>(masks[i] >> channelShift_[i], 255));
    channelDrop_[i] = static_cast<uint8_t>(DropFor(channelMax_[i]));
  }
  // The dropped bits tell the formats apart: 3, 3, 3 is 555 and 3, 2, 3 is 565. With anything else
  // the format is NONE and CentralBlit refuses to draw.
  if (channelDrop_[0] == 3 && channelDrop_[1] == 3 && channelDrop_[2] == 3) {
    pixelFormat_ = PIXEL_FORMAT_555;
  } else if (channelDrop_[0] == 3 && channelDrop_[1] == 2 && channelDrop_[2] == 3) {
    pixelFormat_ = PIXEL_FORMAT_565;
  } else {
    pixelFormat_ = PIXEL_FORMAT_NONE;
  }
  return 1;
}

// Packs a colour by dropping each channel's low bits and shifting the rest into place. In 565,
// 200, 100, 50 becomes 25, 25, 6 and then 51200 + 800 + 6 = 0xCB26.
uint16_t CQelDraw::MakeColor(uint8_t r, uint8_t g, uint8_t b) const {
  Guard lock(device_);
  return static_cast<uint16_t>(((r >> channelDrop_[0]) << channelShift_[0]) |
                               ((g >> channelDrop_[1]) << channelShift_[1]) |
                               ((b >> channelDrop_[2]) << channelShift_[2]));
}

PixelFormat CQelDraw::GetPixelFormat() const {
  Guard g(device_);
  return pixelFormat_;
}
int32_t CQelDraw::GetWidth() const {
  Guard g(device_);
  return width_;
}
int32_t CQelDraw::GetHeight() const {
  Guard g(device_);
  return height_;
}
uint32_t CQelDraw::GetRefreshRate() const {
  Guard g(device_);
  return refreshRate_;
}

int32_t CQelDraw::IsReady() {
  Guard g(device_);
  return opened_ && front_ && back_ ? 1 : 0;
}

// Gives the offset from picture to desktop coordinates. In full screen, or when the window has no
// rectangle, the origin stays at 0, 0.
void CQelDraw::GetClientOrigin(POINT* out) const {
  Guard g(device_);
  *out = POINT{0, 0};
  if (fullScreen_) return;
  plat::Rect r;
  if (window_ && plat::GetWindowRect(window_, &r)) *out = POINT{r.left, r.top};
}

// Locks a surface and, if its memory was lost, restores it and tries once more. Restored memory no
// longer holds the picture, so the whole screen is marked for redrawing. A null surface gives
// kInvalid, which spares callers their own check. The device lock must be held.
Surface16::Result CQelDraw::LockRestoring(Surface16* surface, uint16_t** pixels, int32_t* pitch) {
  if (!surface) return Surface16::kInvalid;
  Surface16::Result r = surface->Lock(pixels, pitch);
  if (r == Surface16::kLost) {
    MarkAllDirtyLocked();
    if (surface->Restore()) r = surface->Lock(pixels, pitch);
  }
  return r;
}

// On success the device lock stays held after the return, until the matching unlock call releases
// it, so other threads cannot draw or replace the surface meanwhile. The flag is tested under the
// lock. A second request while it is set gets null and gives back its own lock.
uint16_t* CQelDraw::LockDirect(Surface16* surface, int32_t* lockedFlag, int32_t* pitch, int32_t* width,
                               int32_t* height) {
  device_.Lock();
  uint16_t* px = nullptr;
  int32_t p = 0;
  if (*lockedFlag || LockRestoring(surface, &px, &p) != Surface16::kOk) {
    device_.Unlock();
    return nullptr;
  }
  *lockedFlag = 1;
  if (pitch) *pitch = p;
  if (width) *width = surface->Width();
  if (height) *height = surface->Height();
  return px;
}

uint16_t* CQelDraw::LockBackBuffer(int32_t* pitch, int32_t* width, int32_t* height) {
  return LockDirect(back_.get(), &backLocked_, pitch, width, height);
}

void CQelDraw::UnlockBackBuffer() {
  // Without this test a stray unlock would release a device lock that was not taken here.
  if (!backLocked_) return;
  // Cleared while the lock is still held, so the next owner finds the flag free.
  backLocked_ = 0;
  device_.Unlock();
}

uint16_t* CQelDraw::LockFrontBuffer(int32_t* pitch, int32_t* width, int32_t* height) {
  return LockDirect(front_.get(), &frontLocked_, pitch, width, height);
}

void CQelDraw::UnlockFrontBuffer() {
  if (!frontLocked_) return;
  frontLocked_ = 0;
  // What was written into the front image is shown.
  PresentFront();
  device_.Unlock();
}

// Hands out the surface that drawing goes to at the moment and keeps the device lock until
// ReleaseDC. A lost surface is refused here, not restored. After a null result ReleaseDC must not
// be relied on to release anything, as the lock is already given back.
plat::Surface16* CQelDraw::GetDC() {
  device_.Lock();
  Surface16* s = DrawingSurface();
  if (!s || dcHeld_ || s->IsLost()) {
    device_.Unlock();
    return nullptr;
  }
  dcHeld_ = 1;
  return s;
}

void CQelDraw::ReleaseDC() {
  if (!dcHeld_) return;
  dcHeld_ = 0;
  device_.Unlock();
}

// During a transition the unfaded picture is built in the staging cache, because the back image
// holds the faded copy that Present makes from it.
plat::Surface16* CQelDraw::DrawingSurface() {
  if (TransitionRunning()) return stagingCache_ ? stagingCache_->surface.get() : nullptr;
  return back_.get();
}

// ---------------------------------------------------------------- registry

CQelDraw::BitmapEntry* CQelDraw::Lookup(uint32_t id) {
  // Each id has one slot, chosen by remainder; ids with the same remainder displace each other.
  // The entry is tested as well as the id, since an empty slot could otherwise match an id of 0.
  Recent& r = recent_[id % recent_.size()];
  if (r.entry && r.id == id) return r.entry;
  auto it = registry_.find(id);
  if (it == registry_.end()) return nullptr;
  // The plain pointer stays good while the map grows, because the map holds the entries through
  // unique_ptr. It dangles once an entry is erased, so the code that erases calls ForgetLookups
  // first. Misses are not stored, so a later registration is found.
  r = Recent{id, it->second.get()};
  return r.entry;
}

const CQelDraw::BitmapEntry* CQelDraw::FindEntry(uint32_t id) const {
  auto it = registry_.find(id);
  return it == registry_.end() ? nullptr : it->second.get();
}

// Fills a surface from a bitmap of exactly the same size. 24-bit pixels are packed into the screen
// layout; 16-bit rows are copied as they are and must already have that layout. Other depths give
// 0.
int32_t CQelDraw::CopyPixels(CBitmap* bitmap, Surface16* surface) {
  if (!bitmap || !surface || !bitmap->data) return 0;
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  Surface16::Result r = surface->Lock(&px, &pitch);
  if (r == Surface16::kLost && surface->Restore()) r = surface->Lock(&px, &pitch);
  if (r != Surface16::kOk) return 0;
  const int64_t w = bitmap->width, h = bitmap->height;
  if (w != surface->Width() || h != surface->Height()) return 0;
  // The rows must lie inside the data block: 10 rows with a stride of 16 need 160 bytes. The
  // product is taken in 64 bits so that large headers cannot wrap around.
  if (static_cast<uint64_t>(h) * bitmap->stride > bitmap->size) return 0;
  if (bitmap->bits == 24) {
    // The stride may include padding but must hold a full row: 5 pixels of 24 bits need 15 bytes,
    // and a stride of 16 passes.
    if (bitmap->stride < w * 3) return 0;
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* in = bitmap->Row(static_cast<uint32_t>(y));
      uint16_t* out = surface->Row(static_cast<int32_t>(y));
      for (int64_t x = 0; x < w; ++x) {
        // The bytes of a 24-bit pixel are stored blue, green, red.
        const uint8_t b = in[3 * x], gr = in[3 * x + 1], rd = in[3 * x + 2];
        out[x] = static_cast<uint16_t>(((rd >> channelDrop_[0]) << channelShift_[0]) |
                                       ((gr >> channelDrop_[1]) << channelShift_[1]) |
                                       ((b >> channelDrop_[2]) << channelShift_[2]));
      }
    }
    return 1;
  }
  if (bitmap->bits != 16 || bitmap->stride < w * 2) return 0;
  for (int64_t y = 0; y < h; ++y) {
    std::memcpy(surface->Row(static_cast<int32_t>(y)), bitmap->Row(static_cast<uint32_t>(y)),
                static_cast<size_t>(w) * 2);
  }
  return 1;
}

// Enters a bitmap under its id or counts another use of it. The entry keeps a plain pointer that
// later draws read, so the bitmap has to outlive its registration. A new entry joins the registry
// at the very end, so a failed first registration leaves nothing behind.
int32_t CQelDraw::RegisterBitmap(CBitmap* bitmap, uint32_t entryFlags) {
  Guard g(device_);
  if (!bitmap || bitmap->category != CATEGORY_BITMAP) return 0;
  auto it = registry_.find(bitmap->id);
  std::unique_ptr<BitmapEntry> fresh;
  BitmapEntry* entry;
  if (it != registry_.end()) {
    entry = it->second.get();
  } else {
    fresh = std::make_unique<BitmapEntry>();
    entry = fresh.get();
  }
  entry->flags |= entryFlags;
  if (bitmap->colorKeyed) entry->flags |= BITMAP_COLOR_KEYED;
  if (bitmap->kind < 1 || bitmap->kind > 7) return 0;

  auto makeSurface = [&]() -> bool {
    // Sizes are capped at 1 << 20 for the cast. A bitmap larger than that gets a surface of
    // another size, which CopyPixels then refuses.
    entry->surface = device_.CreateSurface(static_cast<int32_t>(std::min<uint32_t>(bitmap->width, 1u << 20)),
                                           static_cast<int32_t>(std::min<uint32_t>(bitmap->height, 1u << 20)), true);
    if (entry->surface) {
      entry->flags |= BITMAP_IN_VIDEO_MEMORY;
      return true;
    }
    entry->surface = device_.CreateSurface(static_cast<int32_t>(std::min<uint32_t>(bitmap->width, 1u << 20)),
                                           static_cast<int32_t>(std::min<uint32_t>(bitmap->height, 1u << 20)), false);
    if (!entry->surface) return false;
    entry->flags = (entry->flags | BITMAP_IN_SYSTEM_MEMORY) & ~uint32_t{BITMAP_IN_VIDEO_MEMORY};
    return true;
  };

  if (IsBackgroundKind(bitmap->kind)) {
    entry->bitmap = bitmap;
    // A background that already has its surface is just counted; its pixels are not copied again.
    if (entry->surface) {
      ++entry->refCount;
    } else {
      if (!makeSurface()) {
        if (!fresh) entry->surface.reset();
        plat::GetBackend().ShowError("Brokel - Error!", "CreateOffscreenBuffer for Background failed!");
        return 0;
      }
      if (!CopyPixels(bitmap, entry->surface.get())) {
        entry->surface.reset();
        plat::GetBackend().ShowError("Brokel - Error!", "CopyBitmap for Background failed!");
        return 0;
      }
      entry->refCount = 1;
    }
  } else {
    entry->bitmap = bitmap;
    bitmap->keyColor = MakeColor(255, 0, 255);
    bitmap->changed = 1;
    // A sheet registered again may have new pixels: converted anew when drawn.
    entry->converted.reset();
    // An 8-bit sheet gets neither a surface nor a count here. CentralBlit converts it through its
    // colour table when it is drawn.
    if (bitmap->bits != 8) {
      if (entry->surface) {
        ++entry->refCount;
      } else {
        if (!makeSurface()) return 0;
        if (!CopyPixels(bitmap, entry->surface.get())) {
          entry->surface.reset();
          return 0;
        }
        entry->refCount = 1;
      }
    }
  }
  if (fresh) registry_[bitmap->id] = std::move(fresh);
  return 1;
}

// Takes back one use and removes the entry when none is left; with `all` set the whole registry
// goes, whatever the counts. An unknown id gives 0. The lookup slots are emptied first because
// they may point to the entry being removed.
int32_t CQelDraw::UnregisterBitmap(uint32_t id, int32_t all) {
  Guard g(device_);
  ForgetLookups();
  if (all) {
    registry_.clear();
    return 1;
  }
  auto it = registry_.find(id);
  if (it == registry_.end()) return 0;
  if (--it->second->refCount <= 0) registry_.erase(it);
  return 1;
}

// Removes entries flagged as scene scoped, however often they were registered. The iterator comes
// from erase, since the one for a removed entry is no longer valid.
void CQelDraw::ReleaseSceneBitmaps() {
  Guard g(device_);
  ForgetLookups();
  for (auto it = registry_.begin(); it != registry_.end();) {
    if (it->second->flags & BITMAP_SCENE_SCOPED) {
      it = registry_.erase(it);
    } else {
      ++it;
    }
  }
}

// ----------------------------------------------------------------- drawing

int32_t CQelDraw::SetClipper(CClipper* clipper) {
  Guard g(device_);
  clipper_ = clipper;
  return 1;
}

void CQelDraw::SetTranslucencySwitch(int32_t on) {
  Guard g(device_);
  translucency_ = on;
}

int32_t CQelDraw::SetOcclusionMask(CBitmap* mask) {
  Guard g(device_);
  if (!blitter_) return 0;
  // A usable mask has 8 bits per pixel and rows that fit both the stride and the data block.
  // Anything else, null included, turns masking off and still counts as success.
  if (!mask || mask->bits != 8 || !mask->data ||
      static_cast<uint64_t>(mask->height) * mask->stride > mask->size || mask->stride < mask->width) {
    blitter_->SetMask(nullptr, 0, 0, 0);
    return 1;
  }
  blitter_->SetMask(mask->Pixels(), static_cast<int32_t>(mask->width), static_cast<int32_t>(mask->height),
                    static_cast<int32_t>(mask->stride));
  return 1;
}

// Records a changed area, widened to even columns. Once the list is full, one rectangle for the
// whole screen takes its place, and later ones are added behind it.
void CQelDraw::AppendDirty(const RECT& r) {
  std::vector<RECT>& list = CurrentDirty();
  if (list.size() >= kMaxDirtyRects) {
    // The same pixels as the many rectangles, in bounded memory.
    list.assign(1, WidenToEvenX(RECT{0, 0, width_, height_}));
    return;
  }
  list.push_back(WidenToEvenX(r));
}

// Puts the whole screen into both lists, so the full redraw happens whichever list is used next.
// Old rectangles are dropped because the new one covers the screen. The device lock must be held.
void CQelDraw::MarkAllDirtyLocked() {
  dirtyA_.clear();
  dirtyB_.clear();
  currentList_ = 1;
  const RECT all = WidenToEvenX(RECT{0, 0, width_, height_});
  dirtyB_.push_back(all);
  dirtyA_.push_back(all);
}

// Null means the whole screen.
int32_t CQelDraw::AddDirtyRect(const RECT* r) {
  Guard g(device_);
  if (!r) {
    MarkAllDirtyLocked();
    return 1;
  }
  // Clamped, so widening an edge cannot overflow; the users cut it to the screen.
  auto clamp = [](int32_t v) { return std::clamp(v, -kCoordLimit, kCoordLimit); };
  AppendDirty(RECT{clamp(r->left), clamp(r->top), clamp(r->right), clamp(r->bottom)});
  return 1;
}

int32_t CQelDraw::DrawBitmap(uint32_t id, const RECT* source, const RECT* target, int32_t world, int32_t level,
                             uint32_t flags) {
  if (!source || !target) return 1;
  Guard g(device_);
  return DrawClipped(id, *source, *target, world, level, flags);
}

// Draws unscaled, with the target sized from the source. Both are checked before the addition, so
// the sums cannot overflow; a target that then passes the limit is turned away by DrawClipped.
int32_t CQelDraw::DrawBitmapAt(uint32_t id, const RECT* source, const POINT* at, int32_t world, int32_t level,
                               uint32_t flags) {
  if (!source || !at || !IsSane(*source) || !IsSane(RECT{at->x, at->y, at->x, at->y})) return 1;
  Guard g(device_);
  const RECT target{at->x, at->y, at->x + source->Width(), at->y + source->Height()};
  return DrawClipped(id, *source, target, world, level, flags);
}

// Ignored draws return 1: an unknown id, a rectangle out of range, or nothing left after cutting.
// A 0 therefore means that the blit itself was refused or failed.
int32_t CQelDraw::DrawClipped(uint32_t id, RECT source, RECT target, int32_t world, int32_t level, uint32_t flags) {
  if (!IsSane(source) || !IsSane(target)) return 1;
  BitmapEntry* found = Lookup(id);
  if (!found || !found->bitmap) return 1;
  BitmapEntry& entry = *found;
  // Comes before clipping, so the clipper and the blitters work with a source that lies on the
  // bitmap.
  if (!TrimToBitmap(*entry.bitmap, &source, &target, flags)) return 1;
  const CClipper& clip = clipper_ ? *clipper_ : ownClipper_;
  // A scaled-down cut can leave no source pixel: nothing to draw.
  if (!clip.Clip(&source, &target, world, flags) || source.IsEmpty()) return 1;
  return CentralBlit(entry, source, target, true, level, flags);
}

// Copies and, if either surface was lost, restores both and tries once more. Callers pass the
// entry when the source belongs to a registered bitmap, so its pixels can be filled in again.
int32_t CQelDraw::CopyWithRestore(Surface16& dst, const RECT& dstRect, Surface16& src, const RECT& srcRect,
                                  const uint16_t* key, BitmapEntry* sourceEntry) {
  Surface16::Result r = Surface16::Copy(dst, dstRect, src, srcRect, key);
  if (r == Surface16::kLost) {
    MarkAllDirtyLocked();
    // Asked before Restore, since afterwards the surface no longer reports the loss and its empty
    // pixels would be copied.
    const bool srcWasLost = src.IsLost();
    dst.Restore();
    src.Restore();
    if (srcWasLost && sourceEntry && sourceEntry->surface.get() == &src) CopyPixels(sourceEntry->bitmap, &src);
    r = Surface16::Copy(dst, dstRect, src, srcRect, key);
  }
  return r == Surface16::kOk ? 1 : 0;
}

// Draws an 8-bit sheet from a conversion kept with its entry, instead of converting each pixel
// again. False means that this way does not apply and CentralBlit has to convert; true means the
// draw is settled and *result holds its outcome, even when that is 0.
bool CQelDraw::DrawConverted(BitmapEntry& entry, const RECT& source, const RECT& target, Surface16* destination,
                             bool translucent, bool running, int32_t level, uint32_t flags, int32_t* result) {
  // The kept picture holds plain colours at original size. Silhouettes, tints, an active mask and
  // scaling change the pixels per draw and are left to the blitter.
  if (flags & (DRAW_SILHOUETTE | DRAW_DARKEN | DRAW_BRIGHTEN)) return false;
  if ((flags & DRAW_MASK_BITS) && blitter_->maskPixels) return false;
  if (source.Width() != target.Width() || source.Height() != target.Height()) return false;
  CBitmap* bitmap = entry.bitmap;
  const CColorLUT* lut = bitmap->colorTable;
  const bool is565 = pixelFormat_ == PIXEL_FORMAT_565;
  const uint16_t* table = is565 ? lut->table565 : lut->table555;
  // An 8-bit pixel can be as high as 255, so a shorter table could be read past its end.
  if ((is565 ? lut->count565 : lut->count555) < 256) return false;
  const uint16_t key = blitter_->keyColor;
  const CSheetCache::Picture* picture = sheets_.Get(entry.converted, *bitmap, table, key, bitmap->colorKeyed != 0);
  if (!picture) return false;

  // The same refusals as the per-pixel conversion.
  const bool sourceInside = source.left >= 0 && source.top >= 0 && !source.IsEmpty() &&
                            source.right <= static_cast<int64_t>(bitmap->width) &&
                            source.bottom <= static_cast<int64_t>(bitmap->height);
  // The target is written directly through a pointer, so it must lie wholly on the surface.
  auto fits = [&](int32_t w, int32_t h) {
    return target.left >= 0 && target.top >= 0 && target.right <= w && target.bottom <= h;
  };
  const bool mirror = flags & DRAW_MIRROR, flip = flags & DRAW_FLIP_V;
  if (translucent) {
    // The blend cache stays the draw's work surface: locked (and restored when
    // lost) as before, though the pixels come from the kept conversion.
    if (!blendCache_->Lock()) {
      *result = 0;
      return true;
    }
    const bool ok = sourceInside && source.Width() <= blendCache_->width && source.Height() <= blendCache_->height;
    // At level 100 outside a transition no blending is done, and the draw still counts as
    // successful.
    if (ok && (running || level != 100)) {
      uint16_t* px = nullptr;
      int32_t pitch = 0;
      if (LockRestoring(destination, &px, &pitch) == Surface16::kOk &&
          fits(destination->Width(), destination->Height())) {
        // The pitch counts bytes, so the row is found with a byte pointer before going back to
        // pixels. With pitch 1280 and target 10, 3 the offset is 3 * 1280 + 10 * 2 = 3860 bytes.
        // The product is taken in 64 bits.
        uint16_t* at = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(px) + int64_t{target.top} * pitch) +
                       target.left;
        CSheetCache::Blend(*picture, source, at, pitch, mirror, flip, level, is565);
      }
    }
    blendCache_->Unlock();
    *result = ok ? 1 : 0;
    return true;
  }
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  if (LockRestoring(destination, &px, &pitch) != Surface16::kOk || !sourceInside ||
      !fits(destination->Width(), destination->Height())) {
    *result = 0;
    return true;
  }
  uint16_t* at =
      reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(px) + int64_t{target.top} * pitch) + target.left;
  CSheetCache::Draw(*picture, source, at, pitch, mirror, flip);
  *result = 1;
  return true;
}

// Puts one clipped rectangle onto its destination. Bitmaps with a surface are copied; 8-bit sheets
// first try DrawConverted and then the blitter. The rectangles must already be trimmed, as they
// are not cut here.
int32_t CQelDraw::CentralBlit(BitmapEntry& entry, RECT source, RECT target, bool recordDirty, int32_t level,
                              uint32_t flags) {
  // Recorded before any refusal, so an area whose draw fails is still repaired later.
  if (recordDirty) AppendDirty(target);
  if (pixelFormat_ == PIXEL_FORMAT_NONE || !back_) return 0;
  CBitmap* bitmap = entry.bitmap;
  const uint32_t format = pixelFormat_ == PIXEL_FORMAT_555 ? BLIT_FORMAT_555 : BLIT_FORMAT_565;
  // A translucent draw also needs the global switch, unless the force flag overrides it. Otherwise
  // it is drawn opaque.
  const bool translucent = (flags & DRAW_TRANSLUCENT) && ((flags & DRAW_FORCE_TRANSLUCENT) || translucency_);
  const bool running = TransitionRunning();

  // The saved frame takes precedence, even during a transition; next comes the staging cache, then
  // the back image.
  Surface16* destination = (flags & DRAW_TO_SAVED_FRAME) ? saved_.get()
                           : running                     ? stagingCache_->surface.get()
                                                         : back_.get();
  if (!destination) return 0;
  const bool keyed = bitmap->colorKeyed != 0;

  // Flags for mirroring, tint and translucency have no effect on this path.
  if (entry.surface) {
    // A bitmap with a surface of its own is copied as it is.
    const uint16_t key = static_cast<uint16_t>(bitmap->keyColor);
    return CopyWithRestore(*destination, target, *entry.surface, source, keyed ? &key : nullptr, &entry);
  }
  // Has to come before DrawConverted, which reads the colour table without testing it.
  if (bitmap->bits != 8 || !bitmap->colorTable) return 0;

  int32_t converted = 0;
  if (DrawConverted(entry, source, target, destination, translucent, running, level, flags, &converted))
    return converted;

  uint32_t blit = format;
  if (flags & DRAW_FLIP_V) blit |= BLIT_FLIP_ROWS;
  if (flags & DRAW_MIRROR) blit |= BLIT_MIRROR;
  // The mask bits are passed on unchanged, so both sets of flags must use the same values for
  // them.
  blit |= flags & DRAW_MASK_BITS;
  if (flags & (DRAW_DARKEN | DRAW_BRIGHTEN)) {
    // The blitter holds the percentage as state, so it is set before each tinted draw. If both
    // tint flags are given, darkening wins.
    blitter_->tintPercent = std::clamp(bitmap->tintLevel, 0, 100);
    blit |= (flags & DRAW_DARKEN) ? BLIT_DARKEN : BLIT_BRIGHTEN;
  }
  const CClipper& clip = clipper_ ? *clipper_ : ownClipper_;
  // Adds in 64 bits and limits the sum to the int32_t range, because the scroll position is not
  // checked here.
  auto world = [](int32_t screen, int32_t scroll) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{screen} + scroll, INT32_MIN, INT32_MAX));
  };
  // The mask is addressed in world coordinates: target.left 100 with scrollX 500 starts at mask
  // column 600.
  const POINT maskOrigin{world(target.left, clip.scrollX), world(target.top, clip.scrollY)};
  const bool scaled = source.Width() != target.Width() || source.Height() != target.Height();
  // Chooses the blitter routine. A silhouette comes first, whatever the mask or scale; the other
  // draws split four ways by masked and scaled.
  auto convert = [&](const RECT& to, uint32_t blitFlags) {
    if (flags & DRAW_SILHOUETTE)
      return blitter_->BlitSilhouette(bitmap, &source, &to, static_cast<uint16_t>(bitmap->silhouetteColor), blitFlags);
    const bool masked = (blitFlags & BLIT_MASK_BITS) != 0;
    if (!scaled) return masked ? blitter_->BlitMasked(bitmap, &source, &to, &maskOrigin, blitFlags)
                               : blitter_->Blit(bitmap, &source, &to, blitFlags);
    return masked ? blitter_->BlitMaskedScaled(bitmap, &source, &to, &maskOrigin, blitFlags)
                  : blitter_->BlitScaled(bitmap, &source, &to, blitFlags);
  };

  if (translucent) {
    // Converted into the blend cache, then blended onto the drawing surface.
    if (!blendCache_->Lock()) return 0;
    RECT area;
    // The area has the target's size, so any scaling is done during conversion and the blend works
    // pixel for pixel.
    blendCache_->MakeTargetRect(&source, &area, target.Width(), target.Height());
    blitter_->SetTarget(blendCache_->pixels, blendCache_->width, blendCache_->height, blendCache_->pitch);
    const int32_t ok = convert(area, blit);
    if (ok && (running || level != 100)) {
      uint16_t* px = nullptr;
      int32_t pitch = 0;
      if (LockRestoring(destination, &px, &pitch) == Surface16::kOk) {
        blitter_->BlendTranslucent(blendCache_->pixels, blendCache_->pitch, &area, px, pitch, &target, level, format);
      }
    }
    blendCache_->Unlock();
    return ok;
  }

  // Every other draw converts straight onto its destination, the key colour
  // left out for keyed bitmaps: the same pixels as converting into the
  // conversion cache and copying that with its colour key.
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  if (LockRestoring(destination, &px, &pitch) != Surface16::kOk) return 0;
  // The blitter keeps its target between calls, and an earlier translucent draw may have left it
  // on the blend cache.
  blitter_->SetTarget(px, destination->Width(), destination->Height(), pitch);
  return convert(target, keyed ? blit | BLIT_KEY_TRANSPARENT : blit);
}

// Fills the current drawing surface, or just its dirty rectangles, and empties the list even if
// filling failed.
int32_t CQelDraw::FillScreen(uint16_t colour, int32_t dirtyOnly) {
  Guard g(device_);
  Surface16* s = DrawingSurface();
  if (!s) return 0;
  auto fill = [&]() {
    if (!dirtyOnly) return s->Fill(nullptr, colour);
    for (const RECT& d : CurrentDirty()) {
      const Surface16::Result r = s->Fill(&d, colour);
      if (r != Surface16::kOk) return r;
    }
    return Surface16::kOk;
  };
  Surface16::Result r = fill();
  if (r == Surface16::kLost) {
    // This also replaces the dirty list. The second attempt reads it again and so fills the whole
    // screen, which is needed as the restored surface has lost all its pixels.
    MarkAllDirtyLocked();
    if (s->Restore()) r = fill();
  }
  CurrentDirty().clear();
  return r == Surface16::kOk ? 1 : 0;
}

// Calls put with rectangles that do not overlap and together cover the same pixels. For 0,0..10,10
// and 5,5..15,15 the edges are 0, 5, 10, 15, giving 0..10 in the first band, 0..15 in the second
// and 5..15 in the third.
template <typename Put>
void CQelDraw::ForEachCoveredRect(const std::vector<RECT>& rects, Put put) {
  // Bands between the rectangles' top and bottom edges; in each band the
  // spans of the rectangles crossing it, merged where they touch.
  bandEdges_.clear();
  for (const RECT& r : rects) {
    bandEdges_.push_back(r.top);
    bandEdges_.push_back(r.bottom);
  }
  std::sort(bandEdges_.begin(), bandEdges_.end());
  bandEdges_.erase(std::unique(bandEdges_.begin(), bandEdges_.end()), bandEdges_.end());
  // No edge lies inside a band, so a rectangle either spans its full height or misses it. Fewer
  // than two edges give no band, and put is not called.
  for (size_t b = 0; b + 1 < bandEdges_.size(); ++b) {
    const int32_t y0 = bandEdges_[b], y1 = bandEdges_[b + 1];
    bandSpans_.clear();
    for (const RECT& r : rects)
      if (r.top <= y0 && r.bottom >= y1) bandSpans_.emplace_back(r.left, r.right);
    // Sorted by left edge, a span can be merged by looking just at the next one; the first that
    // starts beyond `right` begins a new rectangle.
    std::sort(bandSpans_.begin(), bandSpans_.end());
    for (size_t i = 0; i < bandSpans_.size();) {
      int32_t left = bandSpans_[i].first, right = bandSpans_[i].second;
      for (++i; i < bandSpans_.size() && bandSpans_[i].first <= right; ++i)
        right = std::max(right, bandSpans_[i].second);
      put(RECT{left, y0, right, y1});
    }
  }
}

// Copies the scrolled background over the whole view or over its dirty parts, then empties the
// dirty list. The list is emptied for an unknown id too, and the result is 1 in every case.
int32_t CQelDraw::DrawBackground(uint32_t id, int32_t dirtyOnly) {
  Guard g(device_);
  auto it = registry_.find(id);
  if (it != registry_.end() && it->second->bitmap) {
    BitmapEntry& entry = *it->second;
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(entry.bitmap->width, 1u << 30));
    const int32_t h = static_cast<int32_t>(std::min<uint32_t>(entry.bitmap->height, 1u << 30));
    RECT source{0, 0, w, h}, target{0, 0, w, h};
    const CClipper& clip = clipper_ ? *clipper_ : ownClipper_;
    if (clip.Clip(&source, &target, 1, 0)) {
      if (dirtyOnly) {
        // Each dirty rectangle cut to the screen and to the picture; then the
        // area they cover is copied once, however much they overlap (every
        // screen pixel takes the same picture pixel, so it is the same
        // picture as copying them one by one).
        const RECT screen{0, 0, width_, height_};
        // The picture's place in screen coordinates. With source.left at 100 it begins at -100,
        // and a dirty span 20..40 takes picture columns 120..140.
        const RECT picture{-source.left, -source.top, w - source.left, h - source.top};
        // A separate list is needed: if a surface is lost during a blit, MarkAllDirtyLocked
        // changes the dirty lists, which would break a loop running over them.
        dirtyCut_.clear();
        for (const RECT& d : CurrentDirty()) {
          const RECT t = plat::Intersect(plat::Intersect(d, screen), picture);
          if (!t.IsEmpty()) dirtyCut_.push_back(t);
        }
        ForEachCoveredRect(dirtyCut_, [&](const RECT& t) {
          const RECT from{t.left + source.left, t.top + source.top, t.right + source.left, t.bottom + source.top};
          // No dirty rectangle is recorded for the background itself, since the list is emptied
          // right after.
          CentralBlit(entry, from, t, false, 0, 0);
        });
      } else {
        CentralBlit(entry, source, target, false, 0, 0);
      }
    }
  }
  CurrentDirty().clear();
  return 1;
}

// ------------------------------------------------------------ presentation

void CQelDraw::PresentFront() {
  if (front_) device_.QueuePresent(*front_);
}

// Copies the back image to the front and queues it for display. Nothing is queued if the copy
// fails, so the window keeps its last picture.
void CQelDraw::Flip() {
  Guard g(device_);
  if (!front_ || !back_) return;
  const RECT all{0, 0, width_, height_};
  Surface16::Result r = Surface16::Copy(*front_, all, *back_, all, nullptr);
  if (r == Surface16::kLost) {
    if (fullScreen_) {
      // The flip chain is gone: restored, redrawn from scratch next frame.
      front_->Restore();
      MarkAllDirtyLocked();
      return;
    }
    // In a window the copy is tried again at once; the full redraw follows with the next frame.
    if (!front_->Restore()) return;
    back_->Restore();
    MarkAllDirtyLocked();
    r = Surface16::Copy(*front_, all, *back_, all, nullptr);
  }
  if (r == Surface16::kOk) PresentFront();
}

// Writes the staging picture, faded to `level`, onto the back image and shows it. The staging
// cache must be locked by the caller. False means that the back image could not be locked; a
// failed Flip is not reported.
bool CQelDraw::FadeStep(int32_t level) {
  uint16_t* px = nullptr;
  int32_t pitch = 0;
  if (LockRestoring(back_.get(), &px, &pitch) != Surface16::kOk) return false;
  const uint32_t format = pixelFormat_ == PIXEL_FORMAT_555 ? BLIT_FORMAT_555 : BLIT_FORMAT_565;
  // The smallest of screen, staging cache and back image sets the size, so the fade stays inside
  // each of them.
  const int32_t w = std::min(width_, stagingCache_->width), h = std::min(height_, stagingCache_->height);
  blitter_->Fade(stagingCache_->pixels, stagingCache_->pitch, std::min(w, back_->Width()), std::min(h, back_->Height()),
                 px, pitch, level, format);
  Flip();
  return true;
}

// Returns to normal drawing at full level. Everything is marked dirty because the back image still
// holds the last faded step.
void CQelDraw::EndTransition() {
  screenState_ = 0;
  mode_ = 0;
  fadeLevel_ = 32;
  MarkAllDirtyLocked();
}

// Without a transition this is a plain Flip. Otherwise each call advances the fade by one step,
// while the NOW modes run all their steps within one call. The staging cache is locked for the
// whole switch, so each way out has to unlock it.
int32_t CQelDraw::Present() {
  Guard g(device_);
  if (!TransitionRunning()) {
    Flip();
    return 1;
  }
  if (pixelFormat_ == PIXEL_FORMAT_NONE) return 0;
  if (!stagingCache_ || !stagingCache_->Lock()) {
    EndTransition();
    return 0;
  }
  // On failure this unlocks the cache and ends the transition, so the callers return at once
  // without unlocking again.
  auto step = [&](int32_t level) {
    if (FadeStep(level)) return true;
    stagingCache_->Unlock();
    EndTransition();
    return false;
  };
  switch (mode_) {
    case TRANSITION_FADE_IN:
      // Starting from 0, 31 calls show levels 1 to 31. The 32nd reaches 32 and ends the transition
      // without showing a step.
      ++fadeLevel_;
      if (fadeLevel_ < 32) {
        if (!step(fadeLevel_)) return 0;
      } else {
        EndTransition();
      }
      break;
    case TRANSITION_FADE_OUT:
      // Starting from 32, 31 calls show levels 31 down to 1. The 32nd shows nothing and records
      // the faded-out state, which StartTransition requires for a fade in.
      --fadeLevel_;
      if (fadeLevel_ >= 1) {
        if (!step(fadeLevel_)) return 0;
      } else {
        fadeLevel_ = 0;
        screenState_ = 1;
        mode_ = 0;
      }
      break;
    case TRANSITION_FADE_IN_NOW:
      // Shows 33 levels, both ends included, with the device lock held throughout.
      for (int32_t level = 0; level <= 32; ++level)
        if (!step(level)) return 0;
      EndTransition();
      break;
    case TRANSITION_FADE_OUT_NOW:
      for (int32_t level = 32; level >= 0; --level)
        if (!step(level)) return 0;
      fadeLevel_ = 0;
      screenState_ = 1;
      mode_ = 0;
      break;
    case TRANSITION_HOLD:
      if (!step(holdLevel_)) return 0;
      break;
    default:
      break;  // faded out or held: nothing is shown
  }
  stagingCache_->Unlock();
  return 1;
}

// A fade under way is not interrupted: its mode is returned and nothing changes. In other cases
// the result is 1, even when the screen state does not allow the requested fade.
int32_t CQelDraw::StartTransition(int32_t mode) {
  Guard g(device_);
  if (mode_ != TRANSITION_NONE && mode_ != TRANSITION_HOLD) return mode_;
  switch (mode) {
    case TRANSITION_NONE:
      screenState_ = 0;
      mode_ = 0;
      MarkAllDirtyLocked();
      break;
    case TRANSITION_FADE_IN:
    case TRANSITION_FADE_IN_NOW:
      // Fading in needs a faded-out screen (state 1), and fading out a normal one (state 0). A
      // hold sets state 2, so neither fade can start directly from it; TRANSITION_NONE leads back
      // to 0.
      if (screenState_ == 1) {
        mode_ = mode;
        fadeLevel_ = 0;
      }
      break;
    case TRANSITION_FADE_OUT:
    case TRANSITION_FADE_OUT_NOW:
      if (screenState_ == 0) {
        mode_ = mode;
        fadeLevel_ = 32;
        // Drawing now moves to the staging cache, which does not hold the current picture, so all
        // of it must be drawn again.
        MarkAllDirtyLocked();
      }
      break;
    case TRANSITION_HOLD:
      mode_ = TRANSITION_HOLD;
      screenState_ = 2;
      MarkAllDirtyLocked();
      break;
    default:
      break;
  }
  return 1;
}

// Holds one saved state. A second call before RestoreTransitionState keeps the first values, so
// nested saves do not overwrite the outer one.
int32_t CQelDraw::SaveTransitionState() {
  Guard g(device_);
  if (stateSaved_) return 1;
  savedState_[0] = screenState_;
  savedState_[1] = mode_;
  savedState_[2] = fadeLevel_;
  savedState_[3] = holdLevel_;
  stateSaved_ = 1;
  return 1;
}

int32_t CQelDraw::RestoreTransitionState() {
  Guard g(device_);
  // Without a saved state the running transition is left untouched.
  if (!stateSaved_) return 1;
  screenState_ = savedState_[0];
  mode_ = savedState_[1];
  fadeLevel_ = savedState_[2];
  holdLevel_ = savedState_[3];
  stateSaved_ = 0;
  return 1;
}

// Unlike Flip, this does not retry after a loss: both images are restored and marked for
// redrawing, and the old picture stays until then. The result is 1 either way.
int32_t CQelDraw::CopyBackToFront() {
  Guard g(device_);
  if (!front_ || !back_) return 1;
  const RECT all{0, 0, width_, height_};
  if (Surface16::Copy(*front_, all, *back_, all, nullptr) == Surface16::kLost) {
    front_->Restore();
    back_->Restore();
    MarkAllDirtyLocked();
    return 1;
  }
  PresentFront();
  return 1;
}

int32_t CQelDraw::SaveFrame() {
  Guard g(device_);
  if (!saved_ || !back_) return 1;
  const RECT all{0, 0, width_, height_};
  // No entry is passed, because neither image has a bitmap from which it could be filled again.
  CopyWithRestore(*saved_, all, *back_, all, nullptr, nullptr);
  return 1;
}

// Copies to the front image alone. The back image is untouched, so the next Flip replaces the
// saved frame.
int32_t CQelDraw::ShowSavedFrame() {
  Guard g(device_);
  if (!saved_ || !front_) return 1;
  const RECT all{0, 0, width_, height_};
  if (CopyWithRestore(*front_, all, *saved_, all, nullptr, nullptr)) PresentFront();
  return 1;
}

// Copies the whole front image into a surface of the requested size, then unpacks it into a 24-bit
// bitmap.
int32_t CQelDraw::CaptureScreen(int32_t width, int32_t height) {
  Guard g(device_);
  if (!front_ || width < 1 || height < 1) return 0;
  if (!capture_) capture_ = std::make_unique<CBitmap>();
  auto temp = device_.CreateSurface(width, height, false);
  if (!temp) return 0;
  if (!CopyWithRestore(*temp, RECT{0, 0, width, height}, *front_, RECT{0, 0, width_, height_}, nullptr, nullptr))
    return 0;
  // The previous capture is freed after the copy has succeeded, so a failure before this point
  // keeps it.
  capture_->Free();
  if (!capture_->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24)) return 0;
  capture_->kind = KIND_IMAGE_A;
  capture_->changed = 1;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* in = temp->Row(y);
    uint8_t* out = capture_->Row(static_cast<uint32_t>(y));
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t p = in[x];
      // Reverses MakeColor, in blue, green, red order. The dropped low bits come back as zero, so
      // white in 565 becomes 248, 252, 248.
      out[3 * x] = static_cast<uint8_t>(((p >> channelShift_[2]) & channelMax_[2]) << channelDrop_[2]);
      out[3 * x + 1] = static_cast<uint8_t>(((p >> channelShift_[1]) & channelMax_[1]) << channelDrop_[1]);
      out[3 * x + 2] = static_cast<uint8_t>(((p >> channelShift_[0]) & channelMax_[0]) << channelDrop_[0]);
    }
  }
  return 1;
}

// Null before the first capture and after Shutdown. The bitmap still belongs to this class, and
// the next successful capture replaces its pixels.
CBitmap* CQelDraw::GetScreenCapture() const { return capture_.get(); }

int32_t CQelDraw::GetScreenState() const {
  Guard g(device_);
  return screenState_;
}
int32_t CQelDraw::GetTransitionMode() const {
  Guard g(device_);
  return mode_;
}
int32_t CQelDraw::GetFadeLevel() const {
  Guard g(device_);
  return fadeLevel_;
}
int32_t CQelDraw::IsTransitionRunning() const {
  Guard g(device_);
  return TransitionRunning() ? 1 : 0;
}
