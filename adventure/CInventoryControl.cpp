/*
 * Turns hover and click events over the held items' pictures into a drag state that the owner
 * polls with GetState, and pages the list in steps of kShown. Input moves the state, Update turns
 * button clicks into scrolling, and Clamp puts the first index and both buttons right after a
 * change. Draw gives the pictures their positions and visibility, so a scroll reaches them only at
 * the next Draw.
 */
#include "adventure/CInventoryControl.h"

#include <algorithm>

#include "adventure/CButton.h"
#include "adventure/GameEventCode.h"
#include "engine/CCursor.h"

CInventoryControl::CInventoryControl() : CSprite(CATEGORY_ELEMENT, KIND_INVENTORY_CONTROL) {
  world = 0;
  SetLock(0);
}

CInventoryControl::~CInventoryControl() = default;

int32_t CInventoryControl::SetLock(int32_t value) {
  lock = value;
  if (!IsVisibilityLocked()) visible = 0;
  // The scroll buttons belong to the strip: taken away and given back with it.
  SetButtonsVisible(value ? 0 : 1);
  return 1;
}

void CInventoryControl::SetButtonsVisible(int32_t on) {
  for (CButton* b : {upButton, downButton})
    if (b) b->SetVisible(on, 0);
}

// A null button only empties the slot. A new one starts hidden, and SetLock(0) is what shows it;
// Clamp then gives it the state that fits the current page.
void CInventoryControl::AttachButton(CButton*& slot, CButton* button, int32_t dx) {
  slot = button;
  if (!button) return;
  button->SetFrames(1, 1, 2, 1);
  button->SetVisible(0, 0);
  button->SetPosition(x + dx, y + kButtonDy);
  Clamp();
}

void CInventoryControl::SetUpButton(CButton* button) { AttachButton(upButton, button, kUpButtonDx); }
void CInventoryControl::SetDownButton(CButton* button) { AttachButton(downButton, button, kDownButtonDx); }

int32_t CInventoryControl::SetPosition(int32_t nx, int32_t ny) {
  CSprite::SetPosition(nx, ny);
  if (upButton) upButton->SetPosition(nx + kUpButtonDx, ny + kButtonDy);
  if (downButton) downButton->SetPosition(nx + kDownButtonDx, ny + kButtonDy);
  return 1;
}

// Taking resets only the two states that end a drag; hovering and dragging stay as they are. Poll
// before passing on more input, since the next hover event replaces an untaken DROPPED or
// CANCELLED.
int32_t CInventoryControl::GetState(int32_t take) {
  int32_t s = state;
  if (take && (s == INVENTORY_DROPPED || s == INVENTORY_CANCELLED)) state = INVENTORY_IDLE;
  return s;
}

int32_t CInventoryControl::ResetDrag() {
  state = INVENTORY_IDLE;
  item = nullptr;
  target = nullptr;
  return 0;
}

void CInventoryControl::ResumeDrag(CSprite* dragged) {
  // A picture that has left the list cannot go back on the pointer, so the strip falls back to
  // idle instead.
  if (!dragged || !Holds(dragged)) {
    ResetDrag();
    return;
  }
  state = INVENTORY_DRAGGING;
  item = dragged;
}

bool CInventoryControl::Holds(const CSprite* picture) const {
  return std::find(items.begin(), items.end(), static_cast<const CObject*>(picture)) != items.end();
}

CSprite* CInventoryControl::ItemAt(int32_t px, int32_t py) {
  for (CObject* o : items) {
    auto* s = dynamic_cast<CSprite*>(o);
    if (!s) continue;
    // The dragged picture is passed over so that the one beneath it can be found as the target.
    if (state == INVENTORY_DRAGGING && s == item) continue;
    if (s->HitTest(px, py, 0)) return s;
  }
  return nullptr;
}

bool CInventoryControl::OverScrollButton(int32_t px, int32_t py) const {
  for (const CButton* b : {upButton, downButton})
    if (b && b->screenRect.Contains(px, py)) return true;
  return false;
}

