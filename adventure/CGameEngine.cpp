/*
 * Holds the game world together for the scenes: it loads and releases archive data through four
 * resource managers, keeps id maps of the scene, item and hot objects, and manages the hero and
 * the tunes. Init builds the managers, hero and scene manager, and Shutdown takes them down again,
 * so the load and add methods count on Init having run. Objects in the maps belong to the resource
 * managers, which is why the release paths cut references and unregister sounds before an entry is
 * freed. Changes to data or objects clear the list-valid flags, which the Build methods set again.
 */
#include "adventure/CGameEngine.h"

#include <cstdio>

#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/IDialogControl.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/EngineDialogHost.h"
#include "adventure/HeroAnimations.h"
#include "adventure/SceneEngineLink.h"
#include "adventure/SceneFactories.h"
#include "engine/CAnimation.h"
#include "engine/CBitmap.h"
#include "engine/CContainer.h"
#include "engine/CFXMask.h"
#include "engine/CCursor.h"
#include "engine/CMusic.h"
#include "engine/CQelDraw.h"
#include "engine/CQelSound.h"
#include "engine/CResource.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "engine/CSoundFX.h"
#include "engine/ObjectTypes.h"
#include "platform/Log.h"

namespace {

using HeroAdder = int32_t (CCharacterAnim::*)(int32_t, CAnimation*);
// SetupHero indexes this table with row.set, so the order has to match the numbering of the hero
// sets. The array size comes from HERO_SET_COUNT: a new set without an entry here still compiles
// but leaves a null member pointer at the end.
constexpr HeroAdder kHeroAdders[HERO_SET_COUNT] = {
    &CCharacterAnim::AddStand,        &CCharacterAnim::AddTurn,         &CCharacterAnim::AddWalk,
    &CCharacterAnim::AddShadow,       &CCharacterAnim::AddAction3,      &CCharacterAnim::AddAction4,
    &CCharacterAnim::AddAction5,      &CCharacterAnim::AddStandMood1,   &CCharacterAnim::AddStandMood2,
    &CCharacterAnim::AddStandMood3,   &CCharacterAnim::AddAction6,      &CCharacterAnim::AddAction7,
    &CCharacterAnim::AddAction8Mood0, &CCharacterAnim::AddAction8Mood1, &CCharacterAnim::AddAction8Mood2,
    &CCharacterAnim::AddAction8Mood3, &CCharacterAnim::AddAction9Mood0, &CCharacterAnim::AddAction9Mood1,
    &CCharacterAnim::AddAction9Mood2, &CCharacterAnim::AddAction9Mood3,
};

// Compared with the upper 16 bits of a data id, so 0x20007 & 0xFFFF0000 gives 0x20000 and counts
// as background data.
constexpr uint32_t kBackgroundType = 0x20000;
// Both ends are included: RemoveHotObject treats ids 0xA0000 to 0xAFFFF as items when it clears
// the hot set but spares them.
constexpr uint32_t kItemClassFirst = 0xA0000;
constexpr uint32_t kItemClassLast = 0xAFFFF;

// The message names the object id first and the entry second, the reverse of the parameter order.
// snprintf cuts a text that would exceed the buffer.
void LogMissing(const char* what, uint32_t dataId, uint32_t objectId) {
  char line[112];
  std::snprintf(line, sizeof line, "game engine: %s 0x%X (entry 0x%X) is missing", what, objectId, dataId);
  plat::LogMessage(line);
}

}  // namespace

CGameEngine::CGameEngine() { Reset(); }

// Defined here because the header only forward-declares SceneEngineLink, and the unique_ptr needs
// the full type to delete it. The raw pointers are not freed here; that is the work of Shutdown.
CGameEngine::~CGameEngine() = default;

