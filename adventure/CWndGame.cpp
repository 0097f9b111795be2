/*
 * Runs the playable view of the game: it builds the engine, the GUI and the heads-up controls, and
 * turns each idle pass into one frame. A pass reads the input, lets the GUI find what was hit,
 * handles presses, sends the engine one event, applies the scroll and draws. The engine decides
 * what is shown through its three list flags and whether the player may act through
 * userInputEnabled. The options menu and films take over by pausing the scenes and activating
 * another client; OnActivate picks the game up again. OnInit creates everything, and OnExit takes
 * it apart in a fixed order.
 */
#include "adventure/CWndGame.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "adventure/CActionControl.h"
#include "adventure/CBackControl.h"
#include "adventure/CButton.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CMapControl.h"
#include "adventure/COptionsControl.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/ICutsceneClient.h"
#include "adventure/IDialogControl.h"
#include "engine/CBitmap.h"
#include "engine/CClipper.h"
#include "engine/CContainer.h"
#include "engine/CCursor.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "engine/CVostyBody.h"
#include "engine/ClientFactories.h"
#include "platform/Clock.h"

namespace {

// Commands of accelerator table 104.
constexpr uint32_t kCmdShiftQ = 40002;
constexpr uint32_t kCmdOptions = 40005;
constexpr uint32_t kCmdEnter = 40025;
constexpr uint32_t kCmdEscape = 40026;
constexpr uint32_t kCmdShiftLetterA = 40029;
constexpr uint32_t kCmdLetterA = 40067;
constexpr uint32_t kLetters = 26;

constexpr int32_t kOptionsClient = 0;
constexpr int32_t kCutsceneClient = 2;
constexpr uint32_t kBitmapSceneScoped = 2;
constexpr uint32_t kSoundMusic = 2;
constexpr int32_t kFadeOutAtOnce = 4;

struct HudEntry {
  uint32_t dataId;
  const char* archive;
};
// CreateHudControls loads all of these and then fetches its objects by the same data ids, so a new
// control needs a row here and a fetch there.
constexpr HudEntry kHudEntries[] = {{0x4F101, "K39"}, {0x4F302, "K39"}, {0x4F501, "K39"}, {0x4F401, "K39"},
                                    {0x4F202, "K39"}, {0x4F203, "K39"}, {0x4F204, "K39"}, {0x8007E, "K38"}};

}  // namespace

CWndGame::CWndGame() = default;
CWndGame::~CWndGame() = default;

void CWndGame::Register() {
  RegisterClientFactory(kClientId, [] { return static_cast<CMDClient*>(new CWndGame); });
}

// Parts answer for their parent: an object with id 0x51 and parentId 0x50 gives 0x50, one with
// parentId 0 gives its own id. The result 0 means no object.
int32_t CWndGame::OwnerIdOf(const CObject* object) {
  if (!object) return 0;
  return static_cast<int32_t>(object->parentId ? object->parentId : object->id);
}

CObject* CWndGame::ObjectUnderPointer() const {
  CObject* hit = gui ? gui->GetHitObject() : nullptr;
  // The inventory strip is one GUI object, so a hit on it is narrowed down to the item at the
  // pointer's screen position.
  if (hit && hit == inventory) return inventory->ItemAt(screenX, screenY);
  return hit;
}

CLocalisation* CWndGame::GetLocalisation() const { return harfell ? harfell->localisation : nullptr; }

// --- initialisation and exit ------------------------------------------------------

int32_t CWndGame::OnInit() {
  if (initialised) return 1;
  harfell = dynamic_cast<CHarfellFrame*>(frame);
  resources = new CResourceManager;
  engine = new CGameEngine;
  gui = new CGUIManager;
  // The engine's links back to GUI, frame and client are in place before its Init runs. The dialog
  // pointers are read after it; they are borrowed and not deleted here.
  engine->gui = gui;
  engine->frame = harfell;
  engine->client = this;
  resources->Init();
  if (harfell) resources->SetFrameLink(harfell->GetResourcePaths());
  engine->Init();
  mainDialog = engine->MainDialog();
  secondaryDialog = engine->SecondaryDialog();
  CreateHudControls();
  RegisterClientResources();
  UpdateRenderLists();
  if (frame) frame->InitClient(kOptionsClient);
  CCursor* cursor = harfell ? harfell->cursor : nullptr;
  if (inventory) inventory->SetCursor(cursor);
  engine->cursor = cursor;
  engine->actionControl = actionControl;
  engine->inventory = inventory;
  return CMDClient::OnInit();
}

