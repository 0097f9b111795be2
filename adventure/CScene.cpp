/*
 * Runs a scene's handlers on two workers that the main thread lets in by turns. On each frame
 * PostEvent queues the message, gives worker A its turn, calls OnFrame, then gives worker B the
 * oldest dialogue record and answers the dialogue control once that handler is through. A handler
 * that returns 0 ends its worker. A slot is refilled only when its worker is idle or finished, so
 * a detached handler can go on reading its input.
 */
#include "adventure/CScene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/ICheatCheck.h"
#include "adventure/IDialogControls.h"
#include "adventure/ISceneEngine.h"
#include "adventure/ISoundCategories.h"
#include "platform/Log.h"

namespace {
std::string HexId(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}
}  // namespace

CScene::CScene() : CObject(CATEGORY_SCENE, KIND_SCENE) {}

// The workers use this object's slots and baton, so they have to end before the members are
// destroyed.
CScene::~CScene() { StopWorkers(); }

const SceneServices& CScene::Services() const {
  // A scene without an owner gets one shared default set, so callers always have a valid reference
  // and test only the service they need.
  static const SceneServices none;
  return owner_ ? owner_->GetServices() : none;
}

int CScene::HasPendingRequest() const { return owner_ ? owner_->HasPendingRequest() : 0; }

// A visit starts clean: whatever the last visit left (a detached worker, a
// pending record, queued input) is gone.
void CScene::ResetVisitState() {
  detachedA_ = detachedB_ = 0;
  recordPending_ = 0;
  slotA_ = SceneMessage{};
  slotB_ = DialogEventRecord{};
  messages_.clear();
  records_.clear();
}

int CScene::Start() {
  // The start functions leave a worker alone unless it is Absent, so one from the last visit, even
  // a finished one, has to be stopped first.
  StopWorkers();
  started_ = 1;
  paused_ = 0;
  killOnPause_ = 0;
  ResetVisitState();
  int ok = StartEventWorker();
  ok &= StartDialogWorker();
  if (!ok) plat::LogMessage("scene " + HexId(id) + ": a worker could not be started");
  return ok;
}

int CScene::Stop() {
  StopWorkers();
  detachedA_ = detachedB_ = 0;
  recordPending_ = 0;
  return 1;
}

int CScene::StopAndRelease() {
  // The qualified call runs the base stop, so a scene whose own Stop ends in StopAndRelease does
  // not call itself again.
  CScene::Stop();
  const SceneServices& s = Services();
  if (s.sound) s.sound->StopCategories(kSoundAllButMusic, 0);
  if (s.engine) {
    s.engine->ReleaseSceneData(0, 1);
    s.engine->RemoveSceneObject(0, 1);
    s.engine->RemoveHotObject(0, 1, 0);
  }
  return 1;
}

int CScene::Enter() {
  const SceneServices& s = Services();
  if (s.state && s.state->TestRestorePending(1)) {
    // The list is copied before items are taken and given, so the loop does not depend on what
    // those calls do to the state's own list.
    std::vector<ItemId> held = s.state->GetHeldList();
    if (s.engine) {
      s.engine->TakeItem(0, 1);
      for (ItemId item : held) s.engine->GiveItem(item);
      int32_t x, y;
      s.state->GetHeroPosition(x, y);
      s.engine->PlaceHero(x, y, s.state->GetHeroState());
      s.state->GetScrollPosition(x, y);
      s.engine->SetScroll(x, y);
    }
  }
  if (s.dialog) s.dialog->SetDisc(disc_);
  return 1;
}

int CScene::OnEvent(const SceneMessage&) { return 0; }
int CScene::OnDialogEvent(uint8_t, int32_t, int32_t) { return 0; }
int CScene::OnDialogLine(uint8_t, int32_t, int32_t) { return 0; }
int CScene::OnFrame(const SceneMessage&) { return 0; }
int CScene::OnRegister() { return 1; }
int CScene::OnUnregister() { return 1; }

int CScene::CheckCheatWords(const SceneMessage& message) {
  const SceneServices& s = Services();
  if (s.cheats) s.cheats->CheckCheatWords(message);
  return 1;
}

// ---- workers

void CScene::EventWorker() {
  while (baton_.AwaitTurn()) {
    int result = OnEvent(slotA_);
    // CheckCheatWords returns 1, so only a 0 from OnEvent ends the worker.
    if (result) result = CheckCheatWords(slotA_);
    baton_.EndTurn(result == 0);
    if (result == 0) return;
  }
}

void CScene::DialogWorker() {
  while (baton_.AwaitTurn()) {
    const DialogEventRecord& r = slotB_;
    // A record with a nonzero kind goes to OnDialogEvent, one with kind 0 to OnDialogLine.
    int result = r.kind ? OnDialogEvent(r.choice, static_cast<int32_t>(r.node), r.value)
                        : OnDialogLine(r.choice, static_cast<int32_t>(r.node), r.value);
    baton_.EndTurn(result == 0);
    if (result == 0) return;
  }
}

int CScene::StartEventWorker() {
  if (baton_.GetState(kWorkerA) != plat::Baton::State::Absent) return 1;
  return baton_.Start(kWorkerA, [this] { EventWorker(); }) ? 1 : 0;
}

int CScene::StartDialogWorker() {
  if (baton_.GetState(kWorkerB) != plat::Baton::State::Absent) return 1;
  return baton_.Start(kWorkerB, [this] { DialogWorker(); }) ? 1 : 0;
}