// Only overwrites pointers and frees nothing, so it suits an engine that is new or already shut
// down. It also clears frame, which therefore has to be assigned after this call and before Init.
// The client, the input and cursor marks and the scene link keep their values.
void CGameEngine::Reset() {
  typedText.clear();
  cheatMode = submitted = 0;
  cameraFollow = 1;
  scripts = nullptr;
  globalResources = sceneResources = itemResources = musicResources = nullptr;
  sceneObjects = itemObjects = hotObjects = nullptr;
  musicEntries = nullptr;
  bitmapListValid = objectListValid = itemListValid = 0;
  hudNavigation = 1;
  background = nullptr;
  fxMask = nullptr;
  gui = nullptr;
  hero = nullptr;
  cursor = nullptr;
  scrollX = scrollY = 0;
  frame = nullptr;
  mainDialog = secondaryDialog = nullptr;
  actionControl = nullptr;
  inventory = nullptr;
  draggedItem = nullptr;
  userInputEnabled = 1;
  pendingCode = pendingId = pendingId2 = 0;
  approachStarted = 0;
  fadingMusic = nullptr;
  buttonPressed = 0;
  body = nullptr;
  optionsButton = backButton = mapButton = nullptr;
}

// Reads frame for the resource paths and the scene services, so the frame has to be set
// beforehand. Without one the managers get a null path builder and the services go without state
// machine and frame. The result is 1 even when archives or hero animations are missing.
int32_t CGameEngine::Init() {
  scripts = new CScriptManager(this);
  sceneResources = new CResourceManager;
  globalResources = new CResourceManager;
  itemResources = new CResourceManager;
  musicResources = new CResourceManager;
  const IResourcePathBuilder* paths = frame ? frame->GetResourcePaths() : nullptr;
  for (CResourceManager* m : {sceneResources, globalResources, itemResources, musicResources}) {
    m->Init();
    m->SetFrameLink(paths);
  }
  cameraFollow = 1;
  cheatMode = submitted = 0;
  typedText.clear();
  bitmapListValid = objectListValid = itemListValid = 0;

  hero = new CCharacterAnim;
  // Has to come before the dialogue controls are fetched, since it loads K38 into the global
  // resources, and they come from there.
  SetupHero();

  mainDialog = globalResources->FetchObject(0, kMainDialogId);
  secondaryDialog = globalResources->FetchObject(0, kSecondaryDialogId);
  SetUpDialogControls(*this);

  SceneServices services;
  if (frame) {
    services.state = frame->stateMachine;
    services.frame = frame;
  }
  AddSceneServices(services);
  scripts->SetServices(services);
  // Only scenes that are built have a factory; the others are not
  // registered, and a switch to them is refused.
  scripts->SetSceneFactory([](SceneId id) { return MakeRegisteredScene(id); });
  // Comes last because the scenes are built through the factory and work with the services handed
  // over above.
  scripts->CreateScenes();
  return 1;
}