void CWndGame::CreateHudControls() {
  for (const HudEntry& e : kHudEntries) resources->LoadArchiveEntry(e.dataId, e.archive, 3);
  auto fetch = [this](uint32_t dataId, uint32_t objectId) { return resources->FetchObject(dataId, objectId); };
  // Missing data leave a control null; every use below tests it.
  actionControl = dynamic_cast<CActionControl*>(fetch(0x4F101, 0x8F001));
  if (actionControl) {
    actionControl->SetHotspot(85, 83);
    actionControl->SetOrder(0xFFFF);
  }
  optionsButton = dynamic_cast<COptionsControl*>(fetch(0x4F302, 0x50001));
  backButton = dynamic_cast<CBackControl*>(fetch(0x4F501, 0x600001));
  mapButton = dynamic_cast<CMapControl*>(fetch(0x4F401, 0x500001));
  const struct {
    CSprite* button;
    int32_t x, y;
  } hud[] = {{optionsButton, 707, 526}, {backButton, 10, 10}, {mapButton, 21, 520}};
  for (const auto& h : hud) {
    if (!h.button) continue;
    // The three buttons start hidden and nothing in this class shows them; the engine receives
    // their pointers at the end of this method.
    h.button->SetVisible(0, 0);
    h.button->SetPosition(h.x, h.y);
  }
  body = dynamic_cast<CVostyBody*>(fetch(0x8007E, 0x400001));
  if (body) {
    body->SetVisible(0, 0);
    body->SetScalePercent(100.0f, 0);
    body->SetPosition(0, 509);
    body->SetFrameRate(10);
    body->SetOrder(0x7FFF);
    body->SetHotspot(0, 0);
    body->SetPlayState(ANIM_PLAYING);
    body->SetAlpha(0);
    body->SetTranslucent(1);
  }
  inventory = dynamic_cast<CInventoryControl*>(fetch(0x4F202, 0x9F001));
  auto* up = dynamic_cast<CButton*>(fetch(0x4F203, 0x4F030));
  auto* down = dynamic_cast<CButton*>(fetch(0x4F204, 0x4F031));
  if (inventory) {
    inventory->SetUpButton(up);
    inventory->SetDownButton(down);
    inventory->SetVisible(1, 0);
    inventory->SetPosition(116, 523);
  }
  for (CSprite* s : std::initializer_list<CSprite*>{actionControl, optionsButton, backButton, mapButton, body,
                                                    inventory, up, down}) {
    if (!s) continue;
    s->SetTransparent(1);
    gui->AddToScreenList(s);
  }
  engine->optionsButton = optionsButton;
  engine->backButton = backButton;
  engine->mapButton = mapButton;
  engine->body = body;
}

// Registers what the client itself loaded, once. The objects of a scene come and go later in
// UpdateRenderLists.
void CWndGame::RegisterClientResources() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  std::vector<CObject*> loaded;
  resources->CollectLoadedObjects(loaded);
  for (CObject* o : loaded) {
    if (auto* b = dynamic_cast<CBitmap*>(o)) {
      if (display) display->RegisterBitmap(b, 0);
    } else if (auto* s = dynamic_cast<CSound*>(o)) {
      if (sound) sound->RegisterSound(s, 0);
    }
  }
  if (display) display->MarkAllDirty();
}

int32_t CWndGame::OnExit() {
  // The code below uses engine, gui and resources without testing them, which holds only after a
  // completed OnInit.
  if (!initialised) return 1;
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  if (sound) sound->StopSound(0, 15, 0);
  // The display and sound layers let go of everything of this client and of
  // the engine while it is still alive.
  std::vector<CObject*> registered = bitmapList;
  resources->CollectLoadedObjects(registered);
  for (CObject* o : registered) {
    if (auto* b = dynamic_cast<CBitmap*>(o)) {
      if (display) display->UnregisterBitmap(b->id, 0);
    } else if (auto* s = dynamic_cast<CSound*>(o)) {
      if (sound) sound->UnregisterSound(s->id, 0);
    }
  }
  if (display) display->ReleaseSceneBitmaps();
  // Both GUI lists are emptied while the listed objects still exist, before the shutdowns and
  // deletes below.
  gui->RemoveFromScreenList(nullptr, 1);
  gui->RemoveFromWorldList(nullptr, 1);
  // The scenes stop with the engine first; nothing of theirs reaches the
  // heads-up controls once they are gone.
  engine->actionControl = nullptr;
  engine->inventory = nullptr;
  engine->optionsButton = engine->backButton = engine->mapButton = nullptr;
  engine->body = nullptr;
  engine->Shutdown();
  resources->Shutdown();
  actionControl = nullptr;
  inventory = nullptr;
  optionsButton = nullptr;
  backButton = nullptr;
  mapButton = nullptr;
  body = nullptr;
  delete resources;
  delete engine;
  delete gui;
  // A null engine is what OnActivate, OnIdle and the command handlers test, so it has to be
  // cleared along with the delete.
  resources = nullptr;
  engine = nullptr;
  gui = nullptr;
  mainDialog = secondaryDialog = nullptr;
  background = nullptr;
  bitmapList.clear();
  objectList.clear();
  itemList.clear();
  return CMDClient::OnExit();
}

