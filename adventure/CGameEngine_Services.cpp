// The game engine's services to the scenes: scene objects, items, dialogue
// lines, music switches, scene-change requests, the effect mask and the
// input switches.
#include <algorithm>

#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndGame.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneEngineLink.h"
#include "adventure/SceneServices.h"
#include "engine/CContainer.h"
#include "engine/CCursor.h"
#include "engine/CFXMask.h"
#include "engine/CMusic.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "platform/Log.h"

namespace {
constexpr SceneId kMainMenuScene = 0x10001;
constexpr SceneId kMapScene = 0x10002;
constexpr int32_t kRequestSpeakNode = 13;
constexpr int32_t kRequestConversation = 8;
constexpr int32_t kDialogObjectBase = 100;
}  // namespace

// The cast yields null both when no dialogue object is set and when the object does not implement
// the interface, so callers test the result before use.
IDialogControl* CGameEngine::MainDialog() const { return dynamic_cast<IDialogControl*>(mainDialog); }
IDialogControl* CGameEngine::SecondaryDialog() const { return dynamic_cast<IDialogControl*>(secondaryDialog); }

// One link object is made on the first call and reused afterwards. The services receive raw
// pointers to it while the engine keeps ownership, so they must not be used after the engine has
// gone.
void CGameEngine::AddSceneServices(SceneServices& services) {
  if (!sceneLink_) sceneLink_ = std::make_unique<SceneEngineLink>(this);
  services.engine = sceneLink_.get();
  services.cheats = sceneLink_.get();
  services.dialog = sceneLink_.get();
  services.pointer = sceneLink_.get();
  services.input = sceneLink_.get();
  services.slots = sceneLink_.get();
  services.sound = sceneLink_.get();
}

// Takes objects out of the scene list without deleting them. The result is 1 in every case,
// including a missing list or an unknown id.
int32_t CGameEngine::RemoveSceneObject(ObjectId id, int32_t all) {
  if (!sceneObjects) return 1;
  if (all) {
    // Every object goes, the installed mask with them.
    UninstallMask();
    sceneObjects->clear();
    if (hero) hero->SetScaleMap(nullptr);
    if (gui) gui->SetWalkMap(nullptr);
  } else {
    auto it = sceneObjects->find(id);
    // The pointer is saved before the erase invalidates the iterator, because the mask test below
    // still needs it for comparison.
    CObject* removed = it == sceneObjects->end() ? nullptr : it->second;
    if (it != sceneObjects->end()) sceneObjects->erase(it);
    // The class is read from the id, so the hero's and the gui's maps are cleared even if the id
    // was not in the list. UninstallMask runs only when the removed object is the installed mask
    // itself.
    if (ClassCodeOf(id) == CFXMask::kClassCode) {
      if (removed && removed == fxMask) UninstallMask();
      if (hero) hero->SetScaleMap(nullptr);
      if (gui) gui->SetWalkMap(nullptr);
    }
  }
  DropWhenEmpty(sceneObjects);
  objectListValid = 0;
  return 1;
}

// Linear search in list order: entries that are not containers fail the cast and are skipped, and
// the first container holding the id wins.
CContainer* CGameEngine::FindContainerOf(ObjectId id) const {
  if (!sceneObjects) return nullptr;
  for (const auto& [oid, object] : *sceneObjects)
    if (auto* container = dynamic_cast<CContainer*>(object))
      if (container->Contains(id)) return container;
  return nullptr;
}

// Giving an item twice is harmless: the second call returns 1 without loading or adding anything.
// Only an item without a record, or a missing game state, gives 0.
int32_t CGameEngine::GiveItem(ItemId item) {
  if (FindItemObject(item)) return 1;
  CStateMachine* state = frame ? frame->stateMachine : nullptr;
  // An item whose picture is missing has no object to find; its held flag
  // tells that it was given already.
  if (state && state->GetHeldFlag(item)) return 1;
  const ItemRecord* record = state ? state->FindItem(item) : nullptr;
  // A missing state also leaves the record null, so past this check the state can be used without
  // another test.
  if (!record) {
    plat::LogMessage("game engine: an undeclared item cannot be given");
    return 0;
  }
  const DataId picture = record->picture;
  LoadItemData(picture);
  AddItemObject(picture, item);
  state->GiveItem(item);
  // A picture missing from K40 leaves the item held but not interactive.
  if (CObject* object = FindObject(item)) AddHotObject(object);
  ResetInterfaceState();
  return 1;
}

