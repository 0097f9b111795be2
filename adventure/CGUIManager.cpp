/*
 * Turns the pointer and button state of a frame into one event code and draws the objects of two
 * sorted lists. SetInput has to store the new state first; UpdateInput then applies a pending
 * re-sort, computes event and hitObject and hands the event to the screen objects. Both lists run
 * from highest order to lowest, so hit tests walk forward to meet the topmost object first, while
 * input and drawing walk backward. The lists hold borrowed pointers, so an object has to leave
 * them before it is deleted.
 */
#include "adventure/CGUIManager.h"

#include <algorithm>

#include "adventure/CCharacterAnim.h"
#include "adventure/IDialogControl.h"
#include "engine/CFXMask.h"
#include "engine/CObject.h"
#include "engine/CQelInput.h"
#include "engine/CSoundBase.h"
#include "engine/CSprite.h"

CGUIManager::CGUIManager() = default;
CGUIManager::~CGUIManager() = default;

bool CGUIManager::IsPassiveKind(uint32_t kind) {
  // The range test relies on the sound kinds being consecutive in the enum, with no other kind
  // between them.
  return kind == KIND_FX_MASK || (kind >= KIND_SPEECH && kind <= KIND_SOUND_FX) || kind == KIND_TIMER ||
         kind == KIND_CONTAINER;
}

int32_t CGUIManager::SetInput(int32_t sx, int32_t sy, int32_t wx, int32_t wy, uint32_t b) {
  // The old values have to be moved away before the new ones overwrite them.
  prevScreenX = screenX;
  prevScreenY = screenY;
  prevWorldX = worldX;
  prevWorldY = worldY;
  prevButtons = buttons;
  screenX = sx;
  screenY = sy;
  worldX = wx;
  worldY = wy;
  buttons = b;
  return 1;
}

// Before the first object of lower or equal order: the newest of equal orders
// is hit first and drawn last among them.
void CGUIManager::Insert(std::vector<CObject*>& list, CObject* object) {
  // With orders 9, 5, 3 in the list, a new 5 lands between the 9 and the old 5; a new 1 finds no
  // place and goes to the end.
  auto at = std::find_if(list.begin(), list.end(), [object](CObject* o) { return o->order <= object->order; });
  list.insert(at, object);
}

int32_t CGUIManager::AddToScreenList(CObject* object) {
  if (!object) return 0;
  Insert(screenList, object);
  return 1;
}

int32_t CGUIManager::AddToWorldList(CObject* object) {
  if (!object) return 0;
  Insert(worldList, object);
  return 1;
}

int32_t CGUIManager::Remove(std::vector<CObject*>& list, CObject* object, int32_t all) {
  if (all) {
    list.clear();
    return 1;
  }
  // Takes out the first match only. Adding does not test for duplicates, so an object added twice
  // needs two removals.
  auto at = std::find(list.begin(), list.end(), object);
  if (at == list.end()) return 0;
  list.erase(at);
  return 1;
}

int32_t CGUIManager::RemoveFromScreenList(CObject* object, int32_t all) {
  // Cleared even when the object is not in this list, so hitObject does not keep pointing at
  // something the caller is about to delete.
  if (hitObject == object || all) hitObject = nullptr;
  return Remove(screenList, object, all);
}

int32_t CGUIManager::RemoveFromWorldList(CObject* object, int32_t all) {
  if (hitObject == object || all) hitObject = nullptr;
  return Remove(worldList, object, all);
}

// Refilled by the insertion rule from the current order, so objects of equal
// order swap at every re-sort; the scenes' stacking relies on it.
void CGUIManager::Resort(std::vector<CObject*>& list) {
  // The swap empties the list before it is refilled: A and B, both of order 5, come back as B and
  // A.
  std::vector<CObject*> copy;
  copy.swap(list);
  for (CObject* o : copy) Insert(list, o);
}

CObject* CGUIManager::HitTest(int32_t sx, int32_t sy, int32_t wx, int32_t wy) {
  // The whole screen list goes before the world list, so a screen object wins over a world object
  // of higher order.
  for (CObject* o : screenList) {
    if (IsPassiveKind(o->kind)) continue;
    auto* sprite = dynamic_cast<CSprite*>(o);
    if (sprite && sprite->HitTest(sx, sy, 1)) return o;
  }
  for (CObject* o : worldList) {
    if (IsPassiveKind(o->kind)) continue;
    auto* sprite = dynamic_cast<CSprite*>(o);
    if (sprite && sprite->HitTest(wx, wy, 1)) return o;
  }
  return nullptr;
}