// Needs the hero object and an initialised global resource manager. The fixed settings come first,
// then the animations and step sounds are fetched from K38 and handed to the hero, which gets a
// null for each one that could not be fetched.
void CGameEngine::SetupHero() {
  globalResources->LoadArchive("K38", 3);
  hero->id = kHeroId;
  hero->changed = 1;
  hero->SetTransparent(1);
  hero->SetVisible(1, 0);
  hero->SetFrameRate(10);
  hero->SetScalePercent(100.0f, 0);
  hero->SetOrder(0x8000);
  hero->SetPosition(0, 424);
  hero->SetHotspot(83, 192);
  hero->RequestAction(0);

  // A missing K38 leaves the hero without animations: it then draws nothing.
  int32_t missing = 0, wanted = 0;
  // Each row holds one animation set with a slot for each of five facings. A zero data id means
  // that the set has no picture for that facing, and it counts neither as wanted nor as missing.
  for (const HeroAnimationRow& row : kHeroAnimations) {
    for (int i = 0; i < 5; ++i) {
      if (!row.dataIds[i]) continue;
      ++wanted;
      auto* anim = dynamic_cast<CAnimation*>(globalResources->FetchObject(row.dataIds[i], row.objectIds[i]));
      // The post-increment lets only the first failure through: with three missing, missing is 0,
      // 1 and 2 at the test, so one line names the first and the summary below reports 3.
      if (!anim && !missing++) LogMissing("hero animation", row.dataIds[i], row.objectIds[i]);
      (hero->*kHeroAdders[row.set])(kHeroFacings[i], anim);
    }
  }
  // Floor types count from 1, and the type is added to the base ids: type 2 uses kStepSound1Data +
  // 2 and kStepSound1Object + 2. Type 0 gets no step sound from here.
  for (int32_t t = 1; t <= kFloorTypes; ++t) {
    auto* step1 = dynamic_cast<CSoundFX*>(globalResources->FetchObject(kStepSound1Data + t, kStepSound1Object + t));
    auto* step2 = dynamic_cast<CSoundFX*>(globalResources->FetchObject(kStepSound2Data + t, kStepSound2Object + t));
    hero->AddStepSound1(t, step1);
    hero->AddStepSound2(t, step2);
  }
  if (missing)
    plat::LogMessage("game engine: " + std::to_string(missing) + " of " + std::to_string(wanted) +
                     " hero animations are missing");
}

// The order matters: voice archives are closed while the dialogue controls still exist, the scenes
// go while the world they act on is still there, and music, items and scene data are released
// before the managers that own them are deleted.
int32_t CGameEngine::Shutdown() {
  for (IDialogControl* d : {MainDialog(), SecondaryDialog()})
    if (d) d->CloseVoiceArchive();
  if (scripts) scripts->DestroyScenes();
  RemoveMusic(0, 1);
  TakeItem(0, 1);
  RemoveHotObject(0, 1, 1);
  ReleaseSceneData(0, 1);
  ReleaseGlobalData();
  RemoveMusic(0, 1);
  TakeItem(0, 1);
  // What the scene objects still point to goes with the scene resources.
  if (sceneObjects) {
    sceneObjects->clear();
    DropWhenEmpty(sceneObjects);
  }

  delete hero;
  hero = nullptr;
  mainDialog = secondaryDialog = nullptr;
  for (CResourceManager* m : {globalResources, sceneResources, itemResources, musicResources})
    if (m) m->Shutdown();
  for (CResourceManager** m : {&globalResources, &sceneResources, &itemResources, &musicResources}) {
    delete *m;
    *m = nullptr;
  }
  delete scripts;
  scripts = nullptr;
  return 1;
}

// --- archive data -------------------------------------------------------------

int32_t CGameEngine::LoadSceneArchive(const std::string& baseName, int32_t discMask) {
  // A main object that is not a bitmap leaves background null. That is logged, yet the result is
  // still 1, so callers have to look at background itself; UpdateScroll does not move the camera
  // without one.
  background = dynamic_cast<CBitmap*>(sceneResources->LoadSceneArchive(baseName, discMask));
  if (background)
    background->colorKeyed = 0;
  else
    plat::LogMessage("game engine: scene archive " + baseName + " has no background picture");
  scrollX = scrollY = 0;
  bitmapListValid = 0;
  return 1;
}

// Undoes the links from the hero, the walk map and the display, but does not delete the mask,
// which belongs to the scene resources. It has to run before the entry holding the mask is
// released, or those three would keep a dangling pointer.
void CGameEngine::UninstallMask() {
  if (!fxMask) return;
  fxMask = nullptr;
  if (hero) hero->SetScaleMap(nullptr);
  if (gui) gui->SetWalkMap(nullptr);
  if (frame && frame->Display()) frame->Display()->SetOcclusionMask(nullptr);
}

