// The game engine's reaction to the frame's event, the pending action, the
// camera and the three render lists.
#include "adventure/CCharacterAnim.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/GameEventCode.h"
#include "adventure/IDialogControl.h"
#include "engine/CBitmap.h"
#include "engine/CCursor.h"
#include "engine/CMusic.h"
#include "engine/CQelDraw.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"

namespace {

// Requests of the main dialogue control.
enum : int32_t {
  kNoLabel = 0,
  kLabel = 1,
  kSelectorLabel1 = 2,  // 3 and 4 for parts 2 and 3
  kDragLabel = 5,
  kAction1 = 6,  // 7 and 8 for actions 2 and 3
  kUseItem = 9,
};

constexpr int32_t kHeroStop = 0;
constexpr int32_t kHeroTurn = 1;
constexpr int32_t kHeroWalk = 2;

// The selector test is a range check and relies on the three codes being consecutive.
bool IsPendingCode(int32_t code) {
  return code == EVENT_LEFT_CLICK_OBJECT || (code >= EVENT_SELECTOR_CHOSE_1 && code <= EVENT_SELECTOR_CHOSE_3) ||
         code == EVENT_ITEM_DROPPED;
}

}  // namespace

// The two ids keep their old values; pendingCode alone decides whether an action is waiting.
void CGameEngine::ClearPendingAction() {
  pendingCode = 0;
  approachStarted = 0;
}

