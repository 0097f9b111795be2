#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "adventure/SceneId.h"
#include "adventure/SceneMessage.h"
#include "adventure/SceneServices.h"

class CGameEngine;
class CScene;
struct DialogLineState;

// Owns the fifteen scenes, runs the current one's turn once per game frame
// and performs the scene changes and the cutscene request that handlers ask
// for. Handlers only request; the main thread switches at the end of the same
// tick, after the handler gave the baton back.
class CScriptManager {
 public:
  // Makes the scene object of one table row; a plain CScene when unset.
  using SceneFactory = std::function<CScene*(SceneId)>;

  explicit CScriptManager(CGameEngine* engine);
  virtual ~CScriptManager();
  CScriptManager(const CScriptManager&) = delete;
  CScriptManager& operator=(const CScriptManager&) = delete;

  void SetServices(const SceneServices& services) { services_ = services; }
  const SceneServices& GetServices() const { return services_; }
  void SetSceneFactory(SceneFactory factory) { factory_ = std::move(factory); }

  int CreateScenes();
  int DestroyScenes();
  int AddScene(CScene* scene, SceneId id);
  int RemoveScene(SceneId id, int all);
  CScene* FindScene(SceneId id) const;
  CScene* GetCurrentScene() const { return current_; }

  // Scene handlers, on their worker in their turn.
  SceneId RequestScene(SceneId id);
  void RequestCutscene(int kill);
  int HasPendingRequest() const { return changePending_ || cutscenePending_; }
  int IsCutsceneKill() const { return cutsceneKill_; }

  // Called on the main thread at the end of every tick, after the scene
  // change or cutscene request the tick carried out, with the tick's message.
  // Tests watch and drive the running game through it; the game sets none.
  // Set it only while no game runs.
  using TickObserver = std::function<void(CScriptManager& manager, const SceneMessage& message)>;
  static void SetTickObserver(TickObserver observer);

  // Main thread.
  int Tick(const SceneMessage& message);
  int SwitchScene(SceneId target, int force, int usePending);
  int LeaveScene();
  int PauseScene(int pause, int kill);
  int PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control);
  // The same, telling whether the current scene queued the record (0 without
  // a scene).
  int QueueDialogEvent(const DialogLineState& line, int32_t kind, int32_t control);

  CGameEngine* GetEngine() const { return engine_; }

 private:
  int IsStoryMode() const;
  // A worker of the current scene asking for what only the main thread may do.
  int OnSceneWorker() const;
  void SetBusy(int busy);

  CScene* current_ = nullptr;
  std::map<SceneId, CScene*>* scenes_ = nullptr;
  CGameEngine* engine_;
  int32_t changePending_ = 0;
  SceneId changeTarget_ = 0;
  int32_t cutscenePending_ = 0;
  int32_t cutsceneKill_ = 0;
  SceneServices services_;
  SceneFactory factory_;
};
