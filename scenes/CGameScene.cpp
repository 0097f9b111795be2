/*
 * Backs the scene scripts with helpers that reach the engine, the frame and scene objects by id,
 * and that quietly do nothing when a link in that chain is absent. Object helpers look the object
 * up again on each call and cast it to the kind they need, so a wrong kind is treated like a
 * missing one. Blocking helpers for dialogue, sound, animation and fades go through WaitUntil,
 * which steps out of the worker's turn, polls and steps back in. State shared between scenes is
 * small: the miss counter, the scenes armed for seeding and the list of state resets. A scene
 * leaves through LeaveTo, and its handler passes the returned 0 on to end the worker.
 */
#include "scenes/CGameScene.h"

#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CHudButton.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndCutscene.h"
#include "adventure/CWndGame.h"
#include "adventure/CWndOptions.h"
#include "adventure/GameEventCode.h"
#include "adventure/IDialogControl.h"
#include "engine/CAnimation.h"
#include "engine/CClipper.h"
#include "engine/CContainer.h"
#include "engine/CCursor.h"
#include "engine/CMusic.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CRegion.h"
#include "engine/CSoundBase.h"
#include "engine/CTimer.h"
#include "engine/TransitionMode.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "scenes/DrawSource.h"

namespace {

constexpr int32_t kCutsceneClientId = 2;
constexpr int32_t kOptionsClientId = 0;

std::string Hex(uint32_t v) {
  // Sixteen bytes are enough: "0x", at most eight digits and the terminator take 11.
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Atomic, so AddObject can count on one thread while MissingObjects reads on another without a
// lock.
std::atomic<int> g_missing{0};

// Scenes whose next message seeds the shared generator. Written at Enter
// (main thread) and read by the scene's worker in its turn: the baton
// orders the two, the mutex keeps the set itself whole across scenes.
std::mutex g_seedMutex;
std::set<uint32_t> g_seedArmed;

// The list is a local static, built at the first call, so it exists whoever registers first, even
// during static initialization.
std::vector<void (*)()>& StateResets() {
  static std::vector<void (*)()> resets;
  return resets;
}

}  // namespace

// The mode is tested before the state, because the state says nothing final while a fade runs.
// Mode 3 gives Wait whatever the state; mode 0 gives Start on a normal screen (state 0) and Done
// on one already faded out (state 1).
FadeStep DecideFadeOut(int32_t state, int32_t mode) {
  if (IsFadeRunning(mode)) return FadeStep::Wait;
  return state == 0 ? FadeStep::Start : FadeStep::Done;
}

// Mirror of DecideFadeOut: with no fade running, state 1 gives Start and state 0 gives Done, so a
// visible screen is not faded in twice.
FadeStep DecideFadeIn(int32_t state, int32_t mode) {
  if (IsFadeRunning(mode)) return FadeStep::Wait;
  return state == 1 ? FadeStep::Start : FadeStep::Done;
}

int32_t StepPeriodForRate(int32_t refreshRate) {
  // Catches 0 and negative rates before the division. 60 Hz gives 1000 / 60 = 16, less 1 is 15 ms;
  // 144 Hz gives 6 - 1 = 5 ms.
  if (refreshRate < 1) refreshRate = 60;
  return 1000 / refreshRate - 1;
}

// A reset already listed is skipped, so registering the scenes again in the same process does not
// make it run twice. Resets run in the order they were first added.
void AddSceneStateReset(void (*reset)()) {
  auto& resets = StateResets();
  for (auto* r : resets)
    if (r == reset) return;
  resets.push_back(reset);
}

void ResetSceneStates() {
  for (auto* reset : StateResets()) reset();
}

// ---- shared bodies

int CGameScene::OnEvent(const SceneMessage&) { return 1; }
int CGameScene::OnDialogEvent(uint8_t, int32_t, int32_t) { return 1; }
int CGameScene::OnDialogLine(uint8_t, int32_t, int32_t) { return 1; }
int CGameScene::OnFrame(const SceneMessage&) { return 1; }
int CGameScene::Stop() { return StopAndRelease(); }

int CGameScene::MissingObjects() { return g_missing.load(); }

bool CGameScene::OnWorker() const { return IsWorkerThread(); }

// ---- access

CGameEngine* CGameScene::Engine() const { return GetOwner() ? GetOwner()->GetEngine() : nullptr; }

// Callers test the result: it is null without an owner, without an engine, or while the engine has
// no frame. Most accessors below are built on this one test.
CHarfellFrame* CGameScene::Frame() const {
  CGameEngine* e = Engine();
  return e ? e->frame : nullptr;
}

int32_t CGameScene::StoryMode() const { return Frame() ? Frame()->IsStoryMode() : 0; }
int32_t CGameScene::GameProgress() const { return Frame() ? Frame()->GetGameProgress() : 0; }
void CGameScene::SetGameProgress(int32_t progress) const {
  if (Frame()) Frame()->SetGameProgress(progress);
}
void CGameScene::SetShowBonus(int32_t on) const {
  if (Frame()) Frame()->SetShowBonus(on);
}

// Without a frame the difficulty counts as 2. The clamp comes last, so a stored value outside the
// range cannot index past a scene's table.
int32_t CGameScene::Difficulty() const {
  return CHarfellFrame::ClampDifficulty(Frame() ? Frame()->GetDifficulty() : 2);
}

CStateMachine* CGameScene::State() const { return Frame() ? Frame()->stateMachine : nullptr; }
CDialogEngine* CGameScene::DialogEngine() const { return Frame() ? Frame()->dialogEngine : nullptr; }
CQelDraw* CGameScene::Display() const { return Frame() ? Frame()->Display() : nullptr; }
CQelSound* CGameScene::Sound() const { return Frame() ? Frame()->Sound() : nullptr; }
CQelInput* CGameScene::Input() const { return Frame() ? Frame()->input : nullptr; }
IDialogControl* CGameScene::MainDialog() const { return Engine() ? Engine()->MainDialog() : nullptr; }
IDialogControl* CGameScene::SecondaryDialog() const { return Engine() ? Engine()->SecondaryDialog() : nullptr; }

// The client is found by number, and the cast turns a client of another class into null, which
// PlayFilm then takes as having no cutscene client.
CWndCutscene* CGameScene::Cutscene() const {
  return Frame() ? dynamic_cast<CWndCutscene*>(Frame()->FindClient(kCutsceneClientId)) : nullptr;
}

CWndOptions* CGameScene::Options() const {
  return Frame() ? dynamic_cast<CWndOptions*>(Frame()->FindClient(kOptionsClientId)) : nullptr;
}

uint32_t CGameScene::GameWindow() const {
  CMDClient* game = Frame() ? Frame()->FindClient(CWndGame::kClientId) : nullptr;
  return game ? game->window : 0;
}

// A missing game state reads as 0, the same as a variable that holds 0, so a script cannot tell
// the two apart here.
int32_t CGameScene::Var(StateVarId id) const { return State() ? State()->GetVariable(id) : 0; }
void CGameScene::SetVar(StateVarId id, int32_t value) const {
  if (State()) State()->SetVariable(id, value);
}
void CGameScene::DeclareVar(StateVarId id, int32_t initial) const {
  if (State()) State()->DeclareVariable(id, initial);
}

CObject* CGameScene::FindObject(ObjectId id) const {
  CGameEngine* e = Engine();
  return e ? e->FindSceneObject(id) : nullptr;
}

// ---- object set-up

CObject* CGameScene::AddObject(DataId dataId, ObjectId objectId) {
  CGameEngine* e = Engine();
  if (!e) return nullptr;
  if (e->AddSceneObject(dataId, objectId)) return e->FindSceneObject(objectId);
  ++g_missing;
  plat::LogMessage("scene object missing: data " + Hex(dataId) + " object " + Hex(objectId) + " (scene " +
                   Hex(id) + ")");
  return nullptr;
}

// Timers need no archive data, hence data id 0. The cast gives null if the id belongs to an object
// of another kind.
CTimer* CGameScene::AddTimer(ObjectId timerId) {
  return dynamic_cast<CTimer*>(AddObject(0, timerId));
}

void CGameScene::Place(ObjectId objectId, int32_t x, int32_t y) const {
  if (auto* s = Find<CSprite>(objectId)) s->SetPosition(x, y);
}

void CGameScene::Show(ObjectId objectId, int32_t visible, int32_t force) const {
  if (auto* s = Find<CSprite>(objectId)) s->SetVisible(visible, force);
}

// A missing sprite counts as hidden.
int32_t CGameScene::IsShown(ObjectId objectId) const {
  auto* s = Find<CSprite>(objectId);
  return s ? s->visible : 0;
}

void CGameScene::SetDrawOrder(ObjectId objectId, uint16_t newOrder) const {
  CObject* o = FindObject(objectId);
  if (!o || o->order == newOrder) return;
  o->SetOrder(newOrder);
  // The order is already stored on the object when the re-sort is asked for, so the sort sees the
  // new value. An unchanged order returns earlier and costs no sort.
  if (Engine() && Engine()->gui) Engine()->gui->RequestResort();
}

void CGameScene::SetFrame(ObjectId objectId, uint32_t frame) const {
  if (auto* s = Find<CSprite>(objectId)) s->SetFrame(frame);
}

void CGameScene::StartAnimation(ObjectId animId) const {
  if (auto* a = Find<CAnimation>(animId)) a->SetPlayState(ANIM_PLAYING);
}

// A missing sprite gives 0, which is no valid frame: frames are numbered from 1.
int32_t CGameScene::GetFrame(ObjectId objectId) const {
  auto* s = Find<CSprite>(objectId);
  return s ? static_cast<int32_t>(s->frame) : 0;
}

void CGameScene::PlaceRegion(ObjectId regionId, int32_t x, int32_t y, int32_t width, int32_t height) const {
  auto* r = Find<CRegion>(regionId);
  if (!r) return;
  r->SetPosition(x, y);
  r->regionWidth = width;
  r->regionHeight = height;
  // Must come after both the position and the size are set, or the screen rectangle would be
  // worked out from the old width and height.
  r->UpdateRect();
}

void CGameScene::SetLoopCount(ObjectId soundId, int32_t count) const {
  if (auto* s = Find<CSoundBase>(soundId)) s->SetLoopCount(count);
}

void CGameScene::MakeHot(ObjectId objectId) const {
  CObject* o = FindObject(objectId);
  if (o && Engine()) Engine()->AddHotObject(o);
}

void CGameScene::RemoveHot(ObjectId objectId) const {
  if (Engine()) Engine()->RemoveHotObject(objectId, 0, 0);
}

// ---- timers

void CGameScene::StartTimer(ObjectId timerId, uint32_t ms) const {
  if (auto* t = Find<CTimer>(timerId)) t->Start(ms);
}

void CGameScene::StartTimerRandom(ObjectId timerId, int32_t base, int32_t range) const {
  if (auto* t = Find<CTimer>(timerId)) t->StartRandom(base, range);
}

void CGameScene::RestartTimer(ObjectId timerId, uint32_t ms) const {
  if (auto* t = Find<CTimer>(timerId)) {
    t->Stop();
    t->Start(ms);
  }
}

void CGameScene::StopTimer(ObjectId timerId) const {
  if (auto* t = Find<CTimer>(timerId)) t->Stop();
}

int32_t CGameScene::TimerExpired(ObjectId timerId) const {
  auto* t = Find<CTimer>(timerId);
  return t ? t->IsExpired() : 0;
}

// ---- event tests

bool CGameScene::IsClick(int32_t code) { return IsLeftConfirmedEvent(code); }
bool CGameScene::IsPress(int32_t code) { return IsLeftDownEvent(code); }
bool CGameScene::IsRelease(int32_t code) { return IsLeftClickEvent(code); }
bool CGameScene::IsInventoryCode(int32_t code) { return IsInventoryEvent(code); }
bool CGameScene::IsActionChosen(int32_t code) { return code == EVENT_SELECTOR_CHOSE_1; }

// Finds which of the two ids is the item, then tests the other one. With ids (item, target) or
// (target, item) the answer is true; if neither id is the item it is false, whatever the target.
bool CGameScene::IsItemUse(const SceneMessage& m, ItemId item, ObjectId target) const {
  if (m.code != EVENT_ITEM_DROPPED) return false;
  const uint32_t a = static_cast<uint32_t>(m.objectId), b = static_cast<uint32_t>(m.objectId2);
  uint32_t other;
  if (a == item)
    other = b;
  else if (b == item)
    other = a;
  else
    return false;
  if (other == target) return true;
  auto* box = Find<CContainer>(target);
  // The drop may have hit a member of a container rather than the container itself. Id 0 is ruled
  // out first, so a drop on no object is never looked up as a member.
  return box && other != 0 && box->Contains(other);
}

// With left 10 and right 20, x = 10 and x = 19 are inside and x = 20 is not, so rectangles that
// share an edge never both claim a point. Equal edges make an empty rectangle.
bool CGameScene::InRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

// ---- waits

void CGameScene::WaitUntil(const std::function<bool()>& done) {
  // Only a worker has a turn to give up. On another thread this asserts in builds that keep
  // asserts, and otherwise returns without waiting, so the caller goes on with the condition
  // possibly unmet.
  if (!OnWorker()) {
    assert(!"scene waits run on a scene worker");
    return;
  }
  // Tested once before detaching, so a condition that already holds costs no turn.
  if (done()) return;
  // From here to Rejoin the condition is polled outside the worker's turn, so it should only read
  // and stay brief. What it captures must stay alive for the whole wait, and the caller should
  // expect game state to have changed when it returns.
  Detach();
  while (!done()) Sleep(0);
  Rejoin();
}

void CGameScene::SleepDetached(uint32_t ms) {
  if (!OnWorker()) {
    assert(!"scene waits run on a scene worker");
    return;
  }
  Detach();
  Sleep(ms);
  Rejoin();
}

// A missing dialogue control counts as idle, so scripts go on instead of hanging. A non-zero
// argument picks the secondary control.
void CGameScene::WaitDialogIdle(int secondary) {
  IDialogControl* control = secondary ? SecondaryDialog() : MainDialog();
  if (!control) return;
  WaitUntil([control] { return control->IsBusy() == 0; });
}

void CGameScene::SayLineAndWait(int32_t line) {
  if (!Engine()) return;
  Engine()->PlayDialogLine(line);
  WaitDialogIdle();
}

void CGameScene::SayTextAndWait(int32_t node) {
  if (!Engine()) return;
  Engine()->PlayDialogText(node);
  WaitDialogIdle();
}

void CGameScene::WaitSoundDone(ObjectId soundId) {
  auto* s = Find<CSoundBase>(soundId);
  if (!s) return;
  // The pointer is looked up once and used throughout the wait, so the sound must not be removed
  // from the scene while a worker waits on it. The animation waits below rely on the same rule.
  WaitUntil([s] { return s->IsDone(); });
}

void CGameScene::WaitAnimFinished(ObjectId animId) {
  auto* a = Find<CAnimation>(animId);
  if (!a) return;
  WaitUntil([a] { return a->finished != 0; });
}

// Differs from WaitAnimFinished in its test: it looks at the play state, so it also returns at
// once for an animation that was never started.
void CGameScene::WaitAnimStopped(ObjectId animId) {
  auto* a = Find<CAnimation>(animId);
  if (!a) return;
  WaitUntil([a] { return a->GetPlayState() == ANIM_STOPPED; });
}

void CGameScene::StartAndWaitForFrame(ObjectId animId, int32_t frame, int32_t startFrame) {
  auto* a = Find<CAnimation>(animId);
  if (!a) return;
  a->SetPlayState(ANIM_PLAYING);
  // Set after the start, because starting plays from the first frame and would undo an earlier
  // choice.
  if (startFrame > 0) a->SetFrame(static_cast<uint32_t>(startFrame));
  // A frame the sheet does not have would never be shown.
  if (frame < 1 || frame > static_cast<int32_t>(a->FrameCount())) return;
  // Armed after the start: starting clears a watch.
  a->ArmFrameWatch(WATCH_FRAME, frame);
  // The watch going back to WATCH_NONE means the frame was shown. The stopped test ends the wait
  // when the animation is halted before it gets there, which would otherwise hold the worker for
  // good.
  WaitUntil([a] { return a->watchKind == WATCH_NONE || a->GetPlayState() == ANIM_STOPPED; });
}

void CGameScene::PlayFilm(DataId film) {
  CWndCutscene* c = Cutscene();
  if (!c || !GetOwner() || !OnWorker()) return;
  c->SetMovie(film);
  c->SetDisc(GetDisc());
  c->SetFade(0);
  // Cleared before playing: a finished flag left by the previous film would end the loop below
  // after one turn, which matters when several films are played back to back.
  c->SetFinished(0);
  c->PlayCutscene();
  GetOwner()->RequestCutscene(0);
  // At least one turn goes by, so the tick carries out the request even
  // when the film ended at once (one that cannot be played).
  Detach();
  do Sleep(0);
  while (!c->IsFinished());
  Rejoin();
}

// ---- fades

void CGameScene::FadeIn() {
  CQelDraw* d = Display();
  if (!d) return;
  // The main thread may not wait, so there a fade still running makes DecideFadeIn answer Wait and
  // no fade-in is started by this call.
  if (OnWorker())
    WaitUntil([d] { return !IsFadeRunning(d->GetTransitionMode()); });
  if (DecideFadeIn(d->GetScreenState(), d->GetTransitionMode()) == FadeStep::Start) d->StartTransition(TRANSITION_FADE_IN);
}

void CGameScene::FadeOutAndWait() {
  CQelDraw* d = Display();
  if (!d) return;
  // The first wait is for a fade somebody else started, the last one for the fade started here. If
  // the earlier fade already left the screen dark, DecideFadeOut answers Done and the last wait
  // returns at once.
  WaitUntil([d] { return !IsFadeRunning(d->GetTransitionMode()); });
  if (DecideFadeOut(d->GetScreenState(), d->GetTransitionMode()) == FadeStep::Start)
    d->StartTransition(TRANSITION_FADE_OUT);
  WaitUntil([d] { return !IsFadeRunning(d->GetTransitionMode()); });
}

void CGameScene::FadeInAndWait() {
  CQelDraw* d = Display();
  if (!d) return;
  WaitUntil([d] { return !IsFadeRunning(d->GetTransitionMode()); });
  if (DecideFadeIn(d->GetScreenState(), d->GetTransitionMode()) == FadeStep::Start) d->StartTransition(TRANSITION_FADE_IN);
  // Asks for more than the end of the fade: the display must also have left the faded-out state,
  // so the script does not go on behind a black screen.
  WaitUntil([d] { return !IsFadeRunning(d->GetTransitionMode()) && d->GetScreenState() != 1; });
}

// ---- hero

void CGameScene::FaceHero(int32_t angle) const {
  CCharacterAnim* h = Engine() ? Engine()->hero : nullptr;
  if (!h) return;
  if (h->targetFacing != angle) h->facingLocked = 1;
  h->facing = angle;
  h->targetFacing = angle;
  h->RequestAction(1);
}

// Unlike FaceHero it leaves the current facing alone, so the hero turns towards the target in
// view, and the worker waits until that action is done.
void CGameScene::TurnHeroAndWait(int32_t angle) {
  CCharacterAnim* h = Engine() ? Engine()->hero : nullptr;
  if (!h) return;
  if (h->targetFacing != angle) h->facingLocked = 1;
  h->targetFacing = angle;
  h->RequestAction(1);
  // A hidden hero never turns.
  WaitUntil([h] { return h->visible == 0 || h->actionDone != 0; });
}

void CGameScene::PlaceHero(int32_t x, int32_t y) const {
  if (CCharacterAnim* h = Engine() ? Engine()->hero : nullptr) h->SetPosition(x, y);
}

void CGameScene::ShowHero(int32_t visible, int32_t force) const {
  if (CCharacterAnim* h = Engine() ? Engine()->hero : nullptr) h->SetVisible(visible, force);
}

// ---- interface

void CGameScene::ShowHud(int32_t options, int32_t back, int32_t map) const {
  CGameEngine* e = Engine();
  if (!e) return;
  if (e->optionsButton) e->optionsButton->SetVisible(options, 1);
  if (e->backButton) e->backButton->SetVisible(back, 1);
  if (e->mapButton) e->mapButton->SetVisible(map, 1);
}

void CGameScene::ShowStrip(int32_t show) const {
  if (Engine()) Engine()->ShowInventory(show);
}

void CGameScene::SetInput(int32_t on, int32_t mark) const {
  if (Engine()) Engine()->SetUserInputEnabled(on, mark);
}

void CGameScene::ShowCursor(int32_t on, int32_t mark) const {
  if (Engine()) Engine()->ShowCursor(on, mark);
}

void CGameScene::SetHudNavigation(int32_t on) const {
  if (Engine()) Engine()->EnableHudNavigation(on);
}

void CGameScene::SetActiveCursor(int32_t kind) const {
  if (Engine() && Engine()->cursor) Engine()->cursor->SetKind(kind);
}

void CGameScene::SetCameraFollow(int32_t on) const {
  if (Engine()) Engine()->cameraFollow = on;
}

void CGameScene::SetScroll(int32_t x, int32_t y) const {
  if (!Engine()) return;
  Engine()->scrollX = x;
  Engine()->scrollY = y;
}

// ---- music and sound

void CGameScene::PlayMusic(MusicId musicId, int32_t fade) {
  CGameEngine* e = Engine();
  if (!e) return;
  e->LoadMusic(musicId, GetDisc());
  CMusic* m = e->FindMusic(musicId);
  if (!m) return;
  m->SetLoopCount(0);
  e->SwitchMusic(musicId, fade);
}

void CGameScene::PlayMusicLoopBlock(MusicId musicId, int32_t fromMs, int32_t toMs, int32_t startFlag, int32_t fade) {
  CGameEngine* e = Engine();
  if (!e) return;
  e->LoadMusic(musicId, GetDisc());
  CMusic* m = e->FindMusic(musicId);
  if (!m) return;
  m->SetLoopCount(0);
  // The range, start flag and play mode are set before SwitchMusic, so the track starts with its
  // loop block already in place.
  m->SetLoopRange(fromMs, toMs);
  m->SetStartFlag(startFlag);
  m->SetPlayMode(SOUND_MODE_LOOP_BLOCK);
  e->SwitchMusic(musicId, fade);
}

void CGameScene::StopAllMusic() const {
  if (Sound()) Sound()->StopSound(0, SOUND_MASK_MUSIC, 0);
}

void CGameScene::PlaySound(ObjectId soundId) const {
  if (auto* s = Find<CSoundBase>(soundId)) s->SetRequest(SOUND_REQUEST_PLAY);
}

void CGameScene::StopSound(ObjectId soundId) const {
  if (auto* s = Find<CSoundBase>(soundId)) s->SetRequest(SOUND_REQUEST_STOP);
}

// ---- leaving

int CGameScene::LeaveTo(SceneId scene) {
  CScriptManager* owner = GetOwner();
  if (!owner) return 0;
  SceneId target = scene;
  // A refused switch would leave this scene with its worker ended: it
  // restarts instead and stays usable.
  if (!owner->FindScene(target)) {
    plat::LogMessage("scene " + Hex(id) + ": no scene " + Hex(scene) + " to go to; the scene starts again");
    target = id;
  }
  // The engine prepares for the change before the request is made; a restart of the same scene
  // takes this path too.
  if (Engine()) Engine()->PrepareSceneChange(1);
  owner->RequestScene(target);
  return 0;
}

int CGameScene::EndFreePlay() { return LeaveTo(SCENE_MAIN_MENU); }

// ---- random numbers and pacing

void CGameScene::ArmSeed() const {
  std::lock_guard<std::mutex> g(g_seedMutex);
  g_seedArmed.insert(id);
}

void CGameScene::SeedIfArmed() const {
  {
    std::lock_guard<std::mutex> g(g_seedMutex);
    // Erasing is both the test and the disarming, so one ArmSeed leads to one seeding and later
    // messages return here. The inner block frees the mutex before the generator is seeded.
    if (g_seedArmed.erase(id) == 0) return;
  }
  plat::SeedRandom(static_cast<uint32_t>(plat::WallSeconds()));
}

int32_t CGameScene::Random(int32_t n) { return SceneDraws().Modulo(n); }

// Without a display the rate is passed as 0, which StepPeriodForRate treats as 60 Hz, giving 15
// ms.
int32_t CGameScene::StepPeriodMs() const {
  CQelDraw* d = Display();
  return StepPeriodForRate(d ? static_cast<int32_t>(d->GetRefreshRate()) : 0);
}

// ---- pointer

void CGameScene::PutPointerAt(int32_t worldX, int32_t worldY) const {
  CQelInput* in = Input();
  if (!in) return;
  CClipper* clip = Frame() ? Frame()->clipper : nullptr;
  // The mouse is set in screen coordinates, so the scroll is taken off: world x 900 with a scroll
  // of 300 puts the pointer at 600. Without a clipper the two systems are taken as equal.
  in->SetMousePosition(worldX - (clip ? clip->scrollX : 0), worldY - (clip ? clip->scrollY : 0));
}
