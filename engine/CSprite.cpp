/*
 * Keeps a sprite's state and turns it into a screen rectangle, draw flags and answers to hit and
 * overlap questions. SetFrame, SetPosition and the other setters that move or resize the picture
 * recompute screenRect through UpdateScreenRect, and Draw does so once more before passing it on.
 * HitTest reads the stored screenRect, while Touches, Overlaps and OverlapsRegion build their
 * boxes from the bare anchor x, y, without hotspot or frame offset. Scale, when a scale map is
 * attached, follows the map's depth at the anchor, so moving the sprite can also resize it.
 */
#include "engine/CSprite.h"

#include <algorithm>
#include <cmath>

#include "engine/CBitmap.h"
#include "engine/EffectMaskReads.h"
#include "engine/CFrameDesc.h"
#include "engine/CQelDraw.h"
#include "engine/CRegion.h"
#include "engine/DrawFlags.h"
#include "engine/PixelFormat.h"

namespace {

// Frame offsets and positions come from archives and scene arithmetic; keeping
// them inside this bound keeps every sum of the geometry inside 32 bits.
constexpr int64_t kCoordLimit = int64_t{1} << 24;

int32_t ClampCoord(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// Halves round away from zero: 5 at scale 0.5 gives 3, and -5 gives -3.
int64_t RoundScaled(int64_t v, float scale) { return std::lround(static_cast<double>(v) * scale); }

// Record n of the sheet trimmed to the bitmap; empty for an empty table.
RECT TrimmedFrameRect(const CFrameDesc* sheet, const CBitmap* bitmap, uint32_t n) {
  RECT r{};
  if (sheet) {
    const FrameRecord* rec = sheet->Frame(n);
    // A number without a record yields an empty rectangle rather than falling back to the whole
    // bitmap.
    if (!rec) return RECT{};
    r = RECT{rec->left, rec->top, rec->right, rec->bottom};
  } else if (bitmap) {
    r = RECT{0, 0, static_cast<int32_t>(bitmap->width), static_cast<int32_t>(bitmap->height)};
  }
  // A record spanning 90 to 130 on a bitmap 100 wide is cut to 90 to 100, so its width becomes 10.
  if (bitmap) r = plat::Intersect(r, RECT{0, 0, static_cast<int32_t>(bitmap->width), static_cast<int32_t>(bitmap->height)});
  // Returning zeros for every empty result lets callers measure 0 by 0, whatever odd edges the
  // record held.
  if (r.IsEmpty()) return RECT{};
  return r;
}

bool BoxesIntersect(const RECT& a, const RECT& b) {
  // Right and bottom edges are exclusive, so boxes spanning 0 to 10 and 10 to 20 do not intersect.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CSprite::CSprite() : CSprite(CATEGORY_ELEMENT, KIND_SPRITE) {}

CSprite::CSprite(uint32_t category, uint32_t kind) : CObject(category, kind) {}

CSprite::~CSprite() { pulseTimer.Stop(); }

int32_t CSprite::OnInput(int32_t, int32_t, int32_t) { return 1; }

int32_t CSprite::Update() { return 1; }

uint32_t CSprite::FrameCount() const { return frameSheet ? frameSheet->Count() : 0; }

bool CSprite::HasDrawableFrame() const {
  // Passing this test guarantees a bitmap, which Draw and HitTest then use without checking again.
  // It does not prove that the frame has a record; that case shows up as an empty
  // CurrentFrameRect.
  if (!bitmap || frame == 0) return false;
  if (frameSheet && frameSheet->Count() == 0) return false;
  return true;
}

RECT CSprite::CurrentFrameRect() const { return TrimmedFrameRect(frameSheet, bitmap, frame); }

// Bit 1 of scaleAxes scales the width and bit 2 the height. A 40 by 30 frame at scale 0.5 gives 20
// by 15 with both bits set, and 20 by 30 with bit 1 alone.
POINT* CSprite::GetFrameSize(POINT* out, int32_t scaled) const {
  RECT r = CurrentFrameRect();
  int64_t w = r.Width();
  int64_t h = r.Height();
  if (scaled) {
    if (scaleAxes & 1) w = RoundScaled(w, scale);
    if (scaleAxes & 2) h = RoundScaled(h, scale);
  }
  out->x = ClampCoord(w);
  out->y = ClampCoord(h);
  return out;
}

void CSprite::UpdateScreenRect() {
  // With nothing to place, the previous rectangle stays as it was.
  if (frame == 0 || !bitmap) return;
  int64_t dx = hotspotX;
  int64_t dy = hotspotY;
  // Without a sheet the hotspot is added to the anchor; with one it is subtracted from the frame's
  // own offset.
  if (frameSheet) {
    const FrameRecord* rec = frameSheet->Frame(frame);
    int64_t offX = rec ? std::clamp<int64_t>(rec->xOffset, -kCoordLimit, kCoordLimit) : 0;
    int64_t offY = rec ? std::clamp<int64_t>(rec->yOffset, -kCoordLimit, kCoordLimit) : 0;
    int64_t width = CurrentFrameRect().Width();
    // Mirroring reflects the frame about the anchor. With x 100, hotspot 10, offset 4 and width
    // 40, the plain frame covers 94 to 134 (dx -6) and the mirrored one 66 to 106 (dx -34).
    dx = mirror ? int64_t{hotspotX} - width - offX : offX - hotspotX;
    dy = offY - hotspotY;
  }
  // The offset is scaled like the size, which keeps the hotspot on the anchor as the sprite grows
  // or shrinks.
  if (scaleAxes & 1) dx = RoundScaled(dx, scale);
  if (scaleAxes & 2) dy = RoundScaled(dy, scale);
  POINT size{};
  GetFrameSize(&size, 1);
  screenRect.left = ClampCoord(int64_t{x} + dx);
  screenRect.top = ClampCoord(int64_t{y} + dy);
  // Built from the left edge after clamping, so the size survives unless this edge reaches the
  // limit too.
  screenRect.right = ClampCoord(int64_t{screenRect.left} + size.x);
  screenRect.bottom = ClampCoord(int64_t{screenRect.top} + size.y);
}

int32_t CSprite::SetBitmap(CBitmap* sheet) {
  bitmap = sheet;
  // The flag lives in the borrowed bitmap, so sprites sharing one bitmap also share the value
  // written last.
  if (bitmap) bitmap->colorKeyed = colorKeyed;
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetTransparent(int32_t on) {
  colorKeyed = on;
  if (bitmap) bitmap->colorKeyed = on;
  return 1;
}

int32_t CSprite::SetFrameSheet(CFrameDesc* sheet) {
  // The same pointer counts as no change, so records edited in place reach screenRect only at the
  // next recomputation, for instance in Draw.
  if (sheet == frameSheet) return 1;
  frameSheet = sheet;
  changed = 1;
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetFrame(uint32_t n) {
  if (n == frame) return 1;
  frame = n;
  changed = 1;
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetHotspot(int32_t dx, int32_t dy) {
  if (dx == hotspotX && dy == hotspotY) return 1;
  hotspotX = dx;
  hotspotY = dy;
  changed = 1;
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetScalePercent(float percent, int32_t force) {
  float next = percent * 0.01f;
  // With a scale map and no force, the percent argument is ignored and the depth under the anchor
  // decides. Depth 0 gives 7 percent, and depth 128 gives 113 + 7 = 120 percent, a scale of 1.2.
  if (scaleMap && !force) {
    const int32_t m = MaskDepthAt(scaleMap, int64_t{x} + scaleMapOffsetX, int64_t{y} + scaleMapOffsetY);
    next = (static_cast<float>(m) * 0.8828125f + 7.0f) * 0.01f;
  }
  if (next != scale) {
    scale = next;
    changed = 1;
    UpdateScreenRect();
  }
  return 1;
}

int32_t CSprite::SetScaleAxes(uint32_t bits) {
  scaleAxes = bits;
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetSilhouette(int32_t on) {
  silhouette = on;
  return 1;
}

int32_t CSprite::SetDrawToSavedFrame(int32_t on) {
  toSavedFrame = on;
  return 1;
}

int32_t CSprite::SetPixelFormat(int32_t format) {
  pixelFormat = format;
  return 1;
}

// Returns 0 while the timer is already running, because CTimer::Start does not restart a countdown
// in progress.
int32_t CSprite::StartPulseTimer() { return pulseTimer.Start(20); }

int32_t CSprite::SetVisible(int32_t on, int32_t force) {
  // A locked sprite ignores the request but still reports 1; force gets past the lock without
  // releasing it.
  if (visibilityLock && !force) return 1;
  visible = on;
  return 1;
}

int32_t CSprite::SetPosition(int32_t nx, int32_t ny) {
  if (nx == x && ny == y) return 1;
  x = nx;
  y = ny;
  changed = 1;
  // The new x and y must be stored first, since the map is read at them. The 100 is only a
  // placeholder that the map overrides.
  if (scaleMap) SetScalePercent(100.0f, 0);
  // Still needed after the map lookup, which recomputes the rectangle only when the scale changed.
  UpdateScreenRect();
  return 1;
}

int32_t CSprite::SetTargetPoint(int32_t tx, int32_t ty) {
  targetX = tx;
  targetY = ty;
  // Lets HasTargetPoint tell a target that was set from the default 400, 300.
  hasTarget = 1;
  return 1;
}

int32_t CSprite::SetExtraValue(int32_t value) {
  extraValue = value;
  return 1;
}

int32_t CSprite::SetMaskEnabled(int32_t on) {
  maskEnabled = on;
  return 1;
}

int32_t CSprite::SetMaskBits(uint32_t bits) {
  maskBits = bits;
  return 1;
}

int32_t CSprite::SetTranslucent(int32_t on) {
  translucent = on;
  return 1;
}

int32_t CSprite::SetForceTranslucent(int32_t on) {
  forceTranslucent = on;
  return 1;
}

int32_t CSprite::SetAlpha(int32_t level) {
  // Levels outside 0 to 100 are pulled to the nearer end, so 130 is stored as 100.
  blendLevel = std::clamp(level, 0, 100);
  return 1;
}

int32_t CSprite::SetTintMode(int32_t mode) {
  tintMode = mode;
  return 1;
}

int32_t CSprite::SetExtraMode(int32_t value) {
  extraMode = value;
  return 1;
}

int32_t CSprite::UnlockVisibility() {
  visibilityLock = 0;
  return 1;
}

int32_t CSprite::LockVisibility() {
  visibilityLock = 1;
  return 1;
}

int32_t CSprite::IsVisibilityLocked() { return visibilityLock; }

int32_t CSprite::SetScaleMap(CFXMask* map) {
  scaleMap = map;
  // Applies the map's depth at once. Detaching with null returns the scale to 1.0, because the 100
  // percent then counts.
  SetScalePercent(100.0f, 0);
  return 1;
}

CFXMask* CSprite::GetScaleMap() { return scaleMap; }

// The present scale stays until the map is read again, by a move to a new position, SetScaleMap or
// SetScalePercent.
int32_t CSprite::SetScaleMapOffset(int32_t dx, int32_t dy) {
  scaleMapOffsetX = dx;
  scaleMapOffsetY = dy;
  return 1;
}

POINT* CSprite::GetScaleMapOffset(POINT* out) {
  out->x = scaleMapOffsetX;
  out->y = scaleMapOffsetY;
  return out;
}

int32_t CSprite::SetExtraPoint(int32_t ex, int32_t ey) {
  extraX = ex;
  extraY = ey;
  return 1;
}

uint32_t CSprite::BuildDrawFlags() {
  uint32_t flags = 0;
  if (mirror) flags |= DRAW_MIRROR;
  if (flip) flags |= DRAW_FLIP_V;
  if (toSavedFrame) flags |= DRAW_TO_SAVED_FRAME;
  // Trimmed to the mask bits so that a stray bit in maskBits cannot switch on another draw option.
  if (maskEnabled) flags |= maskBits & DRAW_MASK_BITS;
  if (translucent) flags |= DRAW_TRANSLUCENT;
  if (forceTranslucent) flags |= DRAW_FORCE_TRANSLUCENT;
  // These two modes write through bitmap without a check, so callers must have made sure there is
  // one, as Draw does with HasDrawableFrame.
  if (tintMode == 1 || tintMode == 2) {
    bitmap->tintLevel = tintLevel;
    flags |= tintMode == 1 ? DRAW_DARKEN : DRAW_BRIGHTEN;
  }
  if (silhouette) flags |= DRAW_SILHOUETTE;
  return flags;
}

void CSprite::PulseStep() {
  // IsExpired must come last because it stops the timer when it reports true. A held pulse
  // therefore leaves the timer untouched, and a timer never started leaves the colour still.
  if (!bitmap || pulseHeld || !pulseTimer.IsExpired()) return;
  pulseTimer.Start(20);
  int32_t greenShift = 5;
  int32_t redShift = 10;
  int32_t greenMax = 31;
  int32_t greenStep = 1;
  // Green has six bits here instead of five, so it moves by 2 to keep pace with red and blue.
  if (pixelFormat == PIXEL_FORMAT_565) {
    redShift = 11;
    greenMax = 63;
    greenStep = 2;
  } else if (pixelFormat != PIXEL_FORMAT_555) {
    return;
  }
  const uint32_t greenMask = static_cast<uint32_t>(greenMax);
  int32_t r = static_cast<int32_t>((outlineColor >> redShift) & 31);
  int32_t g = static_cast<int32_t>((outlineColor >> greenShift) & greenMask);
  int32_t b = static_cast<int32_t>(outlineColor & 31);
  const int32_t br = static_cast<int32_t>((outlineBaseColor >> redShift) & 31);
  const int32_t bg = static_cast<int32_t>((outlineBaseColor >> greenShift) & greenMask);
  const int32_t bb = static_cast<int32_t>(outlineBaseColor & 31);
  // Each channel climbs to its own maximum and waits there; the direction turns once all three
  // arrive. From black in 565, red and blue need 31 steps and green 32, at least 640 ms in all.
  if (outlineRising) {
    r = std::min(r + 1, 31);
    g = std::min(g + greenStep, greenMax);
    b = std::min(b + 1, 31);
    if (r == 31 && g == greenMax && b == 31) outlineRising = 0;
  } else {
    // The way down stops each channel at the base colour: with base red 10, red 12 goes to 11,
    // then 10, and stays.
    r = std::max(r - 1, br);
    g = std::max(g - greenStep, bg);
    b = std::max(b - 1, bb);
    if (r == br && g == bg && b == bb) outlineRising = 1;
  }
  outlineColor = static_cast<uint32_t>(r) << redShift | static_cast<uint32_t>(g) << greenShift | static_cast<uint32_t>(b);
  bitmap->silhouetteColor = outlineColor;
}

int32_t CSprite::Draw(CQelDraw* draw) {
  if (!visible || !draw || !HasDrawableFrame()) return 1;
  RECT source = CurrentFrameRect();
  if (source.IsEmpty()) return 1;
  // Public fields such as mirror, x or frame may have been changed without a setter, so the
  // rectangle is computed afresh.
  UpdateScreenRect();
  const uint32_t flags = BuildDrawFlags();
  if (outline) {
    PulseStep();
    // The outline is four silhouette copies, each shifted one pixel diagonally, issued before the
    // picture so that it lies over their middle. For a corner at 50, 20 they go to 51, 21; 49, 21;
    // 51, 19 and 49, 19.
    static constexpr POINT kShifts[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const POINT& s : kShifts) {
      RECT src = source;
      POINT at{screenRect.left + s.x, screenRect.top + s.y};
      draw->DrawBitmapAt(bitmap->id, &src, &at, world, blendLevel, flags | DRAW_SILHOUETTE);
    }
  }
  RECT src = source;
  RECT target = screenRect;
  draw->DrawBitmap(bitmap->id, &src, &target, world, blendLevel, flags);
  return 1;
}

int32_t CSprite::HitTest(int32_t px, int32_t py, int32_t exact) {
  if (!visible || !HasDrawableFrame()) return 0;
  const bool inside = screenRect.Contains(px, py);
  // The box alone answers unless both the caller and the sprite ask for pixel accuracy.
  if (!exact || !pixelExact || !inside) return inside ? 1 : 0;
  // Guards the divisions below; written as a negation, it turns away NaN as well as zero and
  // negative scales.
  if (!(scale > 0.0f)) return 0;
  const RECT fr = CurrentFrameRect();
  if (fr.IsEmpty()) return 0;
  int64_t u = std::lround(static_cast<double>(px - screenRect.left) / scale);
  int64_t v = std::lround(static_cast<double>(py - screenRect.top) / scale);
  // Rounding can step past the last pixel: a 40 wide frame at scale 2 covers 80 pixels, and offset
  // 79 gives 39.5, rounded to 40 and clamped to 39.
  u = std::clamp<int64_t>(u, 0, fr.Width() - 1);
  v = std::clamp<int64_t>(v, 0, fr.Height() - 1);
  // Undoes the mirroring: in a frame spanning 100 to 140, the leftmost screen pixel reads column
  // 139.
  const int64_t bx = mirror ? fr.right - 1 - u : fr.left + u;
  const int64_t by = flip ? fr.bottom - 1 - v : fr.top + v;
  return bitmap->IsOpaqueAt(static_cast<int32_t>(bx), static_cast<int32_t>(by)) ? 1 : 0;
}

int32_t CSprite::Touches(CSprite* other, int32_t exact) {
  if (!other || !frameSheet || !other->frameSheet) return 0;
  // Both sprites are measured by frame 1, unscaled, whatever frame they are showing.
  const RECT mine = TrimmedFrameRect(frameSheet, bitmap, 1);
  const RECT theirs = TrimmedFrameRect(other->frameSheet, other->bitmap, 1);
  const int32_t w = mine.Width();
  const int32_t h = mine.Height();
  if (pixelExact && other->pixelExact) {
    // Tests only the right corners and the middles of both sides. A 40 by 20 sprite at 100, 50
    // probes 140, 50; 140, 70; 100, 60 and 140, 60.
    const POINT probes[4] = {{x + w, y}, {x + w, y + h}, {x, y + h / 2}, {x + w, y + h / 2}};
    for (const POINT& p : probes) {
      if (other->HitTest(p.x, p.y, exact)) return 1;
    }
    return 0;
  }
  const RECT a{x, y, x + w, y + h};
  const RECT b{other->x, other->y, other->x + theirs.Width(), other->y + theirs.Height()};
  return BoxesIntersect(a, b) ? 1 : 0;
}

namespace {

// Scans the intersection row by row for a point both objects report as hit.
int32_t ScanOverlap(CSprite* a, CSprite* b, const RECT& boxA, const RECT& boxB, int32_t exact, bool pixels) {
  const RECT both = plat::Intersect(boxA, boxB);
  if (both.IsEmpty()) return 0;
  // Without pixel accuracy, intersecting boxes are enough.
  if (!pixels) return 1;
  for (int32_t py = both.top; py < both.bottom; ++py) {
    for (int32_t px = both.left; px < both.right; ++px) {
      // Stops at the first shared point; a miss costs up to two hit tests per pixel of the
      // intersection.
      if (a->HitTest(px, py, exact) && b->HitTest(px, py, exact)) return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t CSprite::Overlaps(CSprite* other, int32_t exact) {
  if (!other || !visible || !other->visible) return 0;
  POINT mine{};
  POINT theirs{};
  GetFrameSize(&mine, 1);
  other->GetFrameSize(&theirs, 1);
  const RECT a{x, y, ClampCoord(int64_t{x} + mine.x), ClampCoord(int64_t{y} + mine.y)};
  const RECT b{other->x, other->y, ClampCoord(int64_t{other->x} + theirs.x), ClampCoord(int64_t{other->y} + theirs.y)};
  // Pixels are compared only when the caller and both sprites want it.
  return ScanOverlap(this, other, a, b, exact, exact && pixelExact && other->pixelExact);
}

int32_t CSprite::OverlapsRegion(CRegion* region, int32_t exact) {
  // A region is an invisible click zone by design and is hit whatever its
  // visibility, so only this sprite's visibility counts here.
  if (!region || !visible) return 0;
  POINT mine{};
  GetFrameSize(&mine, 1);
  const RECT a{x, y, ClampCoord(int64_t{x} + mine.x), ClampCoord(int64_t{y} + mine.y)};
  // The region's size is used as stored, without any scaling.
  const RECT b{region->x, region->y, ClampCoord(int64_t{region->x} + region->regionWidth),
               ClampCoord(int64_t{region->y} + region->regionHeight)};
  return ScanOverlap(this, region, a, b, exact, exact && pixelExact && region->pixelExact);
}