GameEventCode CGUIManager::ComputeEvent(CObject** hit) {
  CObject* h = HitTest(screenX, screenY, worldX, worldY);
  if (hit) *hit = h;
  // Off the walk map's picture the floor type reads 0: not walkable.
  bool walkable = !walkMap || walkMap->FloorTypeAt(worldX, worldY) != 0;
  // An object under the pointer hides the floor, so the walk map decides only when nothing was
  // hit. Without a map everything counts as walkable.
  EventArea area = h ? AREA_OBJECT : (walkable ? AREA_WALKABLE : AREA_FLOOR);
  // The low byte holds the left button and the next one the right. Both use the same bit layout,
  // which is why the right byte is tested with the MOUSE_LEFT masks below.
  const uint32_t left = buttons & 0xFF;
  const uint32_t right = (buttons >> 8) & 0xFF;
  struct Test {
    uint32_t byte;
    uint32_t bit;
    int32_t base;
    EventButtonState state;
  };
  // The order is the priority: the first set bit wins, so a double click that also carries the
  // down bit is reported as double, and the left button goes before the right.
  const Test tests[] = {
      {left, MOUSE_LEFT_DOUBLE, kEventLeftBase, BUTTON_DOUBLE},
      {left, MOUSE_LEFT_CONFIRMED, kEventLeftBase, BUTTON_CONFIRMED},
      {left, MOUSE_LEFT_DOWN, kEventLeftBase, BUTTON_DOWN},
      {left, MOUSE_LEFT_CLICK, kEventLeftBase, BUTTON_CLICK},
      {right, MOUSE_LEFT_DOUBLE, kEventRightBase, BUTTON_DOUBLE},
      {right, MOUSE_LEFT_CONFIRMED, kEventRightBase, BUTTON_CONFIRMED},
      {right, MOUSE_LEFT_DOWN, kEventRightBase, BUTTON_DOWN},
      {right, MOUSE_LEFT_CLICK, kEventRightBase, BUTTON_CLICK},
  };
  // Each area takes four consecutive codes, one per button state: area 2 with state 1 gives the
  // base plus 9.
  for (const Test& t : tests)
    if (t.byte & t.bit) return static_cast<GameEventCode>(t.base + 4 * area + t.state);
  // No button bit is set, so the pointer is merely hovering.
  return static_cast<GameEventCode>(static_cast<int32_t>(EVENT_OVER_WALKABLE) + area);
}

int32_t CGUIManager::UpdateInput() {
  if (resort) {
    Resort(screenList);
    Resort(worldList);
    resort = 0;
  }
  event = ComputeEvent(&hitObject);
  // A handler may change the list (a control removing itself): walk a copy.
  std::vector<CObject*> objects(screenList.rbegin(), screenList.rend());
  // Each active sprite gets the event whether it was hit or not, lowest order first. The member is
  // read anew for each call, so a handler that calls ClearEvent hides the event from the objects
  // above it. World objects are not called; a hit on one shows only in hitObject and the event.
  for (CObject* o : objects) {
    if (IsPassiveKind(o->kind)) continue;
    if (auto* sprite = dynamic_cast<CSprite*>(o)) sprite->OnInput(event, screenX, screenY);
  }
  return 1;
}

bool CGUIManager::DrawCommon(CObject* o, CQelDraw* draw, CQelSound* sound) {
  // True also covers kinds with nothing to draw and objects whose cast fails; false is left for
  // kinds without a case here.
  switch (o->kind) {
    case KIND_SPEECH:
    case KIND_MUSIC:
    case KIND_SOUND_FX:
      // Sounds advance as part of the draw walk, so a list that is not drawn does not update its
      // sounds.
      if (auto* s = dynamic_cast<CSoundBase*>(o)) s->Update(sound);
      return true;
    case KIND_REGION:
    case KIND_MESSAGE_BOX:
      if (auto* sprite = dynamic_cast<CSprite*>(o)) sprite->Draw(draw);
      return true;
    case KIND_DIALOG_CONTROL:
      if (auto* d = dynamic_cast<IDialogControl*>(o)) d->UpdateAndDraw(draw, sound);
      return true;
    case KIND_FX_MASK:
    case KIND_TIMER:
    case KIND_CONTAINER:
      return true;
    default:
      return false;
  }
}

int32_t CGUIManager::DrawScreenList(CQelDraw* draw, CQelSound* sound) {
  // Backward, so the highest order is painted last and ends up on top. A kind that cannot be
  // handled ends the walk, and the objects above it stay undrawn.
  for (auto it = screenList.rbegin(); it != screenList.rend(); ++it) {
    CObject* o = *it;
    uint32_t k = o->kind;
    if ((k >= KIND_SPRITE && k <= KIND_BUTTON) || (k >= KIND_ACTION_CONTROL && k <= KIND_INVENTORY_ITEM)) {
      if (auto* sprite = dynamic_cast<CSprite*>(o)) sprite->Draw(draw);
    } else if (k == KIND_BODY) {
      // Drawn with its character in the world walk.
    } else if (!DrawCommon(o, draw, sound)) {
      return 0;
    }
  }
  return 1;
}

int32_t CGUIManager::DrawWorldList(CQelDraw* draw, CQelSound* sound) {
  for (auto it = worldList.rbegin(); it != worldList.rend(); ++it) {
    CObject* o = *it;
    uint32_t k = o->kind;
    if ((k >= KIND_SPRITE && k <= KIND_BUTTON) || k == KIND_ACTION_CONTROL || k == KIND_INVENTORY_CONTROL ||
        k == KIND_INVENTORY_ITEM) {
      if (auto* sprite = dynamic_cast<CSprite*>(o)) sprite->Draw(draw);
    } else if (k == KIND_CHARACTER) {
      // Bodies are kept in the screen list but painted here, just before the character, so they
      // lie beneath it at its place in the world order.
      for (auto s = screenList.rbegin(); s != screenList.rend(); ++s)
        if ((*s)->kind == KIND_BODY)
          if (auto* body = dynamic_cast<CSprite*>(*s)) body->Draw(draw);
      if (auto* character = dynamic_cast<CCharacterAnim*>(o)) character->Update(draw, sound);
    } else if (k == KIND_BODY || !DrawCommon(o, draw, sound)) {
      // A body in the world list ends the walk just as an unknown kind does; bodies belong in the
      // screen list.
      return 0;
    }
  }
  return 1;
}
