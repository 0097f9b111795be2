#pragma once
#include <cstdint>
#include <map>

#include "engine/CSprite.h"

// Groups sprites under one identifier: the setters below reach every child,
// and each child carries the container's id as its parent id. The children
// are borrowed from their resource group; the container itself never draws.
class CContainer : public CSprite {
 public:
  CContainer();

  int32_t AddChild(CObject* child);
  int32_t RemoveChild(uint32_t childId, int32_t all);
  CObject* FindChild(uint32_t childId) const;
  int32_t Contains(uint32_t someId) const;
  const std::map<uint32_t, CObject*>& GetChildren() const { return children; }
  int32_t SetMainMemberId(uint32_t memberId);
  uint32_t GetMainMemberId() const { return mainMemberId; }
  int32_t SaveVisibility();
  int32_t RestoreVisibility();

  uint16_t SetOrder(uint16_t newOrder) override;
  int32_t HitTest(int32_t x, int32_t y, int32_t exact) override;
  int32_t SetVisible(int32_t visible, int32_t force) override;
  int32_t SetPosition(int32_t x, int32_t y) override;
  int32_t SetTargetPoint(int32_t x, int32_t y) override;
  int32_t SetExtraValue(int32_t value) override;
  int32_t SetMaskEnabled(int32_t on) override;
  int32_t SetMaskBits(uint32_t bits) override;
  int32_t SetTranslucent(int32_t on) override;
  int32_t SetForceTranslucent(int32_t on) override;
  int32_t SetAlpha(int32_t level) override;
  int32_t SetTintMode(int32_t mode) override;
  int32_t SetExtraMode(int32_t value) override;
  int32_t UnlockVisibility() override;
  int32_t LockVisibility() override;
  int32_t SetScaleMap(CFXMask* map) override;
  int32_t SetScaleMapOffset(int32_t dx, int32_t dy) override;
  int32_t SetExtraPoint(int32_t x, int32_t y) override;

  std::map<uint32_t, CObject*> children;
  std::map<uint32_t, uint8_t> visibilitySnapshot;
  uint32_t mainMemberId = 0;

 private:
  // Calls fn on every child of the sprite family, in id order; other objects
  // have none of these operations.
  template <typename Fn>
  void ForEachSprite(Fn fn) {
    for (auto& [childId, child] : children) {
      if (auto* sprite = dynamic_cast<CSprite*>(child)) fn(sprite);
    }
  }
};