// The client call has the opposite sense: show 1 becomes lock 0, and show 0 becomes lock 1.
void CGameEngine::ShowInventory(int32_t show) {
  ResetInterfaceState();
  if (client) client->LockInventory(show ? 0 : 1);
}

// A running comment is cut first so that it does not go on beside the main dialogue. The node is
// passed unchanged, unlike the line number in PlayDialogLine.
int32_t CGameEngine::PlayDialogText(int32_t node) {
  CutCommentLine();
  if (IDialogControl* main = MainDialog()) main->Request(kRequestSpeakNode, node, 0);
  return 1;
}

int32_t CGameEngine::PlayDialogLine(int32_t n) {
  CutCommentLine();
  if (IDialogControl* main = MainDialog()) main->Request(kRequestConversation, n + kDialogObjectBase, 0);
  return 1;
}

// The main dialogue has priority: while it is busy the comment is dropped, not queued. A busy
// comment gives way only if interrupt is set. The result is 1 either way, so callers cannot tell
// whether the line started.
int32_t CGameEngine::PlayCommentLine(int32_t n, int32_t interrupt) {
  IDialogControl* main = MainDialog();
  IDialogControl* secondary = SecondaryDialog();
  if (!secondary || (main && main->IsBusy())) return 1;
  if (secondary->IsBusy()) {
    if (!interrupt) return 1;
    secondary->Abort(frame ? frame->Sound() : nullptr, 1);
  }
  secondary->Request(kRequestConversation, n + kDialogObjectBase, 0);
  return 1;
}

int32_t CGameEngine::CutCommentLine() {
  IDialogControl* secondary = SecondaryDialog();
  if (secondary && secondary->IsBusy()) secondary->Abort(frame ? frame->Sound() : nullptr, 0);
  return 1;
}

// The wanted tune is checked before anything is stopped, so a failed switch leaves the other tunes
// as they were.
int32_t CGameEngine::SwitchMusic(MusicId id, int32_t fade) {
  MusicEntry* wanted = FindMusicEntry(id);
  if (!wanted || !wanted->music) {
    plat::LogMessage("game engine: a tune that is not loaded cannot be switched to");
    return 0;
  }
  bool stopped = false;
  for (auto& [mid, entry] : *musicEntries) {
    // Every other loaded tune gets the stop request, whether or not it is playing. If there are
    // several, fadingMusic ends up as the last one visited.
    if (!entry->music || mid == id) continue;
    entry->music->SetFade(fade);
    entry->music->SetRequest(SOUND_REQUEST_STOP);
    fadingMusic = entry.get();
    stopped = true;
  }
  wanted->music->ResetState();
  // The new tune fades only if fade is exactly 1 and another tune was stopped. With no other tune
  // loaded, fade 1 still becomes 0 here.
  wanted->music->SetFade(fade == 1 && stopped ? 1 : 0);
  wanted->music->SetRequest(SOUND_REQUEST_PLAY);
  return 1;
}

// Unlike the map and back requests, this one does not depend on hudNavigation.
void CGameEngine::RequestMainMenu() {
  PrepareSceneChange(1);
  if (scripts) scripts->RequestScene(kMainMenuScene);
}

void CGameEngine::RequestMap() {
  if (hudNavigation != 1) return;
  PrepareSceneChange(1);
  if (scripts) scripts->RequestScene(kMapScene);
}

void CGameEngine::RequestBack() {
  CStateMachine* state = frame ? frame->stateMachine : nullptr;
  // A return scene of 0 means there is nowhere to go back to, and the current scene is left
  // undisturbed.
  if (hudNavigation != 1 || !state || state->GetReturnScene() == 0) return;
  PrepareSceneChange(1);
  if (scripts) scripts->RequestScene(state->GetReturnScene());
}

void CGameEngine::RequestCutscene() {
  ResetInterfaceState();
  if (client) client->ToCutscene();
}

// The hero, the display and the gui all borrow from the same mask, so it has to be uninstalled
// before it is destroyed. Passing null uninstalls it, and the 0 returned then is not an error.
int32_t CGameEngine::SetFXMask(CFXMask* mask) {
  if (!mask) {
    UninstallMask();
    return 0;
  }
  fxMask = mask;
  if (hero) hero->SetScaleMap(mask);
  if (frame && frame->Display()) frame->Display()->SetOcclusionMask(mask->mask);
  if (gui) gui->SetWalkMap(mask);
  return 1;
}

void CGameEngine::SetUserInputEnabled(int32_t enable, int32_t mark) {
  userInputEnabled = enable;
  // The mark is only ever set here; passing mark 0 leaves an earlier one standing.
  if (mark) inputMark = 1;
  if (!enable && client) client->CloseActionSelector(0);
}