// Every stop is cooperative: the worker is cancelled at its wait and joined,
// whatever `wait` asks for.
void CScene::StopEventWorker(int) { baton_.Stop(kWorkerA); }
void CScene::StopDialogWorker(int) { baton_.Stop(kWorkerB); }

void CScene::StopWorkers() {
  StopEventWorker(0);
  StopDialogWorker(0);
}

void CScene::Detach() { baton_.Detach(); }
void CScene::Rejoin() { baton_.Rejoin(); }
void CScene::Sleep(uint32_t ms) { baton_.Sleep(ms); }

// ---- the main thread's turn

void CScene::AnswerRecord() {
  const SceneServices& s = Services();
  if (s.dialog && s.dialog->IsWaitingForScene(slotB_.control ? 1 : 0))
    s.dialog->Answer(slotB_.control ? 1 : 0, slotB_.kind ? kDialogResumeAndSpeak : kDialogResume);
  // The record counts as settled even when the control was not waiting and got no answer.
  recordPending_ = 0;
}

// One worker's side of the frame. A detached worker gets its turn back when
// its wait is over, without new input; an attached idle one gets the next
// input in its slot. A finished worker is never posted to again: the input is
// dropped, so the main thread cannot wait on it for ever.
plat::Baton::Outcome CScene::TakeTurn(int worker, int32_t detached, const std::function<bool()>& take) {
  using Outcome = plat::Baton::Outcome;
  using State = plat::Baton::State;
  // The take callback is not run for a detached worker, so new input stays in its queue.
  if (detached) return baton_.IsDue(worker) ? baton_.Wake(worker) : Outcome::NotGiven;
  State state = baton_.GetState(worker);
  if (state == State::Finished) {
    if (take()) plat::LogMessage("scene " + HexId(id) + ": input for a finished worker dropped");
    return Outcome::NotGiven;
  }
  if (state == State::Idle && take()) return baton_.Give(worker);
  return Outcome::NotGiven;
}

int CScene::PostEvent(const SceneMessage& message) {
  using Outcome = plat::Baton::Outcome;
  if (paused_) return 1;
  PushMessage(message);

  Outcome a = TakeTurn(kWorkerA, detachedA_, [this] { return PopMessage(slotA_) == 1; });
  // NotGiven means the worker did not run, so its detached flag must keep its value.
  if (a != Outcome::NotGiven) detachedA_ = a == Outcome::Detached;

  // A request pending after worker A's turn ends the frame here: OnFrame and worker B are skipped
  // and the dialogue records stay queued.
  if (HasPendingRequest()) return 1;

  OnFrame(message);

  const int32_t wasDetached = detachedB_;
  Outcome b = TakeTurn(kWorkerB, detachedB_, [this] { return PopRecord(slotB_) == 1; });
  if (b != Outcome::NotGiven) {
    // Only a turn that hands over a new record marks one pending. If the handler detaches in frame
    // 1, recordPending_ stays 1 with no answer; when a wake in frame 2 lets it finish, detachedB_
    // becomes 0 and the answer goes out then.
    if (!wasDetached) recordPending_ = 1;
    detachedB_ = b == Outcome::Detached;
    if (!detachedB_ && recordPending_) AnswerRecord();
  }
  return 1;
}

int CScene::PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) {
  QueueDialogEvent(line, kind, control);
  return 1;
}

int CScene::QueueDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) {
  if (paused_) return 0;
  const plat::Baton::State b = baton_.GetState(kWorkerB);
  if (b == plat::Baton::State::Finished || b == plat::Baton::State::Absent) return 0;
  DialogEventRecord r;
  r.kind = kind;
  r.control = control;
  r.node = line.node;
  r.choice = line.choice;
  r.value = line.value;
  PushRecord(r);
  return 1;
}

int CScene::Pause(int pause, int kill) {
  pause = pause ? 1 : 0;
  // Repeating the current state does nothing, so a second pause cannot add a kill to the first.
  if (pause == paused_) return 1;
  if (pause) {
    paused_ = 1;
    killOnPause_ = kill ? 1 : 0;
    if (killOnPause_) {
      StopWorkers();
      detachedA_ = detachedB_ = 0;
      recordPending_ = 0;
    }
    return 1;
  }
  paused_ = 0;
  // Only a killing pause needs new workers. Input queued before it is kept, but a handler that was
  // cut short is not resumed.
  if (killOnPause_) {
    StartEventWorker();
    StartDialogWorker();
  }
  return 1;
}

// ---- queues

void CScene::PushMessage(const SceneMessage& message) {
  // At most one message waits: a newer one replaces it, unless the waiting one is a double click,
  // which stays while the newcomer is dropped.
  if (!messages_.empty()) {
    if (IsDoubleClickCode(messages_.front().code)) return;
    messages_.clear();
  }
  messages_.push_back(message);
}

int CScene::PopMessage(SceneMessage& out) {
  if (messages_.empty()) return 0;
  out = messages_.front();
  messages_.pop_front();
  return 1;
}

// Keeps the newest kMaxRecords records: a sixth pushes out the oldest of five.
void CScene::PushRecord(const DialogEventRecord& record) {
  while (records_.size() >= kMaxRecords) records_.pop_front();
  records_.push_back(record);
}

int CScene::PopRecord(DialogEventRecord& out) {
  if (records_.empty()) return 0;
  out = records_.front();
  records_.pop_front();
  return 1;
}
