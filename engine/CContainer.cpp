/*
 * Applies a setter first to the container's own sprite state and then to the child sprites through
 * virtual calls, so a nested container hands it further down. Children are plain pointers filed
 * under the id they had when added; they must stay alive and keep that id while they are members.
 * Members that are not sprites are skipped by these setters but still receive the draw order.
 */
#include "engine/CContainer.h"

CContainer::CContainer() : CSprite(CATEGORY_ELEMENT, KIND_CONTAINER) {}

int32_t CContainer::AddChild(CObject* child) {
  // A container inside itself would recurse in every propagated setter.
  if (!child || child == this) return 0;
  child->parentId = id;
  children.emplace(child->id, child);
  return 1;
}

// With all set, childId is ignored. Removing an unknown id counts as success, so callers need not
// check membership first.
int32_t CContainer::RemoveChild(uint32_t childId, int32_t all) {
  if (all) {
    for (auto& [key, child] : children) child->parentId = 0;
    children.clear();
    return 1;
  }
  auto it = children.find(childId);
  if (it == children.end()) return 1;
  it->second->parentId = 0;
  children.erase(it);
  return 1;
}

CObject* CContainer::FindChild(uint32_t childId) const {
  auto it = children.find(childId);
  return it == children.end() ? nullptr : it->second;
}

// The container's own id counts as contained. Only direct children are looked up, not the members
// of a nested container.
int32_t CContainer::Contains(uint32_t someId) const {
  return someId == id || children.count(someId) != 0 ? 1 : 0;
}

int32_t CContainer::SetMainMemberId(uint32_t memberId) {
  mainMemberId = memberId;
  return 1;
}

int32_t CContainer::SaveVisibility() {
  // Drops the records of children that have been removed since the last snapshot.
  visibilitySnapshot.clear();
  ForEachSprite([&](CSprite* s) { visibilitySnapshot[s->id] = static_cast<uint8_t>(s->visible ? 1 : 0); });
  return 1;
}

int32_t CContainer::RestoreVisibility() {
  // Children added after the snapshot have no record and keep their state.
  ForEachSprite([&](CSprite* s) {
    auto it = visibilitySnapshot.find(s->id);
    if (it != visibilitySnapshot.end()) s->SetVisible(it->second, 0);
  });
  // The qualified call releases the container's own lock only; the override would unlock the
  // children as well.
  CSprite::UnlockVisibility();
  return 1;
}

uint16_t CContainer::SetOrder(uint16_t newOrder) {
  CObject::SetOrder(newOrder);
  // Runs over the map directly because SetOrder belongs to CObject, so members that are not
  // sprites get the order too.
  for (auto& [key, child] : children) child->SetOrder(newOrder);
  return newOrder;
}

// The container's own rectangle plays no part: a point hits when some child sprite reports a hit,
// and without children the answer is 0.
int32_t CContainer::HitTest(int32_t px, int32_t py, int32_t exact) {
  for (auto& [key, child] : children) {
    auto* s = dynamic_cast<CSprite*>(child);
    if (s && s->HitTest(px, py, exact)) return 1;
  }
  return 0;
}

int32_t CContainer::SetVisible(int32_t on, int32_t force) {
  // The class name is needed here and in the setters below; an unqualified call would come back to
  // this override without end.
  CSprite::SetVisible(on, force);
  ForEachSprite([&](CSprite* s) { s->SetVisible(on, force); });
  return 1;
}

int32_t CContainer::SetPosition(int32_t nx, int32_t ny) {
  CSprite::SetPosition(nx, ny);
  // Children receive the same coordinates as the container, not an offset from it.
  ForEachSprite([&](CSprite* s) { s->SetPosition(nx, ny); });
  return 1;
}

int32_t CContainer::SetTargetPoint(int32_t tx, int32_t ty) {
  CSprite::SetTargetPoint(tx, ty);
  ForEachSprite([&](CSprite* s) { s->SetTargetPoint(tx, ty); });
  return 1;
}

int32_t CContainer::SetExtraValue(int32_t value) {
  CSprite::SetExtraValue(value);
  ForEachSprite([&](CSprite* s) { s->SetExtraValue(value); });
  return 1;
}

int32_t CContainer::SetMaskEnabled(int32_t on) {
  CSprite::SetMaskEnabled(on);
  ForEachSprite([&](CSprite* s) { s->SetMaskEnabled(on); });
  return 1;
}

int32_t CContainer::SetMaskBits(uint32_t bits) {
  CSprite::SetMaskBits(bits);
  ForEachSprite([&](CSprite* s) { s->SetMaskBits(bits); });
  return 1;
}

int32_t CContainer::SetTranslucent(int32_t on) {
  CSprite::SetTranslucent(on);
  ForEachSprite([&](CSprite* s) { s->SetTranslucent(on); });
  return 1;
}

int32_t CContainer::SetForceTranslucent(int32_t on) {
  CSprite::SetForceTranslucent(on);
  ForEachSprite([&](CSprite* s) { s->SetForceTranslucent(on); });
  return 1;
}

int32_t CContainer::SetAlpha(int32_t level) {
  CSprite::SetAlpha(level);
  ForEachSprite([&](CSprite* s) { s->SetAlpha(level); });
  return 1;
}

int32_t CContainer::SetTintMode(int32_t mode) {
  CSprite::SetTintMode(mode);
  ForEachSprite([&](CSprite* s) { s->SetTintMode(mode); });
  return 1;
}

int32_t CContainer::SetExtraMode(int32_t value) {
  CSprite::SetExtraMode(value);
  ForEachSprite([&](CSprite* s) { s->SetExtraMode(value); });
  return 1;
}

int32_t CContainer::UnlockVisibility() {
  CSprite::UnlockVisibility();
  ForEachSprite([&](CSprite* s) { s->UnlockVisibility(); });
  return 1;
}

int32_t CContainer::LockVisibility() {
  // While the lock is set the call ends here, so a child added since then is not reached.
  // Unlocking has no such test and passes through every time.
  if (visibilityLock) return 1;
  CSprite::LockVisibility();
  ForEachSprite([&](CSprite* s) { s->LockVisibility(); });
  return 1;
}

int32_t CContainer::SetScaleMap(CFXMask* map) {
  CSprite::SetScaleMap(map);
  // Each child sprite gets the same map pointer, and null is passed on like any other value.
  ForEachSprite([&](CSprite* s) { s->SetScaleMap(map); });
  return 1;
}

int32_t CContainer::SetScaleMapOffset(int32_t dx, int32_t dy) {
  CSprite::SetScaleMapOffset(dx, dy);
  ForEachSprite([&](CSprite* s) { s->SetScaleMapOffset(dx, dy); });
  return 1;
}

int32_t CContainer::SetExtraPoint(int32_t ex, int32_t ey) {
  CSprite::SetExtraPoint(ex, ey);
  ForEachSprite([&](CSprite* s) { s->SetExtraPoint(ex, ey); });
  return 1;
}
