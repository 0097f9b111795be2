/*
 * Owns the scenes by id, keeps one current and moves between them. RequestScene and
 * RequestCutscene only note a wish; Tick first passes the message to the current scene and then
 * acts on what was noted. SwitchScene stops the old scene before it starts and enters the next,
 * saving around this in story mode. Switching and leaving are refused on a scene's worker, because
 * stopping a scene joins its workers and a thread cannot join itself.
 */
#include "adventure/CScriptManager.h"

#include <cstdio>

#include "adventure/CScene.h"
#include "adventure/CStateMachine.h"
#include "adventure/IGamePointer.h"
#include "adventure/IInputFlush.h"
#include "adventure/ISavegameSlots.h"
#include "adventure/ISceneEngine.h"
#include "adventure/ISceneFrame.h"
#include "adventure/ISoundCategories.h"
#include "platform/Log.h"

CScriptManager::CScriptManager(CGameEngine* engine) : engine_(engine) {}

// The owner leaves the scene through DestroyScenes first; should it not, the
// current scene's workers still end here, before any scene is deleted.
CScriptManager::~CScriptManager() {
  // The qualified call bypasses the scene's own Stop: the base version ends the workers and uses
  // none of the services.
  if (current_) current_->CScene::Stop();
  current_ = nullptr;
  RemoveScene(0, 1);
}

int CScriptManager::CreateScenes() {
  for (SceneId id : kAllScenes) {
    // Without a factory each id gets a plain CScene. A factory may return null, and that id then
    // has no scene.
    CScene* scene = factory_ ? factory_(id) : new CScene;
    if (!scene) continue;
    scene->SetOwner(this);
    scene->id = id;
    scene->changed = 1;
    scene->SetDisc(1);
    AddScene(scene, id);
  }
  SwitchScene(SCENE_INTRO, 0, 0);
  return 1;
}

int CScriptManager::DestroyScenes() {
  LeaveScene();
  current_ = nullptr;
  RemoveScene(0, 1);
  return 1;
}

// An id already present keeps its old scene; the newcomer is deleted, since
// the manager owns what it was given.
int CScriptManager::AddScene(CScene* scene, SceneId id) {
  if (!scene) return 0;
  if (!scenes_) scenes_ = new std::map<SceneId, CScene*>;
  if (scenes_->count(id)) {
    delete scene;
    return 1;
  }
  scene->OnRegister();
  scenes_->emplace(id, scene);
  return 1;
}

int CScriptManager::RemoveScene(SceneId id, int all) {
  if (!scenes_) return 1;
  auto drop = [this](CScene* scene) {
    // Clearing current_ here keeps Tick from posting to a deleted scene.
    if (scene == current_) current_ = nullptr;
    scene->OnUnregister();
    delete scene;
  };
  if (all) {
    for (auto& [sid, scene] : *scenes_) drop(scene);
    scenes_->clear();
  } else {
    auto it = scenes_->find(id);
    if (it != scenes_->end()) {
      drop(it->second);
      scenes_->erase(it);
    }
  }
  // An empty map is freed and scenes_ goes back to null, the state in which AddScene allocates a
  // new one.
  if (scenes_->empty()) {
    delete scenes_;
    scenes_ = nullptr;
  }
  return 1;
}

CScene* CScriptManager::FindScene(SceneId id) const {
  if (!scenes_) return nullptr;
  auto it = scenes_->find(id);
  return it == scenes_->end() ? nullptr : it->second;
}

// Only the latest request counts, as a second one before the switch overwrites the target.
SceneId CScriptManager::RequestScene(SceneId id) {
  changePending_ = 1;
  changeTarget_ = id;
  return id;
}

void CScriptManager::RequestCutscene(int kill) {
  cutscenePending_ = 1;
  cutsceneKill_ = kill;
}

namespace {
// The observer is a function-local static, so all managers share one and it is built on first use.
CScriptManager::TickObserver& Observer() {
  static CScriptManager::TickObserver observer;
  return observer;
}
}  // namespace

void CScriptManager::SetTickObserver(TickObserver observer) { Observer() = std::move(observer); }

int CScriptManager::Tick(const SceneMessage& message) {
  if (current_) current_->PostEvent(message);
  // A scene change goes first; a cutscene asked for in the same frame stays pending until a Tick
  // without a change.
  if (changePending_) {
    SwitchScene(changeTarget_, 1, 1);
  } else if (cutscenePending_) {
    if (services_.engine) services_.engine->RequestCutscene();
    cutscenePending_ = 0;
  }
  if (Observer()) Observer()(*this, message);
  return 1;
}