// --- activation ---------------------------------------------------------------------

int32_t CWndGame::OnActivate(bool shownFlag) {
  CMDClient::OnActivate(shownFlag);
  if (!shownFlag || !engine || !harfell) return 1;
  if (optionsShown) RestoreAfterOptions();
  // The stored text speed is not clamped: no negative line time.
  const int64_t lineTime = std::max<int64_t>(0, (static_cast<int64_t>(harfell->GetTextSpeed()) + 1) * 1000);
  for (IDialogControl* d : {mainDialog, secondaryDialog}) {
    if (!d) continue;
    d->SetSubtitles(harfell->GetSpeechText());
    d->SetLineTime(lineTime);
  }
  if (engine->hero) engine->hero->SetShadow(0);
  CQelDraw* display = harfell->Display();
  if (display) display->SetTranslucencySwitch(harfell->GetTransparency());
  if (harfell->input) harfell->input->SetMousePosition(400, 300);
  CStateMachine* state = harfell->stateMachine;
  // Only peeks, so the mark is still there for whoever clears it later.
  if (state && state->TestRestorePending(0)) {
    if (harfell->Sound()) harfell->Sound()->StopSound(0, kSoundMusic, 0);
    if (engine->scripts) engine->scripts->RequestScene(state->GetCurrentScene());
    // The interface word is the first item shown in the strip, as OpenOptionsWhenQuiet stores it.
    if (inventory) inventory->SetFirst(state->GetInterfaceWord());
  } else {
    if (display) display->MarkAllDirty();
    if (background && harfell->clipper) {
      harfell->clipper->worldWidth = static_cast<int32_t>(background->width);
      harfell->clipper->worldHeight = static_cast<int32_t>(background->height);
    }
    // Counterpart of the PauseScene(1, ...) calls made before the options or a film take over.
    if (engine->scripts) engine->scripts->PauseScene(0, 0);
  }
  // Input gathered while another client was shown must not arrive as a press in the game.
  if (harfell->input) harfell->input->FlushInput();
  buttons = 0;
  return 1;
}

// --- one frame -------------------------------------------------------------------------

int32_t CWndGame::OnIdle() {
  if (!shown || !frame || frame->inactive || !engine) return 0;
  if (optionsPending) OpenOptionsWhenQuiet();
  // Opening the options may have just made another client active; the rest of the frame is then
  // not ours to run.
  if (!shown || frame->active != this) return 1;
  // Done before the input so that hits are looked up among the current objects, and again before
  // drawing because the event sent in between may have changed the scene.
  UpdateRenderLists();
  ReadInput();
  if (engine->userInputEnabled) gui->UpdateInput();
  HandlePress();
  SendEngineEvent();
  ApplyScroll();
  if (inventory) inventory->Update();
  UpdateRenderLists();
  Render(1);
  return 1;
}

