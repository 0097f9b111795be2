#pragma once
#include <cstdint>
#include <vector>

#include "engine/CSprite.h"

class CButton;
class CCursor;

// What the inventory strip reports to the game client each frame.
enum InventoryState : int32_t {
  INVENTORY_IDLE = 0,
  INVENTORY_OVER_ITEM = 1,
  INVENTORY_DRAGGING = 2,
  INVENTORY_DROPPED = 3,
  INVENTORY_CANCELLED = 4,
};

// The row of held items, six at a time, with two scroll buttons: a left click
// picks an item up, the next left click drops it (on whatever is under it), a
// right click cancels the drag. The strip's own visible flag is 0 at rest and
// raised only while its picture is drawn.
class CInventoryControl : public CSprite {
 public:
  static constexpr int32_t kShown = 6;

  CInventoryControl();
  ~CInventoryControl() override;

  int32_t OnInput(int32_t event, int32_t px, int32_t py) override;
  int32_t Update() override;
  int32_t SetPosition(int32_t nx, int32_t ny) override;
  int32_t Draw(CQelDraw* draw) override;
  // 1 takes the strip away (not drawn, input ignored but for a running drag),
  // 0 gives it back.
  virtual int32_t SetLock(int32_t value);

  void SetUpButton(CButton* button);
  void SetDownButton(CButton* button);
  void SetCursor(CCursor* c) { cursor = c; }
  void SetEnabled(int32_t on) { enabled = on; }
  int32_t GetState(int32_t take);
  int32_t ResetDrag();
  // Back into the drag with `dragged` on the pointer (after a drop the scene
  // has to answer first).
  void ResumeDrag(CSprite* dragged);
  CSprite* ItemAt(int32_t px, int32_t py);
  void ScrollUp();
  void ScrollDown();
  void SetFirst(int32_t index);
  int32_t GetFirst() const { return first; }
  // The held items' pictures in held order. Every pointer the strip kept to a
  // picture that is no longer in the list is dropped, and the first shown
  // index and both buttons are put right for the new count.
  void SetItems(const std::vector<CObject*>& newItems);
  const std::vector<CObject*>& GetItems() const { return items; }
  CSprite* GetItem() const { return item; }
  CSprite* GetUsedItem() const { return usedItem; }
  CSprite* GetTarget() const { return target; }
  CButton* GetUpButton() const { return upButton; }
  CButton* GetDownButton() const { return downButton; }

  std::vector<CObject*> items;
  int32_t state = INVENTORY_IDLE;
  CSprite* item = nullptr;
  CSprite* usedItem = nullptr;
  CSprite* target = nullptr;
  int32_t enabled = 1;
  CButton* upButton = nullptr;
  CButton* downButton = nullptr;
  CCursor* cursor = nullptr;
  int32_t first = 0;
  int32_t lock = 0;

 private:
  static constexpr int32_t kUpButtonDx = 35, kDownButtonDx = 72, kButtonDy = 336;
  void AttachButton(CButton*& slot, CButton* button, int32_t dx);
  void Clamp();
  bool Holds(const CSprite* picture) const;
  bool OverScrollButton(int32_t px, int32_t py) const;
  void SetButtonsVisible(int32_t on);
};
