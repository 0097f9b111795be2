#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "adventure/DialogEventRecord.h"
#include "adventure/SceneId.h"
#include "adventure/SceneMessage.h"
#include "adventure/SceneServices.h"
#include "engine/CObject.h"
#include "platform/Baton.h"

class CScriptManager;

// Base of the fifteen scenes. A scene's script is blocking code run on two
// workers of its own: worker A handles the scene messages (one per game
// frame), worker B the dialogue events. They take turns with the main thread
// through the scene's baton; a handler that waits for the main thread's work
// detaches, waits in Sleep and rejoins.
class CScene : public CObject {
 public:
  CScene();
  ~CScene() override;

  virtual int Start();
  virtual int Stop();
  virtual int Enter();
  virtual int OnEvent(const SceneMessage& message);
  virtual int OnDialogEvent(uint8_t choice, int32_t node, int32_t value);
  virtual int OnDialogLine(uint8_t choice, int32_t node, int32_t value);
  virtual int OnFrame(const SceneMessage& message);
  virtual int OnRegister();
  virtual int OnUnregister();

  // Main thread.
  int PostEvent(const SceneMessage& message);
  int PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control);
  // The same, telling whether the record was queued: not while paused, nor
  // without a dialogue worker or once it has ended (no answer would come).
  int QueueDialogEvent(const DialogLineState& line, int32_t kind, int32_t control);
  int Pause(int pause, int kill);
  void SetDisc(int32_t disc) { disc_ = disc; }
  int32_t GetDisc() const { return disc_; }
  void SetOwner(CScriptManager* owner) { owner_ = owner; }
  CScriptManager* GetOwner() const { return owner_; }

  // A scene handler on its own worker; nothing on any other thread.
  void Detach();
  void Rejoin();
  // Detached: waits between the main thread's frames (0: until the next
  // one). Attached: stalls the frame.
  void Sleep(uint32_t ms);

  // The scene-wide cheat words, after every accepted scene message.
  int CheckCheatWords(const SceneMessage& message);

  // Whether the calling thread is one of this scene's workers.
  bool IsWorkerThread() const { return baton_.OnWorker(); }
  int IsStarted() const { return started_; }
  int IsPaused() const { return paused_; }
  int IsDetachedA() const { return detachedA_; }
  int IsDetachedB() const { return detachedB_; }
  int IsRecordPending() const { return recordPending_; }
  size_t QueuedMessages() const { return messages_.size(); }
  size_t QueuedRecords() const { return records_.size(); }

  void PushMessage(const SceneMessage& message);
  int PopMessage(SceneMessage& out);
  void PushRecord(const DialogEventRecord& record);
  int PopRecord(DialogEventRecord& out);

  static constexpr size_t kMaxRecords = 5;

 protected:
  // The stop every scene but the intro and outro uses: the workers end
  // first, then the scene's sounds and resources go.
  int StopAndRelease();
  const SceneServices& Services() const;

 private:
  enum { kWorkerA = 0, kWorkerB = 1 };
  void EventWorker();
  void DialogWorker();
  int StartEventWorker();
  int StartDialogWorker();
  void StopEventWorker(int wait);
  void StopDialogWorker(int wait);
  void StopWorkers();
  void ResetVisitState();
  void AnswerRecord();
  plat::Baton::Outcome TakeTurn(int worker, int32_t detached, const std::function<bool()>& take);
  int HasPendingRequest() const;

  CScriptManager* owner_ = nullptr;
  int32_t started_ = 0;
  int32_t detachedA_ = 0;
  int32_t detachedB_ = 0;
  int32_t paused_ = 0;
  int32_t killOnPause_ = 0;
  SceneMessage slotA_;
  DialogEventRecord slotB_;
  int32_t recordPending_ = 0;
  std::deque<SceneMessage> messages_;
  std::deque<DialogEventRecord> records_;
  int32_t disc_ = 1;
  plat::Baton baton_;
};