// Takes one entry, or with all set the whole scene group, in which case dataId is ignored.
// Releasing any entry of the background type also drops the background and the mask.
int32_t CGameEngine::ReleaseSceneData(DataId dataId, int32_t all) {
  if (all || (dataId & 0xFFFF0000u) == kBackgroundType) {
    background = nullptr;
    UninstallMask();
  } else if (fxMask && sceneResources) {
    // The mask's own entry: the hero, the walk map, the display and the
    // scene's objects let go of the mask before the entry frees it.
    const CResource* entry = sceneResources->FindResource(dataId);
    // The mask can be the main object of the entry or one of the objects inside it, so both are
    // checked.
    if (entry && (entry->GetMainObject() == fxMask || entry->FindObject(fxMask->id) == fxMask)) {
      // The id is saved first because UninstallMask sets fxMask to null. Comparing the found
      // object with the mask keeps a different object under the same id in the map.
      const ObjectId id = fxMask->id;
      if (FindSceneObject(id) == fxMask) RemoveSceneObject(id, 0);
      UninstallMask();
    }
  }
  bitmapListValid = objectListValid = 0;
  UnregisterSounds(sceneResources, dataId, all);
  if (sceneResources) sceneResources->Release(dataId, all);
  return 1;
}

// Has to be called before the group releases its entries, while the objects can still be reached.
// For a single entry only its main object is looked at; objects that are not sounds are passed
// over by the cast.
void CGameEngine::UnregisterSounds(CResourceManager* group, DataId dataId, int32_t all) {
  CQelSound* sound = frame ? frame->Sound() : nullptr;
  if (!group || !sound) return;
  std::vector<CObject*> loaded;
  if (all) {
    group->CollectLoadedObjects(loaded);
  } else if (CResource* r = group->FindResource(dataId)) {
    loaded.push_back(r->GetMainObject());
  }
  for (CObject* o : loaded)
    if (auto* s = dynamic_cast<CSound*>(o)) sound->UnregisterSoundObject(s);
}

int32_t CGameEngine::LoadItemData(DataId dataId) {
  itemResources->LoadArchiveEntry(dataId, "K40", 3);
  bitmapListValid = 0;
  return 1;
}

int32_t CGameEngine::ReleaseItemData(DataId dataId, int32_t all) {
  bitmapListValid = itemListValid = 0;
  UnregisterSounds(itemResources, dataId, all);
  if (itemResources) itemResources->Release(dataId, all);
  return 1;
}

void CGameEngine::ReleaseGlobalData() {
  bitmapListValid = objectListValid = 0;
  UnregisterSounds(globalResources, 0, 1);
  if (globalResources) globalResources->Release(0, 1);
}

// --- objects ---------------------------------------------------------------------

int32_t CGameEngine::AddSceneObject(DataId dataId, ObjectId objectId) {
  CObject* object = sceneResources->FetchObject(dataId, objectId);
  // A missing object is not inserted: the lists would draw a null.
  if (!object) return 0;
  if (!sceneObjects) sceneObjects = new std::map<ObjectId, CObject*>;
  auto it = sceneObjects->find(objectId);
  // Adding the same object twice succeeds without marking the object list as stale.
  if (it != sceneObjects->end() && it->second == object) return 1;
  sceneObjects->emplace(objectId, object);
  objectListValid = 0;
  return 1;
}

CObject* CGameEngine::FindSceneObject(ObjectId id) const {
  if (!sceneObjects) return nullptr;
  auto it = sceneObjects->find(id);
  return it == sceneObjects->end() ? nullptr : it->second;
}

int32_t CGameEngine::AddItemObject(DataId dataId, ObjectId objectId) {
  CObject* object = itemResources->FetchObject(dataId, objectId);
  if (!object) return 0;
  if (!itemObjects) itemObjects = new std::map<ObjectId, CObject*>;
  itemObjects->emplace(objectId, object);
  itemListValid = 0;
  return 1;
}

int32_t CGameEngine::RemoveItemObject(ObjectId id, int32_t all) {
  if (!itemObjects) return 1;
  if (all)
    itemObjects->clear();
  else
    itemObjects->erase(id);
  // An empty map is deleted, so a null pointer means "no objects", and each user has to test the
  // pointer before a lookup.
  DropWhenEmpty(itemObjects);
  itemListValid = 0;
  return 1;
}