int CScriptManager::IsStoryMode() const { return services_.frame ? services_.frame->IsStoryMode() : 0; }

void CScriptManager::SetBusy(int busy) {
  if (services_.frame) services_.frame->SetBusyCursor(busy, busy);
}

int CScriptManager::OnSceneWorker() const {
  if (!current_ || !current_->IsWorkerThread()) return 0;
  plat::LogMessage("scene manager: scenes are switched and stopped on the main thread only");
  return 1;
}

int CScriptManager::SwitchScene(SceneId target, int force, int usePending) {
  if (OnSceneWorker()) return 0;
  // With usePending set, the requested target replaces the one passed in.
  if (usePending) target = changeTarget_;
  CStateMachine* state = services_.state;
  CScene* next = FindScene(target);
  // Targets come from handlers and from savegames: an unknown one keeps the
  // current scene, or falls back to the main menu when there is none.
  if (!next) {
    char line[48];
    std::snprintf(line, sizeof line, "scene switch: no scene 0x%X", target);
    plat::LogMessage(line);
    // With a scene running, an unknown target just drops the request; with none, the main menu is
    // looked up, and if that is missing too nothing is switched.
    if (current_ || !(next = FindScene(SCENE_MAIN_MENU))) {
      changePending_ = 0;
      return 1;
    }
    target = SCENE_MAIN_MENU;
  }

  if (current_) {
    // Nothing happens: a change requested meanwhile stays pending.
    if (target == current_->id && !force) return 1;
    // The scene to return to is noted only in story mode and when really moving elsewhere. The
    // intro and the main menu are not noted, and a forced restart of the same scene leaves the old
    // value.
    if (IsStoryMode() && state && current_->id != SCENE_INTRO && current_->id != SCENE_MAIN_MENU &&
        target != current_->id)
      state->SetReturnScene(current_->id);
    SetBusy(1);
    LeaveScene();
    SetBusy(0);
  } else if (state) {
    // With no current scene and a restore pending, the switch is given up and the request dropped.
    if (state->IsRestorePending()) {
      changePending_ = 0;
      return 1;
    }
    state->SetReturnScene(0);
  }

  current_ = next;
  SetBusy(1);
  if (services_.engine) services_.engine->ClearTypedText();
  // On the way to the main menu the save comes before SetCurrentScene, while the state has not yet
  // been told of the menu. A return scene of 0 means there is nothing to save.
  if (IsStoryMode() && target == SCENE_MAIN_MENU && state && state->GetReturnScene() != 0 && services_.slots)
    services_.slots->SaveToSlot();
  // The workers started here wait for a turn, which comes with a later PostEvent, so the state and
  // Enter are done before a handler runs.
  current_->Start();
  if (state) state->SetCurrentScene(target);
  if (services_.engine) services_.engine->MarkRenderListsStale();
  current_->Enter();
  SetBusy(0);
  if (services_.input) services_.input->FlushInput();
  if (services_.pointer) services_.pointer->ReadPointer();
  if (services_.frame) services_.frame->RestoreTransitionState();
  // A story scene is saved only after Enter, when the state already names it as current.
  if (IsStoryMode() && target != 0 && target != SCENE_MAIN_MENU && target != SCENE_INTRO && services_.slots)
    services_.slots->SaveToSlot();
  // Cleared last, so a scene change requested during Start or Enter is dropped as well.
  changePending_ = 0;
  return 1;
}

// The scene is stopped but stays current_; the caller replaces or clears the pointer.
int CScriptManager::LeaveScene() {
  if (!current_) return 1;
  if (OnSceneWorker()) return 0;
  if (services_.sound) services_.sound->StopCategories(kSoundAllButMusic, 0);
  current_->Stop();
  return 1;
}

int CScriptManager::PauseScene(int pause, int kill) {
  if (!current_) return 1;
  current_->Pause(pause, kill);
  if (services_.sound) services_.sound->PauseCategories(kSoundAll, pause);
  return 1;
}

int CScriptManager::PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) {
  if (current_) current_->PostDialogEvent(line, kind, control);
  return 1;
}

// Returns 0 without a current scene, which tells the caller that no answer will come.
int CScriptManager::QueueDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) {
  return current_ ? current_->QueueDialogEvent(line, kind, control) : 0;
}