void CGameEngine::ShowCursor(int32_t show, int32_t mark) {
  if (mark) cursorMark = 1;
  if (cursor) cursor->SetVisible(show, 0);
}

void CGameEngine::SetScreenBlanked(int32_t on) {
  if (client) client->SetBlanked(on);
}

// Brings hero, dialogue, inventory and input to rest before a new scene is requested. With
// dropMaps 0 the mask and the scale maps stay in place.
int32_t CGameEngine::PrepareSceneChange(int32_t dropMaps) {
  if (hero) hero->RequestAction(0);
  // The mask goes from every place it was given to: the next scene's
  // resources are not this one's.
  if (dropMaps) {
    UninstallMask();
    if (hero) hero->SetScaleMap(nullptr);
  }
  ClearPendingAction();
  CQelSound* sound = frame ? frame->Sound() : nullptr;
  IDialogControl* main = MainDialog();
  IDialogControl* secondary = SecondaryDialog();
  // Both dialogues are aborted before their scale maps are taken away below.
  if (main) main->Abort(sound, 1);
  if (secondary) secondary->Abort(sound, 1);
  if (dropMaps) {
    if (main) main->SetScaleMap(nullptr);
    if (secondary) secondary->SetScaleMap(nullptr);
  }
  if (client) {
    // The lock is released so that an inventory hidden by this scene does not stay locked in the
    // next.
    client->LockInventory(0);
    client->CloseActionSelector(0);
  }
  if (frame && frame->input) frame->input->FlushInput();
  return 1;
}

// --- typed words -----------------------------------------------------------------------

namespace {
constexpr const char* kCodeWord = "pluvok";
// Longer words match nothing; the cap keeps the buffer bounded.
constexpr size_t kMaxTypedText = 64;
}  // namespace

void CGameEngine::AppendTypedText(const std::string& text) {
  // A submitted word stays readable until typing resumes; the first new text then starts a fresh
  // word.
  if (submitted) {
    submitted = 0;
    typedText.clear();
  }
  // Text that would pass the cap is dropped whole, not cut: with 60 characters held, 4 more are
  // accepted but 5 are refused.
  if (typedText.size() + text.size() <= kMaxTypedText) typedText += text;
}

void CGameEngine::SubmitTypedText() {
  submitted = 1;
  // The code word is consumed at once when it switches the mode on. Any other word stays in the
  // buffer, marked as submitted, for TestCheatWord.
  if (cheatMode == 0 && typedText == kCodeWord) {
    cheatMode = 1;
    submitted = 0;
    typedText.clear();
  }
}

// A match consumes the word, so it acts once. A mismatch changes nothing, which lets the caller
// try one word after another.
int32_t CGameEngine::TestCheatWord(const std::string& word) {
  if (cheatMode != 1 || submitted != 1 || typedText != word) return 0;
  submitted = 0;
  typedText.clear();
  return 1;
}

int32_t CGameEngine::CheckCheatWords() {
  constexpr StateVarId kStartItemKept = 0x10A01;
  constexpr ItemId kStartItem = 0xA2201;
  CStateMachine* state = frame ? frame->stateMachine : nullptr;
  // The start item is taken unless the state variable is nonzero; without a game state it is taken
  // as well.
  auto takeStartItem = [&] {
    if (!state || state->GetVariable(kStartItemKept) == 0) TakeItem(kStartItem, 0);
  };
  // GiveItem passes over items already held, so overlapping lists and repeated words add nothing
  // twice.
  auto give = [this](std::initializer_list<ItemId> items) {
    for (ItemId item : items) GiveItem(item);
  };
  if (TestCheatWord("tassorbin")) {
    give({0xA2B01});
  } else if (TestCheatWord("quondelvrix")) {
    takeStartItem();
    give({0xA2601, 0xA2C01, 0xA2A01});
  } else if (TestCheatWord("brambulotesque")) {
    takeStartItem();
    give({0xA2401, 0xA2501, 0xA2601, 0xA2701, 0xA2801, 0xA2A01, 0xA2B01, 0xA2C01});
  } else if (TestCheatWord("flotwimber")) {
    // Both switches are called with mark 1, so this word and the next one also set the input and
    // cursor marks.
    SetUserInputEnabled(1, 1);
    ShowCursor(1, 1);
  } else if (TestCheatWord("grenvaldoop")) {
    SetUserInputEnabled(0, 1);
    ShowCursor(0, 1);
  }
  return 1;
}