CObject* CGameEngine::FindItemObject(ObjectId id) const {
  if (!itemObjects) return nullptr;
  auto it = itemObjects->find(id);
  return it == itemObjects->end() ? nullptr : it->second;
}

// The first match wins: the hero's fixed id, then scene objects, items and tunes. A tune that is
// registered but not loaded gives null.
CObject* CGameEngine::FindObject(ObjectId id) const {
  if (hero && id == kHeroId) return hero;
  if (CObject* o = FindSceneObject(id)) return o;
  if (CObject* o = FindItemObject(id)) return o;
  return FindMusic(id);
}

// A container brings its direct children along, so that each of them answers to its own id in
// IsHotObject. Children of children are not added.
int32_t CGameEngine::AddHotObject(CObject* object) {
  if (!object) return 0;
  if (!hotObjects) hotObjects = new std::map<ObjectId, CObject*>;
  if (auto* container = dynamic_cast<CContainer*>(object))
    for (const auto& [childId, child] : container->GetChildren()) hotObjects->emplace(childId, child);
  hotObjects->emplace(object->id, object);
  return 1;
}

// With all and itemsToo the set is emptied; with all alone the item ids stay. From 0x20060,
// 0xA0003 and 0xB0000 only 0xA0003 would remain. For a single id itemsToo has no effect.
int32_t CGameEngine::RemoveHotObject(ObjectId id, int32_t all, int32_t itemsToo) {
  if (!hotObjects) return 1;
  if (all && itemsToo) {
    hotObjects->clear();
  } else if (all) {
    for (auto it = hotObjects->begin(); it != hotObjects->end();) {
      if (it->first >= kItemClassFirst && it->first <= kItemClassLast)
        ++it;
      else
        it = hotObjects->erase(it);
    }
  } else {
    // The container is looked up by id to find its children, so it must still be in its object map
    // at this point. Taking it out of that map first would leave the children hot.
    if (auto* container = dynamic_cast<CContainer*>(FindObject(id)))
      for (const auto& [childId, child] : container->GetChildren()) hotObjects->erase(childId);
    hotObjects->erase(id);
  }
  DropWhenEmpty(hotObjects);
  return 1;
}

int32_t CGameEngine::IsHotObject(ObjectId id) const { return hotObjects && hotObjects->count(id) ? 1 : 0; }

// Ends a drag everywhere it is recorded. With draggedItem null, a drop event that still arrives is
// handled by HandleEvent as a cancelled drag.
int32_t CGameEngine::ResetInterfaceState() {
  if (gui) gui->ClearEvent();
  if (inventory) inventory->ResetDrag();
  if (cursor) cursor->SetCarriedItem(nullptr);
  draggedItem = nullptr;
  return 1;
}

// The interface is reset first so that neither the cursor nor draggedItem points to a sprite about
// to be released. This happens even when the item turns out to be undeclared and the result is 0.
int32_t CGameEngine::TakeItem(ItemId item, int32_t all) {
  ResetInterfaceState();
  CStateMachine* state = frame ? frame->stateMachine : nullptr;
  if (all) {
    if (state) state->TakeItem(0, 1);
    RemoveItemObject(0, 1);
    ReleaseItemData(0, 1);
    return 1;
  }
  // An item that was never declared has no picture to release.
  const ItemRecord* record = state ? state->FindItem(item) : nullptr;
  if (!record) return 0;
  // Copied before the state machine takes the item, so the record is not needed afterwards.
  const DataId picture = record->picture;
  state->TakeItem(item, 0);
  // Goes before RemoveItemObject, because RemoveHotObject finds a container's children through the
  // item map.
  RemoveHotObject(item, 0, 0);
  RemoveItemObject(item, 0);
  ReleaseItemData(picture, 0);
  return 1;
}