// Works in three stages: the event sets cursor, labels and hero, a stored action is delivered once
// the hero's facing allows it, and the scene manager gets one message. Clicks on approachable
// objects, selector choices and drops are stored as pending with code set to EVENT_NONE, so the
// scene sees the action itself only on delivery, which can be in the same call.
int32_t CGameEngine::HandleEvent(int32_t code, int32_t id, int32_t id2, int32_t screenX, int32_t screenY,
                                 int32_t worldX, int32_t worldY) {
  auto tick = [&](int32_t c, int32_t a, int32_t b) {
    if (scripts) scripts->Tick(SceneMessage{c, a, b, screenX, screenY, worldX, worldY});
    return 1;
  };
  // The scenes still get their turn with an empty event while input is off. A pending action stays
  // stored and is looked at again when input returns.
  if (!userInputEnabled) return tick(0, 0, 0);

  IDialogControl* main = MainDialog();
  auto request = [main](int32_t r, int32_t a, int32_t b) {
    if (main) main->Request(r, a, b);
  };
  auto cursorKind = [this](int32_t k) {
    if (cursor) cursor->SetKind(k);
  };
  auto sceneSprite = [this](int32_t oid) { return dynamic_cast<CSprite*>(FindSceneObject(static_cast<ObjectId>(oid))); };
  auto isItem = [this](int32_t oid) { return FindItemObject(static_cast<ObjectId>(oid)) != nullptr; };
  auto hot = [this](int32_t oid) { return IsHotObject(static_cast<ObjectId>(oid)) != 0; };
  auto heroAction = [this](int32_t a) {
    if (hero) hero->RequestAction(a);
  };
  auto store = [this](int32_t c, int32_t a, int32_t b) {
    pendingCode = c;
    pendingId = a;
    pendingId2 = b;
  };

  // Active pointer and the hover label over what may be acted on.
  auto hover = [&](bool active) {
    cursorKind(active ? CURSOR_ACTIVE : CURSOR_NORMAL);
    if (active)
      request(kLabel, id, 0);
    else
      request(kNoLabel, 0, 0);
  };

  // Only the item-dropped case asks for another pass, after it has rewritten code to the event
  // that should be handled instead.
  for (bool again = true; again;) {
    again = false;
    switch (code) {
      case EVENT_OVER_WALKABLE:
      case EVENT_OVER_OBJECT:
        hover(id != 0 && hot(id));
        break;
      case EVENT_OVER_FLOOR:
      case EVENT_OVER_INVENTORY:
      case EVENT_OVER_ITEM:
        // Here being hot is not enough: the id also has to belong to an item object.
        hover(hot(id) && isItem(id));
        break;
      case 4: case 8: case 12: case 16: case 17: case 20: case 21: case 24: case 25:
        buttonPressed = 1;
        break;
      case 5: case 7: case 9: case 11: case 13: case 15: {
        // A detached handler sees the stop in its next turn.
        if (hero && hero->action != 0 && scripts && scripts->GetCurrentScene() &&
            scripts->GetCurrentScene()->IsDetachedA())
          heroAction(kHeroStop);
        CSprite* sprite = id != 0 && hot(id) ? sceneSprite(id) : nullptr;
        // A hot sprite with a target point is approached and the click is stored. Any other click
        // is a plain walk to the clicked world position, which drops a pending action.
        if (sprite && sprite->HasTargetPoint()) {
          approachStarted = 1;
          heroAction(kHeroWalk);
          store(EVENT_LEFT_CLICK_OBJECT, id, id2);
          code = EVENT_NONE;
        } else {
          // Only a new destination stops the current action and frees the facing; a repeated click
          // on the same spot just requests the walk again.
          if (hero && (hero->destinationX != worldX || hero->destinationY != worldY)) {
            hero->destinationX = worldX;
            hero->destinationY = worldY;
            hero->facingLocked = 0;
            heroAction(kHeroStop);
          }
          heroAction(kHeroWalk);
          ClearPendingAction();
          buttonPressed = 1;
        }
        break;
      }
      case EVENT_SELECTOR_OPEN:
        if (id != 0) {
          request(kLabel, id, 0);
          ClearPendingAction();
          buttonPressed = 1;
        }
        break;
      case EVENT_SELECTOR_OVER_1:
      case EVENT_SELECTOR_OVER_2:
      case EVENT_SELECTOR_OVER_3:
        // The offset picks the label of the part: the third part gives 2 + 2 = 4. This needs the
        // three event codes to be consecutive.
        request(kSelectorLabel1 + (code - EVENT_SELECTOR_OVER_1), id, 0);
        ClearPendingAction();
        buttonPressed = 1;
        break;
      case EVENT_SELECTOR_CHOSE_1:
      case EVENT_SELECTOR_CHOSE_2:
      case EVENT_SELECTOR_CHOSE_3:
        if (id != 0) {
          // An item needs no approach, so the hero's target facing is set to the current one and
          // there is nothing to wait for. A scene sprite makes the hero walk first, and unlike a
          // left click it need not be hot. An id that is neither goes to the scene unchanged.
          if (isItem(id)) {
            store(code, id, id2);
            if (hero) {
              hero->targetFacing = hero->facing;
              hero->facingLocked = 1;
            }
            code = EVENT_NONE;
          } else if (sceneSprite(id)) {
            approachStarted = 1;
            heroAction(kHeroWalk);
            store(code, id, id2);
            code = EVENT_NONE;
          }
        }
        if (cursor && cursor->GetCarriedItem()) cursor->SetCarriedItem(nullptr);
        break;
      case EVENT_DRAGGING_ITEM:
        if (auto* item = dynamic_cast<CSprite*>(FindItemObject(static_cast<ObjectId>(id)))) {
          draggedItem = item;
          // The set-up runs only when the carried item changes. Repeating it on each drag event
          // would restart the outline pulse again and again.
          if (cursor && cursor->GetCarriedItem() != item) {
            cursor->SetCarriedItem(item);
            item->SetPixelFormat(cursor->GetPixelFormat());
            item->outlineBaseColor = cursor->outlineBaseColor;
            item->outlineColor = cursor->outlineBaseColor;
            item->outlineRising = 1;
            item->StartPulseTimer();
          }
          if (id2 != 0 && hot(id2)) {
            request(kDragLabel, id, id2);
            cursorKind(CURSOR_ACTIVE);
          } else {
            request(kDragLabel, id, 0);
            cursorKind(CURSOR_NORMAL);
          }
        }
        break;
      case EVENT_ITEM_DROPPED:
        // The drag may have been reset by a scene since: nothing to drop.
        if (!draggedItem) {
          code = EVENT_DRAG_CANCELLED;
          again = true;
          break;
        }
        if (inventory) inventory->ResumeDrag(draggedItem);
        // Items can be dropped on other items, which takes no walk, or on hot scene sprites. A
        // drop anywhere else is handled as a click on walkable ground.
        if (isItem(id2) || (sceneSprite(id2) && hot(id2))) {
          CutCommentLine();
          if (!isItem(id2)) {
            approachStarted = 1;
            heroAction(kHeroWalk);
          }
          // The dropped item's id comes from draggedItem and not from the event; the target goes
          // into the second id.
          store(EVENT_ITEM_DROPPED, static_cast<int32_t>(draggedItem->id), id2);
          code = EVENT_NONE;
        } else {
          code = EVENT_LEFT_CLICK_WALKABLE;
          again = true;
        }
        break;
      case EVENT_DRAG_CANCELLED:
        if (cursor) cursor->SetCarriedItem(nullptr);
        heroAction(kHeroStop);
        ClearPendingAction();
        break;
      case EVENT_OVER_OPTIONS_BUTTON:
        cursorKind(CURSOR_ACTIVE);
        break;
      default:
        break;
    }
  }

  if (IsPendingCode(pendingCode)) {
    // Reached for actions stored without a walk. The hero turns to the target's extraValue; for a
    // drop the target is the second id, otherwise the first.
    if (!approachStarted) {
      approachStarted = 1;
      const int32_t targetId = pendingCode == EVENT_ITEM_DROPPED ? pendingId2 : pendingId;
      auto* target = dynamic_cast<CSprite*>(FindObject(static_cast<ObjectId>(targetId)));
      if (target && hero) {
        if (hero->targetFacing != target->extraValue) hero->facingLocked = 1;
        hero->targetFacing = hero->facing = target->extraValue;
        heroAction(kHeroTurn);
      }
    }
    // A missing or invisible hero never holds an action back.
    const bool waiting = hero && hero->visible && hero->facing != hero->targetFacing;
    if (!waiting) {
      // The stored action replaces whatever event came in with this call. Its code is copied
      // before ClearPendingAction sets it to zero.
      code = pendingCode;
      id = pendingId;
      id2 = pendingId2;
      ClearPendingAction();
      heroAction(kHeroStop);
      CutCommentLine();
      // The same offset rule as for the labels: the second choice gives 6 + 1 = 7.
      if (code >= EVENT_SELECTOR_CHOSE_1 && code <= EVENT_SELECTOR_CHOSE_3)
        request(kAction1 + (code - EVENT_SELECTOR_CHOSE_1), id, 0);
      else if (code == EVENT_ITEM_DROPPED)
        request(kUseItem, id, id2);
    }
  }
  return tick(code, id, id2);
}