// Rebuilds each of the three lists only when the engine has marked it invalid, so the repeated
// calls within one frame cost little. The background and the world size follow the bitmap list.
void CWndGame::UpdateRenderLists() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  if (!engine->bitmapListValid) {
    if (display) {
      // The old scene's bitmaps are let go before the new list is built and registered.
      display->ReleaseSceneBitmaps();
      display->MarkAllDirty();
    }
    bitmapList.clear();
    engine->BuildBitmapList(bitmapList);
    for (CObject* o : bitmapList) {
      if (auto* b = dynamic_cast<CBitmap*>(o)) {
        if (display) display->RegisterBitmap(b, kBitmapSceneScoped);
      } else if (auto* s = dynamic_cast<CSound*>(o)) {
        if (sound) sound->RegisterSound(s, 0);
      }
    }
    if (display) display->MarkAllDirty();
    background = engine->background;
    if (background && harfell && harfell->clipper) {
      harfell->clipper->worldWidth = static_cast<int32_t>(background->width);
      harfell->clipper->worldHeight = static_cast<int32_t>(background->height);
    }
  }
  if (!engine->objectListValid) {
    objectList.clear();
    // Only the world list is emptied; the heads-up controls sit in the screen list and survive a
    // scene change.
    gui->RemoveFromWorldList(nullptr, 1);
    engine->BuildObjectList(objectList);
    for (CObject* o : objectList) gui->AddToWorldList(o);
  }
  if (!engine->itemListValid) {
    itemList.clear();
    engine->BuildItemList(itemList);
    if (inventory) inventory->SetItems(itemList);
  }
}

void CWndGame::ReadInput() {
  CQelInput* input = harfell ? harfell->input : nullptr;
  if (input) {
    int32_t at[2];
    input->GetMousePosition(at);
    screenX = at[0];
    screenY = at[1];
    buttons = input->GetButtonState();
  }
  CClipper* clipper = harfell ? harfell->clipper : nullptr;
  // The clipper still has the scroll of the last drawn picture, since ApplyScroll runs later in
  // the pass, so the world position matches what the player sees. Screen x 300 with scroll 150
  // gives world x 450.
  worldX = screenX + (clipper ? clipper->scrollX : 0);
  worldY = screenY + (clipper ? clipper->scrollY : 0);
  if (gui) gui->SetInput(screenX, screenY, worldX, worldY, buttons);
  for (IDialogControl* d : {mainDialog, secondaryDialog})
    if (d) d->SetPointer(screenX, screenY, worldX, worldY, buttons);
  if (harfell && harfell->cursor) harfell->cursor->SetPosition(screenX, screenY);
}

// HandlePress asks with 0, which is met as soon as the mark is set, so the selector opens without
// a hold time.
int32_t CWndGame::HasPressTimeElapsed(int64_t ms) const {
  return static_cast<int64_t>(plat::NowMs()) - pressMark >= ms ? 1 : 0;
}

// A left press on a hot object opens the action selector there; a left click operates a heads-up
// button or closes an open selector. The press fields carry the state between passes until a click
// or CloseActionSelector resets them.
void CWndGame::HandlePress() {
  if (!engine->userInputEnabled) return;
  const int32_t stripState = inventory ? inventory->GetState(0) : INVENTORY_IDLE;
  const bool selectorOpen = actionControl && actionControl->GetTarget();
  CCursor* cursor = harfell ? harfell->cursor : nullptr;
  const int32_t code = gui->GetEvent();
  if (IsLeftDownEvent(code)) {
    if (stripState == INVENTORY_DRAGGING || selectorOpen) return;
    CObject* object = ObjectUnderPointer();
    if (!object) {
      pressTimerRestart = 1;
      return;
    }
    const int32_t owner = OwnerIdOf(object);
    // The first object met fixes the target of this press. If it began on owner 5 and the pointer
    // slides to owner 8, the test below fails and no selector opens for 8.
    if (!pressStarted) {
      pressStarted = 1;
      pressTarget = owner;
    }
    if (!engine->IsHotObject(static_cast<ObjectId>(owner)) || owner != pressTarget) return;
    if (pressTimerRestart) {
      pressMark = static_cast<int64_t>(plat::NowMs());
      pressTimerRestart = 0;
    }
    if (!HasPressTimeElapsed(0) || !actionControl) return;
    actionControl->SetTarget(object);
    actionControl->SetPosition(screenX, screenY);
    actionControl->SetVisible(1, 0);
    // While the selector is open the strip is disabled and the cursor restricted; the closing
    // click below undoes both.
    if (inventory) inventory->SetEnabled(0);
    pressTimerRestart = 1;
    if (cursor) cursor->SetAllKindsAllowed(0);
    // The place and object of the press are kept because SendEngineEvent reports the selector with
    // them, wherever the pointer has moved since.
    pressScreenX = screenX;
    pressScreenY = screenY;
    pressWorldX = worldX;
    pressWorldY = worldY;
    pressObject = owner;
    if (engine->hero) engine->hero->RequestAction(0);
    engine->ClearPendingAction();
  } else if (IsLeftClickEvent(code)) {
    CScene* scene = engine->scripts ? engine->scripts->GetCurrentScene() : nullptr;
    const bool detached = scene && (scene->IsDetachedA() || scene->IsDetachedB());
    struct {
      CHudButton* button;
      void (CGameEngine::*request)();
    } const hud[] = {{optionsButton, &CGameEngine::RequestMainMenu},
                     {backButton, &CGameEngine::RequestBack},
                     {mapButton, &CGameEngine::RequestMap}};
    bool consumed = false;
    for (const auto& h : hud) {
      if (!h.button || !h.button->TakeOver(0)) continue;
      // While the scene is detached the button still swallows the click, but nothing is requested.
      if (!detached) (engine->*h.request)();
      gui->ClearEvent();
      h.button->TakeOver(1);
      consumed = true;
      break;
    }
    if (!consumed && stripState != INVENTORY_DRAGGING && selectorOpen) {
      actionControl->SetTarget(nullptr);
      if (inventory) inventory->SetEnabled(1);
      if (cursor) cursor->SetAllKindsAllowed(1);
      // Keeps the closing click from also counting as a click on the scene. A choice made in the
      // selector still gets through, as SendEngineEvent reads it with TakeResult.
      gui->ClearEvent();
      if (inventory) inventory->GetState(1);
    }
    pressTarget = 0;
    pressStarted = 0;
    pressTimerRestart = 1;
  }
}