// --- music -------------------------------------------------------------------------

int32_t CGameEngine::RegisterMusic(MusicId id, DataId dataId) {
  if (!musicEntries) musicEntries = new std::map<MusicId, std::unique_ptr<MusicEntry>>;
  // Registering an id again keeps the first entry with its data id. Nothing is loaded yet: music
  // stays null until LoadMusic.
  if (!musicEntries->count(id)) musicEntries->emplace(id, std::make_unique<MusicEntry>(MusicEntry{id, dataId, nullptr}));
  return 1;
}

MusicEntry* CGameEngine::FindMusicEntry(MusicId id) const {
  if (!musicEntries) return nullptr;
  auto it = musicEntries->find(id);
  return it == musicEntries->end() ? nullptr : it->second.get();
}

CMusic* CGameEngine::FindMusic(MusicId id) const {
  MusicEntry* entry = FindMusicEntry(id);
  return entry ? entry->music : nullptr;
}

// Returns 0 only for an unregistered id. A 1 does not prove that the tune was loaded, so FindMusic
// has to be checked for null. A tune that is already loaded is left alone.
int32_t CGameEngine::LoadMusic(MusicId id, int32_t disc) {
  MusicEntry* entry = FindMusicEntry(id);
  if (!entry) return 0;
  if (!entry->music) {
    LoadMusicData(entry->dataId, disc);
    CreateMusicObject(entry->dataId, id);
  }
  return 1;
}

int32_t CGameEngine::LoadMusicData(DataId dataId, int32_t disc) {
  if (disc != 1 && disc != 2) return 0;
  musicResources->LoadArchiveEntry(dataId, disc == 1 ? "K42" : "K43", disc);
  bitmapListValid = 0;
  return 1;
}

void CGameEngine::CreateMusicObject(DataId dataId, MusicId id) {
  MusicEntry* entry = FindMusicEntry(id);
  if (!entry) return;
  entry->music = dynamic_cast<CMusic*>(musicResources->FetchObject(dataId, id));
  objectListValid = 0;
}

// The entry stays registered, so LoadMusic can bring the tune back later. Returns 0 when there was
// nothing to unload.
int32_t CGameEngine::UnloadMusic(MusicId id) {
  MusicEntry* entry = FindMusicEntry(id);
  if (!entry || !entry->music) return 0;
  if (frame && frame->Sound()) frame->Sound()->StopSound(entry->dataId, SOUND_MASK_ONE, 0);
  // The sample's id names the data to release and has to be read while the music object still
  // exists. Afterwards the pointer in the entry is cleared, since the resources own the object.
  CSound* sample = entry->music->GetSample();
  ReleaseMusicData(sample ? sample->id : 0);
  entry->music = nullptr;
  objectListValid = bitmapListValid = 0;
  return 1;
}

void CGameEngine::ReleaseMusicData(DataId dataId) {
  bitmapListValid = objectListValid = 0;
  UnregisterSounds(musicResources, dataId, 0);
  if (musicResources) musicResources->Release(dataId, 0);
}

int32_t CGameEngine::RemoveMusic(MusicId id, int32_t all) {
  if (!musicEntries) return 1;
  // fadingMusic points into the map's entries, so it is cleared before the entry is destroyed.
  auto drop = [this](MusicEntry* entry) {
    UnloadMusic(entry->id);
    if (fadingMusic == entry) fadingMusic = nullptr;
  };
  if (all) {
    // UnloadMusic looks each entry up in musicEntries, so the map may only be cleared after the
    // loop.
    for (auto& [mid, entry] : *musicEntries) drop(entry.get());
    musicEntries->clear();
  } else {
    auto it = musicEntries->find(id);
    if (it != musicEntries->end()) {
      drop(it->second.get());
      musicEntries->erase(it);
    }
  }
  DropWhenEmpty(musicEntries);
  return 1;
}