int32_t CGameEngine::UpdateScroll() {
  CQelSound* sound = frame ? frame->Sound() : nullptr;
  // A fading tune is unloaded once its sound no longer plays, or at once without a sound layer.
  // This comes before the early returns, so it also works without a background.
  if (fadingMusic && !(sound && sound->IsSoundPlaying(fadingMusic->dataId))) {
    UnloadMusic(fadingMusic->id);
    fadingMusic = nullptr;
  }
  if (!background || !hero) return 1;
  CQelDraw* display = frame ? frame->Display() : nullptr;
  if (!display) return 1;
  // One axis: at most 2 pixels a frame towards the hero within 2 pixels of
  // the centre, never past the background's edges.
  auto follow = [](int32_t& scroll, int32_t target, int32_t view, int32_t extent) {
    // An axis on which the background is no larger than the view does not scroll.
    if (extent <= view) return;
    if (scroll + view > extent) scroll = extent - view;
    const int32_t half = view / 2;
    // With a view of 800, an extent of 1000 and the hero at 500, scroll climbs from 0 in steps of
    // 2 while 500 - scroll is above 402, and rests at 98. The limit there is 200.
    if (target - scroll > half + 2) {
      scroll += 2;
      if (scroll + view > extent) scroll = extent - view;
    } else if (target - scroll < half - 2) {
      scroll -= 2;
      if (scroll < 0) scroll = 0;
    }
  };
  if (cameraFollow == 1) {
    follow(scrollX, hero->x, display->GetWidth(), static_cast<int32_t>(background->width));
    follow(scrollY, hero->y, display->GetHeight(), static_cast<int32_t>(background->height));
  }
  return 1;
}

// Appends without clearing, so the caller has to pass an empty list for a fresh build. The objects
// stay with their managers, and the list must be rebuilt after a release.
void CGameEngine::BuildBitmapList(std::vector<CObject*>& list) {
  for (CResourceManager* m : {globalResources, sceneResources, musicResources, itemResources})
    if (m) m->CollectLoadedObjects(list);
  bitmapListValid = 1;
}

// The hero comes first, then the scene objects in id order, then the tunes that are loaded.
void CGameEngine::BuildObjectList(std::vector<CObject*>& list) {
  if (hero) list.push_back(hero);
  if (sceneObjects)
    for (const auto& [oid, object] : *sceneObjects) list.push_back(object);
  if (musicEntries)
    for (const auto& [mid, entry] : *musicEntries)
      if (entry->music) list.push_back(entry->music);
  objectListValid = 1;
}

void CGameEngine::BuildItemList(std::vector<CObject*>& list) {
  CStateMachine* state = frame ? frame->stateMachine : nullptr;
  // Without a state machine or held items, both the list and itemListValid are left as they were.
  if (!state || state->GetHeldList().empty()) return;
  // Follows the order of the held list, not the id order of the map, and skips items without an
  // object.
  for (ItemId held : state->GetHeldList())
    if (CObject* item = FindItemObject(held)) list.push_back(item);
  itemListValid = 1;
}