// Boils all sources down to one HandleEvent call. The GUI's event is the starting point, a
// heads-up button replaces it, the state of the inventory strip replaces that, and a selector
// result goes out instead of them all. A strip that is idle but visible ends the method earlier,
// with its own event.
void CWndGame::SendEngineEvent() {
  if (!engine->userInputEnabled) {
    // With input switched off the engine still gets its call in this pass, with the event and both
    // ids 0.
    engine->HandleEvent(0, 0, 0, screenX, screenY, worldX, worldY);
    return;
  }
  int32_t code = gui->GetEvent();
  CObject* under = ObjectUnderPointer();
  int32_t objectId = OwnerIdOf(under);
  int32_t secondId = 0;
  const int32_t ownId = under ? static_cast<int32_t>(under->id) : 0;

  // All three are asked before one is chosen; a short-circuited test would leave the later buttons
  // unasked.
  const bool overOptions = optionsButton && optionsButton->TakeOver(1);
  const bool overBack = backButton && backButton->TakeOver(1);
  const bool overMap = mapButton && mapButton->TakeOver(1);
  if (overOptions) {
    optionsButton->SetFrame(2);
    code = EVENT_OVER_OPTIONS_BUTTON;
  } else if (overBack) {
    backButton->SetFrame(2);
    code = EVENT_OVER_BACK_BUTTON;
  } else if (overMap) {
    mapButton->SetFrame(2);
    code = EVENT_OVER_MAP_BUTTON;
  } else {
    for (CSprite* b : std::initializer_list<CSprite*>{optionsButton, backButton, mapButton})
      if (b) b->SetFrame(1);
  }

  const int32_t stripState = inventory ? inventory->GetState(1) : INVENTORY_IDLE;
  auto idOf = [](const CObject* o) { return o ? static_cast<int32_t>(o->id) : 0; };
  switch (stripState) {
    case INVENTORY_IDLE:
      if (inventory && inventory->visible) {
        engine->HandleEvent(EVENT_OVER_INVENTORY, objectId, 0, screenX, screenY, worldX, worldY);
        return;
      }
      break;
    case INVENTORY_OVER_ITEM:
      code = EVENT_OVER_ITEM;
      objectId = idOf(inventory->GetItem());
      break;
    case INVENTORY_DRAGGING:
      code = EVENT_DRAGGING_ITEM;
      if (inventory->GetItem()) objectId = idOf(inventory->GetItem());
      // The second id is the strip's own target or, without one, the object under the pointer by
      // its own id, not its parent's.
      secondId = inventory->GetTarget() ? idOf(inventory->GetTarget()) : ownId;
      break;
    case INVENTORY_DROPPED:
      code = EVENT_ITEM_DROPPED;
      secondId = inventory->GetTarget() ? idOf(inventory->GetTarget()) : ownId;
      // Letting go over nothing is reported as a cancelled drag, so the engine gets no drop
      // without a target.
      if (secondId == 0) code = EVENT_DRAG_CANCELLED;
      break;
    case INVENTORY_CANCELLED:
      code = EVENT_DRAG_CANCELLED;
      break;
    default:
      break;
  }

  const int32_t selector = actionControl ? actionControl->TakeResult(1) : 0;
  const bool open = actionControl && actionControl->GetTarget();
  int32_t selectorCode = 0;
  // Results 1 to 3 are choices and 4 to 6 mean the pointer is over one: 2 gives
  // EVENT_SELECTOR_CHOSE_1 + 1, 5 gives EVENT_SELECTOR_OVER_1 + 1. The event codes must therefore
  // stay consecutive. A 0 counts only while the selector has a target.
  if (selector >= 1 && selector <= 3)
    selectorCode = EVENT_SELECTOR_CHOSE_1 + selector - 1;
  else if (selector >= 4 && selector <= 6)
    selectorCode = EVENT_SELECTOR_OVER_1 + selector - 4;
  else if (selector == 0 && open)
    selectorCode = EVENT_SELECTOR_OPEN;
  if (selectorCode) {
    engine->HandleEvent(selectorCode, pressObject, 0, pressScreenX, pressScreenY, pressWorldX, pressWorldY);
    return;
  }
  if (overOptions) secondId = 0;
  engine->HandleEvent(code, objectId, secondId, screenX, screenY, worldX, worldY);
}

