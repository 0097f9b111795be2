#include "engine/CClipper.h"

#include <algorithm>
#include <cmath>

#include "engine/DrawFlags.h"

namespace {

int32_t ClampScroll(int32_t value, int32_t world, int32_t view) {
  // A negative world size counts as huge, as an unsigned comparison makes it.
  if (static_cast<uint32_t>(world) < static_cast<uint32_t>(view)) return 0;
  const int32_t most = world - view;
  return std::clamp(value, 0, std::max(0, most));
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void CClipper::SetScrollX(int32_t x) { scrollX = ClampScroll(x, worldWidth, viewWidth); }

void CClipper::SetScrollY(int32_t y) { scrollY = ClampScroll(y, worldHeight, viewHeight); }

int32_t CClipper::Clip(RECT* source, RECT* target, int32_t worldFlag, uint32_t flags) const {
  if (worldFlag) {
    target->left -= scrollX;
    target->right -= scrollX;
    target->top -= scrollY;
    target->bottom -= scrollY;
  }
  const RECT visible = plat::Intersect(*target, RECT{0, 0, viewWidth, viewHeight});
  if (visible.IsEmpty()) return 0;
  if (visible.Width() == target->Width() && visible.Height() == target->Height()) return 1;

  const RECT original = *source;
  const bool flip = flags & DRAW_FLIP_V;
  const bool mirror = flags & DRAW_MIRROR;
  const int32_t cutTop = visible.top - target->top;
  const int32_t cutLeft = visible.left - target->left;
  if (source->Width() == target->Width() && source->Height() == target->Height()) {
    if (flip) {
      source->bottom -= cutTop;
      source->top = original.bottom - (visible.bottom - target->top);
    } else {
      source->top += cutTop;
      source->bottom = original.top + (visible.bottom - target->top);
    }
    if (mirror) {
      source->right -= cutLeft;
      source->left = original.right - (visible.right - target->left);
    } else {
      source->left += cutLeft;
      source->right = original.left + (visible.right - target->left);
    }
  } else {
    const double sy = static_cast<double>(original.Height()) / target->Height();
    const double sx = static_cast<double>(original.Width()) / target->Width();
    if (flip) {
      source->bottom = original.bottom - Round(sy * cutTop);
      source->top = source->bottom - Round(sy * visible.Height());
    } else {
      source->top = original.top + Round(sy * cutTop);
      source->bottom = source->top + Round(sy * visible.Height());
    }
    if (mirror) {
      source->right = original.right - Round(sx * cutLeft);
      source->left = source->right - Round(sx * visible.Width());
    } else {
      source->left = original.left + Round(sx * cutLeft);
      source->right = source->left + Round(sx * visible.Width());
    }
    // Offset and length are rounded apart, so the cut can pass the original
    // source by a pixel; the blitter would then read past the picture.
    const RECT lo{std::min(original.left, original.right), std::min(original.top, original.bottom),
                  std::max(original.left, original.right), std::max(original.top, original.bottom)};
    source->left = std::clamp(source->left, lo.left, lo.right);
    source->right = std::clamp(source->right, lo.left, lo.right);
    source->top = std::clamp(source->top, lo.top, lo.bottom);
    source->bottom = std::clamp(source->bottom, lo.top, lo.bottom);
  }
  *target = visible;
  return 1;
}
