/*
 * Moves a target rectangle into screen coordinates, intersects it with the view and trims the
 * source by the same share. The scroll setters clamp against the world and view sizes held at that
 * moment, so those sizes must be set first. Clip returns 1 when both rectangles are ready to draw
 * and 0 when nothing shows; after 0 the source is untouched, but the target may already be in
 * screen coordinates.
 */
#include "engine/CClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/DrawFlags.h"

namespace {

int32_t ClampScroll(int32_t value, int32_t world, int32_t view) {
  // A negative world size counts as huge, as an unsigned comparison makes it.
  if (static_cast<uint32_t>(world) < static_cast<uint32_t>(view)) return 0;
  // A world of 1000 and a view of 640 allow 0 to 360. A world of -1 passes the test above, but the
  // difference is then -641 and the scroll becomes 0.
  const int64_t most = static_cast<int64_t>(world) - view;
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max<int64_t>(0, most)));
}

}  // namespace

void CClipper::SetScrollX(int32_t x) { scrollX = ClampScroll(x, worldWidth, viewWidth); }

void CClipper::SetScrollY(int32_t y) { scrollY = ClampScroll(y, worldHeight, viewHeight); }

int32_t CClipper::Clip(RECT* source, RECT* target, int32_t worldFlag, uint32_t flags) const {
  // Everything in 64 bits: rectangles come from archive data and scrolls from
  // scenes, and a result that leaves the 32-bit range shows nothing.
  struct R64 {
    int64_t left, top, right, bottom;
    int64_t W() const { return right - left; }
    int64_t H() const { return bottom - top; }
  };
  R64 t{target->left, target->top, target->right, target->bottom};
  const R64 s{source->left, source->top, source->right, source->bottom};
  if (worldFlag) {
    t = R64{t.left - scrollX, t.top - scrollY, t.right - scrollX, t.bottom - scrollY};
  }
  auto fits = [](const R64& r) {
    for (int64_t v : {r.left, r.top, r.right, r.bottom})
      if (v < INT32_MIN || v > INT32_MAX) return false;
    return true;
  };
  auto narrow = [](const R64& r) {
    return RECT{static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
                static_cast<int32_t>(r.bottom)};
  };
  if (!fits(t)) return 0;
  *target = narrow(t);
  const R64 v{std::max<int64_t>(t.left, 0), std::max<int64_t>(t.top, 0), std::min<int64_t>(t.right, viewWidth),
              std::min<int64_t>(t.bottom, viewHeight)};
  // Also catches a target that was empty or inverted from the start.
  if (v.right <= v.left || v.bottom <= v.top) return 0;
  if (v.W() == t.W() && v.H() == t.H()) return 1;

  const bool flip = flags & DRAW_FLIP_V;
  const bool mirror = flags & DRAW_MIRROR;
  const int64_t cutTop = v.top - t.top;
  const int64_t cutLeft = v.left - t.left;
  R64 out = s;
  // At equal size the cut carries over pixel for pixel. A mirrored target shows the source's right
  // edge on its left, so a left cut comes off the source's right: source 0 to 100 on target -30 to
  // 70 leaves 0 to 70.
  if (s.W() == t.W() && s.H() == t.H()) {
    if (flip) {
      out.bottom = s.bottom - cutTop;
      out.top = s.bottom - (v.bottom - t.top);
    } else {
      out.top = s.top + cutTop;
      out.bottom = s.top + (v.bottom - t.top);
    }
    if (mirror) {
      out.right = s.right - cutLeft;
      out.left = s.right - (v.right - t.left);
    } else {
      out.left = s.left + cutLeft;
      out.right = s.left + (v.right - t.left);
    }
  } else {
    // The divisors cannot be zero, since a non-empty visible part lies inside the target. Source 0
    // to 50 on target -20 to 80 gives sx 0.5, so 10 to 50 remains.
    const double sy = static_cast<double>(s.H()) / static_cast<double>(t.H());
    const double sx = static_cast<double>(s.W()) / static_cast<double>(t.W());
    auto round = [](double x) { return static_cast<int64_t>(std::llround(x)); };
    if (flip) {
      out.bottom = s.bottom - round(sy * static_cast<double>(cutTop));
      out.top = out.bottom - round(sy * static_cast<double>(v.H()));
    } else {
      out.top = s.top + round(sy * static_cast<double>(cutTop));
      out.bottom = out.top + round(sy * static_cast<double>(v.H()));
    }
    if (mirror) {
      out.right = s.right - round(sx * static_cast<double>(cutLeft));
      out.left = out.right - round(sx * static_cast<double>(v.W()));
    } else {
      out.left = s.left + round(sx * static_cast<double>(cutLeft));
      out.right = out.left + round(sx * static_cast<double>(v.W()));
    }
    // Offset and length are rounded apart, so the cut can pass the original
    // source by a pixel; the blitter would then read past the picture.
    const R64 lo{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                 std::max(s.top, s.bottom)};
    // Source 0 to 3 on target -1 to 5: 0.5 rounds to 1 and 2.5 to 3, giving 1 to 4, which is cut
    // back to 3 here.
    out.left = std::clamp(out.left, lo.left, lo.right);
    out.right = std::clamp(out.right, lo.left, lo.right);
    out.top = std::clamp(out.top, lo.top, lo.bottom);
    out.bottom = std::clamp(out.bottom, lo.top, lo.bottom);
  }
  if (!fits(out)) return 0;
  *source = narrow(out);
  *target = narrow(v);
  return 1;
}