void CWndGame::ApplyScroll() {
  engine->UpdateScroll();
  UpdateRenderLists();
  CClipper* clipper = harfell ? harfell->clipper : nullptr;
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  if (!clipper) return;
  // The engine has the wanted scroll, the clipper the one in use. Any difference moves the whole
  // world on the screen, so everything is redrawn.
  if (engine->scrollX != clipper->scrollX) {
    clipper->SetScrollX(engine->scrollX);
    if (display) display->MarkAllDirty();
  }
  if (engine->scrollY != clipper->scrollY) {
    clipper->SetScrollY(engine->scrollY);
    if (display) display->MarkAllDirty();
  }
}

// Draws from back to front: background, world, screen controls, secondary dialog, main dialog,
// cursor. While blanked only black is presented, and the dialogs are not updated either.
void CWndGame::Render(int32_t withCursor) {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  if (!display) return;
  if (blanked) {
    display->FillScreen(0, 0);
    display->Present();
    return;
  }
  CQelSound* sound = harfell->Sound();
  if (background) display->DrawBackground(background->id, 1);
  gui->DrawWorldList(display, sound);
  gui->DrawScreenList(display, sound);
  for (IDialogControl* d : {secondaryDialog, mainDialog})
    if (d) d->UpdateAndDraw(display, sound);
  const int32_t progress = harfell->GetGameProgress();
  if (withCursor && harfell->cursor && (progress == GAME_PROGRESS_RUNNING || progress == GAME_PROGRESS_FINISHED))
    harfell->cursor->Draw(display);
  display->Present();
}

// --- engine and scene manager requests ---------------------------------------------------

void CWndGame::LockInventory(int32_t lock) {
  CCursor* cursor = harfell ? harfell->cursor : nullptr;
  if (inventory) inventory->SetLock(lock ? 1 : 0);
  if (cursor) cursor->SetAllKindsAllowed(1);
  if (lock) {
    if (engine) engine->ClearPendingAction();
  } else {
    if (gui) gui->ClearEvent();
    if (inventory) inventory->ResetDrag();
  }
}

// With keepOpen set the selector stays, but the press in progress is forgotten either way.
void CWndGame::CloseActionSelector(int32_t keepOpen) {
  if (!keepOpen && actionControl && actionControl->GetTarget()) {
    actionControl->SetTarget(nullptr);
    if (inventory) inventory->SetEnabled(1);
    if (gui) gui->ClearEvent();
    if (inventory) inventory->GetState(1);
  }
  pressTimerRestart = 1;
  pressStarted = 0;
  pressTarget = 0;
}

void CWndGame::SetBlanked(int32_t on) {
  if (on == blanked) return;
  blanked = on;
  if (harfell && harfell->Display()) harfell->Display()->MarkAllDirty();
  // Draws at once, so the change is visible without waiting for the next idle pass.
  Render(1);
}