int32_t CInventoryControl::OnInput(int32_t event, int32_t px, int32_t py) {
  const bool dragging = state == INVENTORY_DRAGGING;
  // A locked strip still takes input for a running drag, so that the drag can be dropped or
  // cancelled.
  if (!enabled || (lock && !dragging)) return 1;
  CSprite* u = visible ? nullptr : ItemAt(px, py);
  if (IsHoverEvent(event)) {
    if (dragging) {
      // Away from the other pictures u is null, which clears the target.
      if (u != item) target = u;
    } else if (u) {
      state = INVENTORY_OVER_ITEM;
      item = u;
    } else {
      state = INVENTORY_IDLE;
      item = nullptr;
    }
  } else if (IsLeftClickEvent(event)) {
    if (dragging) {
      // A click on a scroll button does not end the drag, so the list can be paged with an item in
      // hand.
      if (OverScrollButton(px, py)) return 1;
      state = INVENTORY_DROPPED;
      // The dropped picture stays reachable through usedItem once item is cleared; target keeps
      // what the last hover found.
      usedItem = item;
      item = nullptr;
    } else if (u) {
      state = INVENTORY_DRAGGING;
      item = u;
      target = nullptr;
    }
  } else if (IsRightClickEvent(event)) {
    if (dragging) {
      state = INVENTORY_CANCELLED;
      item = nullptr;
    }
  }
  return 1;
}

int32_t CInventoryControl::Update() {
  if (cursor) {
    for (CButton* b : {upButton, downButton}) {
      if (b && (b->GetState() == BUTTON_STATE_HOVER || b->GetState() == BUTTON_STATE_PRESSED)) {
        cursor->SetKind(CURSOR_ACTIVE);
        break;
      }
    }
  }
  // When the up button was clicked, the down button's event is not taken until a later Update.
  if (upButton && upButton->TakeEvent() == BUTTON_EVENT_CLICKED)
    ScrollUp();
  else if (downButton && downButton->TakeEvent() == BUTTON_EVENT_CLICKED)
    ScrollDown();
  return 1;
}

void CInventoryControl::ScrollUp() {
  first -= kShown;
  Clamp();
}

void CInventoryControl::ScrollDown() {
  first += kShown;
  Clamp();
}

void CInventoryControl::SetFirst(int32_t index) {
  first = index;
  Clamp();
}

void CInventoryControl::Clamp() {
  const int64_t count = static_cast<int64_t>(items.size());
  // The count is rounded up to whole pages: 13 items give n = 18, so first stops at 12 and the
  // last page shows one item. With six items or fewer first is 0.
  const int64_t n = (count + kShown - 1) / kShown * kShown;
  if (first < 0 || n <= kShown)
    first = 0;
  else
    first = static_cast<int32_t>(std::min<int64_t>(first, n - kShown));
  if (upButton) upButton->SetState(first <= 0 ? BUTTON_STATE_DISABLED : BUTTON_STATE_NORMAL);
  // Down needs at least one item beyond the page: of 13 items, first = 6 leaves 7 and keeps it
  // enabled, first = 12 leaves 1 and disables it.
  if (downButton) downButton->SetState(count - first < kShown + 1 ? BUTTON_STATE_DISABLED : BUTTON_STATE_NORMAL);
}

void CInventoryControl::SetItems(const std::vector<CObject*>& newItems) {
  items = newItems;
  if (item && !Holds(item)) {
    if (state == INVENTORY_DRAGGING || state == INVENTORY_OVER_ITEM) state = INVENTORY_IDLE;
    item = nullptr;
  }
  if (target && !Holds(target)) target = nullptr;
  if (usedItem && !Holds(usedItem)) usedItem = nullptr;
  Clamp();
}

int32_t CInventoryControl::Draw(CQelDraw* draw) {
  if (lock) return 1;
  if (IsVisibilityLocked()) {
    CSprite::Draw(draw);
  } else {
    visible = 1;
    CSprite::Draw(draw);
    visible = 0;
  }
  const int32_t shownEnd = first + kShown;
  int32_t px = x;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* s = dynamic_cast<CSprite*>(items[i]);
    // An entry that is no sprite is not drawn but still uses up one of the page's places, since
    // the page is cut by list index.
    if (!s) continue;
    const auto index = static_cast<int32_t>(i);
    if (index < first || index >= shownEnd) {
      s->SetVisible(0, 0);
      continue;
    }
    s->world = 0;
    s->SetPosition(px, y);
    s->SetVisible(1, 0);
    s->Draw(draw);
    POINT size{};
    s->GetFrameSize(&size, 1);
    // Pictures are packed by their own widths with one pixel between them, so a 40 pixel wide one
    // puts the next 41 further right.
    px += size.x + 1;
  }
  return 1;
}