void CWndGame::ToCutscene() {
  if (!frame || frame->inactive) return;
  if (engine && engine->scripts) engine->scripts->PauseScene(1, engine->scripts->IsCutsceneKill());
  CMDClient* cutscene = frame->FindClient(kCutsceneClient);
  if (!cutscene) return;
  if (auto* film = dynamic_cast<ICutsceneClient*>(cutscene)) {
    film->SetSubtitles(harfell ? harfell->GetSpeechText() : 0);
    CQelDraw* display = harfell ? harfell->Display() : nullptr;
    // The same flag makes CWndCutscene start its own transition when it is hidden again.
    if (film->GetFadeFlag() && display) {
      display->StartTransition(kFadeOutAtOnce);
      display->Present();
    }
    film->SetDialogEngine(harfell ? harfell->dialogEngine : nullptr);
  }
  frame->ActivateClient(kCutsceneClient);
}

// --- commands ---------------------------------------------------------------------------------

void CWndGame::OnEscape() {
  // The secondary dialog is asked only when the main one had no line to skip.
  if (mainDialog && mainDialog->RequestSkipLine()) return;
  if (secondaryDialog) secondaryDialog->RequestSkipLine();
}

// Called on each idle pass while the request is pending, and puts it off until neither dialog is
// busy. Hero, scroll and strip position go into the state machine first, so a save made from the
// menu has the current ones.
void CWndGame::OpenOptionsWhenQuiet() {
  if ((mainDialog && mainDialog->IsBusy()) || (secondaryDialog && secondaryDialog->IsBusy())) return;
  optionsPending = 0;
  if (engine->scripts) engine->scripts->PauseScene(1, 0);
  CStateMachine* state = harfell ? harfell->stateMachine : nullptr;
  if (state && engine->hero) {
    state->SetHeroPosition(engine->hero->x, engine->hero->y);
    state->SetHeroState(engine->hero->facing);
    state->SetScrollPosition(engine->scrollX, engine->scrollY);
    if (inventory) state->SetInterfaceWord(inventory->GetFirst());
  }
  if (harfell && harfell->Display()) harfell->Display()->CaptureScreen(168, 118);
  optionsInputMark = engine->inputMark;
  optionsCursorMark = engine->cursorMark;
  // Zeroed so that RestoreAfterOptions can tell whether either mark was set while the menu was
  // open.
  engine->inputMark = engine->cursorMark = 0;
  optionsShown = 1;
  if (frame->FindClient(kOptionsClient)) {
    frame->InitClient(kOptionsClient);
    frame->ActivateClient(kOptionsClient);
  } else {
    // Without an options client nobody would come back through OnActivate, and the input would
    // stay off.
    RestoreAfterOptions();
  }
}

// Puts input and cursor back unless their mark was set in the meantime, which means a newer
// setting must stand. The old marks are then merged in: 1 before and 0 now restores the input and
// leaves 1.
void CWndGame::RestoreAfterOptions() {
  optionsShown = 0;
  if (!engine) return;
  if (!engine->inputMark) engine->SetUserInputEnabled(optionsInput, 0);
  if (!engine->cursorMark) engine->ShowCursor(optionsCursor, 0);
  engine->inputMark |= optionsInputMark;
  engine->cursorMark |= optionsCursorMark;
}

int32_t CWndGame::OnCommand(uint32_t command, intptr_t lParam) {
  if (command == kCmdShiftQ) return 0;
  // Both letter ranges, 40067 to 40092 and 40029 to 40054, yield lower case: 40069 and 40031 each
  // append 'c'.
  for (uint32_t base : {kCmdLetterA, kCmdShiftLetterA}) {
    if (command >= base && command < base + kLetters) {
      if (engine) engine->AppendTypedText(std::string(1, static_cast<char>('a' + (command - base))));
      return 1;
    }
  }
  switch (command) {
    case kCmdEnter:
      if (engine) engine->SubmitTypedText();
      return 1;
    case kCmdEscape:
      OnEscape();
      return 1;
    case kCmdOptions:
      // The menu itself opens from OnIdle. Input and cursor state are remembered before they are
      // switched off, and with input off a second request falls through this test, so it cannot
      // overwrite them.
      if (engine && engine->userInputEnabled) {
        optionsInput = engine->userInputEnabled;
        optionsCursor = engine->cursor ? engine->cursor->visible : 1;
        engine->SetUserInputEnabled(0, 0);
        engine->ShowCursor(0, 0);
        optionsPending = 1;
      }
      return 1;
    default:
      (void)lParam;
      return 0;
  }
}
