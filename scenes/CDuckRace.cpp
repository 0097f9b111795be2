/*
 * Runs a race along a scrolling course, as a story ride through stages to a finish or as free play
 * against a clock. The rules work on one file-wide Race record and reach the scene's objects
 * through SceneView, while this class owns the timers, sounds, dialogue and saved variables. Start
 * builds the objects, Enter lays out the course, and OnEvent hands messages to RunStep while the
 * race is running. Free play starts in Enter; a story ride waits for the racer to be chosen.
 * RunStep polls the timers and leads to Finish, Crash or the end of free play.
 */
#include "scenes/CDuckRace.h"

#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CRegion.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/rules/DuckRaceRules.h"

namespace {

using namespace duckrace;

constexpr StateVarId kVarIntroDue = 0x10401;
constexpr StateVarId kVarStage = 0x10402;
constexpr StateVarId kVarFinished = 0x10403;
constexpr ItemId kPrize = 0xA2401;
constexpr DataId kPrizePicture = 0x42405;
constexpr MusicId kStoryMusic = 0xC0002;
constexpr MusicId kRaceMusic = 0xC0005;
constexpr DataId kRaceMusicData = 0x2000005;

constexpr ObjectId kLoopSound = 0xD0401;
constexpr ObjectId kCrashSound = 0xD0402;
constexpr ObjectId kStepTimer = 0xF0001;
constexpr ObjectId kObstacleTimer = 0xF0002;
constexpr ObjectId kSceneryTimer = 0xF0003;
constexpr ObjectId kStageTimer = 0xF0004;
constexpr ObjectId kClockTimer = 0xF0005;

// The owner's animations with their data: the last two are crossed.
struct OwnerMember {
  ObjectId id;
  DataId data;
};
constexpr OwnerMember kOwnerMembers[] = {{0x20402, 0x80402}, {0x20403, 0x80403}, {0x20404, 0x80405}, {0x20405, 0x80404}};

constexpr int32_t kLineIntro = 25, kLineFinish = 37, kLineTenMinutes = 39, kLineStoryCrash = 40;
constexpr int32_t kFacingRest = 225, kFacingListening = 315;

struct DuckRaceState {
  Race race;
};
// Lives outside the class, so the race outlasts a scene object and would be shared by two of them.
// ResetState is the way back to the defaults.
DuckRaceState g;

// Shared by both dialogue callbacks, so a node that turns the hero to 315 in OnDialogEvent also
// turns him back to 225 in OnDialogLine. Node 37, the finish line, is not in the set.
bool TurnsTheHero(int32_t node) {
  return node == 30 || node == 35 || node == 36 || (node >= 38 && node <= 45) || node == 56;
}

// The race's objects as the rules see them.
class SceneView : public CourseView {
 public:
  // Keeps a reference to the scene, so a view must not outlive it. The methods below make theirs
  // on the stack for one call.
  explicit SceneView(CGameScene& scene) : s_(scene) {}

  // The hero and the racer's region are not placed like other objects: one has its own call, the
  // other needs its size again with each move.
  void Place(ObjectId id, int32_t x, int32_t y) override {
    if (id == kHero)
      s_.PlaceHero(x, y);
    else if (id == kRacerRegion)
      s_.PlaceRegion(id, x, y, kRegionWidth, kRegionHeight);
    else
      s_.Place(id, x, y);
  }
  void Show(ObjectId id, bool visible, bool force) override {
    if (id == kHero)
      s_.ShowHero(visible, force);
    else
      s_.Show(id, visible, force);
  }
  bool Shown(ObjectId id) const override {
    if (id != kHero) return s_.IsShown(id) != 0;
    CCharacterAnim* hero = s_.Engine() ? s_.Engine()->hero : nullptr;
    // A missing engine or hero counts as hidden, so the rules need no null check.
    return hero && hero->visible;
  }
  uint16_t Order(ObjectId id) const override {
    CObject* o = s_.FindObject(id);
    return o ? o->order : 0;
  }
  void SetOrder(ObjectId id, uint16_t order) override { s_.SetDrawOrder(id, order); }
  int32_t FrameWidth(ObjectId id) const override {
    auto* sprite = s_.Find<CSprite>(id);
    if (!sprite) return 0;
    const RECT r = sprite->CurrentFrameRect();
    return r.right - r.left;
  }
  // Tests the sprite against the racer's region, not the racer's picture, so the region has to be
  // moved along with the racer. If either object is missing there is no touch.
  bool TouchesRacer(ObjectId id) const override {
    auto* sprite = s_.Find<CSprite>(id);
    auto* region = s_.Find<CRegion>(kRacerRegion);
    return sprite && region && sprite->OverlapsRegion(region, 1);
  }
  void PointerTo(int32_t worldX, int32_t worldY) override { s_.PutPointerAt(worldX, worldY); }
  void Camera(int32_t x) override { s_.SetScroll(x, 0); }

 private:
  CGameScene& s_;
};

}  // namespace

void CDuckRace::ResetState() { g = DuckRaceState{}; }

const Race& CDuckRace::CurrentRace() { return g.race; }

int CDuckRace::OnRegister() {
  DeclareVar(kVarIntroDue, 0);
  DeclareVar(kVarStage, 0);
  DeclareVar(kVarFinished, 0);
  if (Engine()) Engine()->RegisterMusic(kRaceMusic, kRaceMusicData);
  if (State()) State()->DeclareItem(kPrize, kPrizePicture);
  return CScene::OnRegister();
}

int CDuckRace::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K04", GetDisc());
  // Set before the step timer is started from it at the end of Start.
  g.race.stepPeriod = StepPeriodMs();
  // The race writes the scroll itself.
  SetCameraFollow(0);

  for (ObjectId id : {kRacer, kRacerLayer}) {
    AddObject(id == kRacer ? 0x80401 : 0x8040D, id);
    SetDrawOrder(id, id == kRacer ? 1300 : 300);
    if (auto* a = Find<CAnimation>(id)) {
      a->SetPingPong(1);
      a->SetPlayState(ANIM_PLAYING);
    }
  }
  AddObject(0x40419, kMark);

  auto* owner = dynamic_cast<CContainer*>(AddObject(0, kOwner));
  for (const OwnerMember& m : kOwnerMembers) {
    CObject* o = AddObject(m.data, m.id);
    if (owner && o) owner->AddChild(o);
    SetDrawOrder(m.id, 3000);
    Show(m.id, 0);
  }
  if (owner) owner->SetMainMemberId(kOwnerMain);
  if (auto* a = Find<CAnimation>(0x20403)) a->SetLinkedId(0x20402);
  if (auto* a = Find<CAnimation>(0x20404)) a->SetLinkedId(0x20405);

  struct Still {
    ObjectId id;
    DataId data;
    uint16_t order;
  };
  for (const Still& s : {Still{kBar, 0x40417, 7000}, Still{kMarker, 0x40418, 7001}, Still{kSeparator, 0x4041A, 7004},
                         Still{kClockBack, 0x4041B, 6900}}) {
    AddObject(s.data, s.id);
    SetDrawOrder(s.id, s.order);
    Show(s.id, 0);
  }
  // The digits are set to a frame, never played.
  for (int i = 0; i < 4; ++i) {
    AddObject(0x80406, kDigits[i]);
    // The digits take orders 7000 to 7003, just under the separator's 7004. The bar and marker
    // reuse 7000 and 7001, but those are shown by a story ride.
    SetDrawOrder(kDigits[i], static_cast<uint16_t>(7000 + i));
    SetFrame(kDigits[i], 1);
    Show(kDigits[i], 0);
  }

  AddObject(0x800401, kLoopSound);
  SetLoopCount(kLoopSound, 0);
  AddObject(0x800402, kCrashSound);
  AddObject(0, kRacerRegion);

  // Called by the rules for a pool piece; false tells them that its object could not be made.
  // Scenery gets its draw order here, whereas obstacles get none and are set playing while still
  // hidden.
  SetUpPools(g.race, [this](const Piece& p) {
    if (!AddObject(p.data, p.id)) return false;
    Show(p.id, 0);
    if (!p.obstacle) {
      SetDrawOrder(p.id, p.order);
    } else if (auto* a = Find<CAnimation>(p.id)) {
      a->SetPlayCount(0);
      a->SetPlayState(ANIM_PLAYING);
    }
    return true;
  });

  // Relies on the five timer ids being consecutive, 0xF0001 to 0xF0005. The step timer alone
  // starts here; the others wait for a ride or free play.
  for (ObjectId t = kStepTimer; t <= kClockTimer; ++t) AddTimer(t);
  StartTimer(kStepTimer, static_cast<uint32_t>(g.race.stepPeriod));
  return CScene::Start();
}

int CDuckRace::Enter() {
  Race& r = g.race;
  SceneView view(*this);
  const bool story = StoryMode() != 0;
  PlayMusic(story ? kStoryMusic : kRaceMusic, 1);
  SetLoopCount(kLoopSound, 0);
  PlaySound(kLoopSound);

  EnterCourse(r, Difficulty(), Var(kVarStage), view);
  HideOverlays(view);

  if (story) {
    ShowHud(1, 0, 1);
    ShowStrip(1);
    // Copied from the saved variable before MarkerAt is asked, so the marker can match the
    // progress kept from earlier.
    r.stage = Var(kVarStage);
    const Point m = MarkerAt(r);
    Place(kMarker, m.x, m.y);
    Place(kBar, r.bar.x, r.bar.y);
    MakeHot(kOwner);
    MakeHot(kRacer);
    FaceHero(kFacingRest);
    PlaceHero(r.hero.x, r.hero.y);
    ShowHero(1, 1);
    Show(kOwner, 0);
    Show(kOwnerMain, 1);
    if (Var(kVarIntroDue) == 1) {
      // Cleared before the line is played, so a later entry does not repeat the intro.
      SetVar(kVarIntroDue, 0);
      if (Engine()) Engine()->PlayDialogLine(kLineIntro);
    }
  } else {
    ShowHud(0, 0, 0);
    ShowStrip(0);
    for (ObjectId id : kDigits) Show(id, 1);
    Show(kSeparator, 1);
    Show(kClockBack, 1);
    ShowCursor(0, 1);
    // Must come before the timers, whose periods are read from r.now. Free play has no stage
    // timer; the clock takes its place.
    StartFreePlay(r);
    StartTimer(kObstacleTimer, static_cast<uint32_t>(r.now.obstaclePeriod));
    StartTimer(kSceneryTimer, static_cast<uint32_t>(r.now.sceneryPeriod));
    StartTimer(kClockTimer, kClockMs);
  }
  // Only arms the seed; the seeding itself is left to SeedIfArmed at the next event, ahead of any
  // draw in RunStep.
  ArmSeed();
  return CScene::Enter();
}

int CDuckRace::OnEvent(const SceneMessage& m) {
  SeedIfArmed();
  // While the race runs, messages go no further than this, so choosing the racer cannot start a
  // second ride.
  if (g.race.running) return RunStep(m);
  if (!g.race.finished && Var(kVarFinished) == 0 && IsActionChosen(m.code) &&
      static_cast<ObjectId>(m.objectId) == kRacer)
    StartStoryRun();
  return 1;
}

// Polls each timer in turn and restarts it after its work, so a period changed by that work counts
// from the next round. Movement comes first and the collision test last, so a crash is judged on
// the positions just reached.
int CDuckRace::RunStep(const SceneMessage& m) {
  Race& r = g.race;
  SceneView view(*this);
  const bool story = StoryMode() != 0;
  CheatWords();

  if (TimerExpired(kStepTimer)) {
    CourseStep(r, m.worldX, m.worldY, story, view);
    RestartTimer(kStepTimer, static_cast<uint32_t>(r.stepPeriod));
    if (story && r.approach && FinishReached(r)) {
      Finish();
      return 1;
    }
  }
  if (TimerExpired(kObstacleTimer)) {
    SpawnObstacle(r, SceneDraws(), view);
    RestartTimer(kObstacleTimer, static_cast<uint32_t>(r.now.obstaclePeriod));
  }
  if (TimerExpired(kSceneryTimer)) {
    SpawnScenery(r, SceneDraws(), view);
    RestartTimer(kSceneryTimer, static_cast<uint32_t>(r.now.sceneryPeriod));
  }
  if (story && TimerExpired(kStageTimer)) {
    const StageChange c = AdvanceStage(r, view);
    // Saved at each advance, so Enter can pick up the stage. Once the approach begins, the stage
    // timer is not restarted and collisions no longer count; the ride then ends in FinishReached.
    // A restartMs of 0 also leaves the timer alone.
    SetVar(kVarStage, r.stage);
    if (c.approach) return 1;
    if (c.restartMs) RestartTimer(kStageTimer, c.restartMs);
  }
  if (!story && TimerExpired(kClockTimer)) {
    if (Clock() == 0) return 0;
  }
  if (!r.approach && Collision(r, view)) return Crash();
  return 1;
}

void CDuckRace::CheatWords() {
  CGameEngine* e = Engine();
  if (!e) return;
  // The qualifier is needed: plain CheatWords would name this method, not the list of words. The
  // first word that matches ends the search, so one call applies at most one cheat.
  for (const std::string& word : duckrace::CheatWords()) {
    if (!e->TestCheatWord(word)) continue;
    const CheatEffect c = ApplyCheat(g.race, word, StoryMode() != 0, Difficulty());
    if (c.restartStageMs) RestartTimer(kStageTimer, c.restartStageMs);
    return;
  }
}

int CDuckRace::Clock() {
  Race& r = g.race;
  RestartTimer(kClockTimer, kClockMs);
  const bool over = ClockTick(r, Difficulty());
  const std::array<uint32_t, 4> frames = DigitFrames(r.seconds);
  // The digits are updated before the test for the end, so the final time is on show while the
  // closing line is spoken.
  for (int i = 0; i < 4; ++i) SetFrame(kDigits[i], frames[static_cast<size_t>(i)]);
  if (!over) return 1;
  SayLineAndWait(kLineTenMinutes);
  return EndFreePlay();
}

void CDuckRace::StartStoryRun() {
  // Done before the wait for the dialogue, so neither object stays hot while the ride is being
  // prepared.
  RemoveHot(kRacer);
  RemoveHot(kOwner);
  PlayMusic(kRaceMusic, 1);
  WaitDialogIdle();
  ShowCursor(0, 1);
  // Runs once the dialogue is idle, and before the timers below read their periods from the race.
  duckrace::StartStoryRun(g.race);
  Show(kBar, 1);
  Show(kMarker, 1);
  ShowHud(0, 0, 0);
  ShowStrip(0);
  StartTimer(kObstacleTimer, static_cast<uint32_t>(g.race.now.obstaclePeriod));
  StartTimer(kSceneryTimer, static_cast<uint32_t>(g.race.now.sceneryPeriod));
  StartTimer(kStageTimer, g.race.stageMs);
  if (CDialogEngine* d = DialogEngine()) {
    d->SetNodeEnabled(35, 0);
    d->SetNodeEnabled(36, 0);
  }
}

int CDuckRace::Crash() {
  Race& r = g.race;
  SceneView view(*this);
  PlaySound(kCrashSound);
  WaitSoundDone(kCrashSound);
  if (!StoryMode()) {
    // Cleared before the line is spoken, so a message that arrives meanwhile does not run another
    // step.
    r.running = false;
    SayLineAndWait(CrashLine(r.seconds));
    return EndFreePlay();
  }
  PlayMusic(kStoryMusic, 1);
  for (ObjectId t : {kObstacleTimer, kSceneryTimer, kStageTimer}) StopTimer(t);
  // The course is cleared and the racer and hero put back between this fade and FadeIn, so the
  // player does not see the jump. The step timer is left running, since Start is the only place
  // that starts it.
  FadeOutAndWait();
  ClearAfterCrash(r, view);
  ShowHud(1, 0, 1);
  ShowStrip(1);
  FallBack(r, view);
  ShowCursor(1, 1);
  PlaceAtRest(r, view);
  MakeHot(kRacer);
  MakeHot(kOwner);
  FadeIn();
  if (Engine()) Engine()->PlayDialogLine(kLineStoryCrash);
  return 1;
}

void CDuckRace::Finish() {
  duckrace::Finish(g.race);
  // OnEvent checks this variable, so the racer can be made hot again below without starting
  // another ride.
  SetVar(kVarFinished, 1);
  MakeHot(kRacer);
  MakeHot(kOwner);
  Show(kBar, 0);
  Show(kMarker, 0);
  ShowHud(1, 0, 1);
  ShowStrip(1);
  ShowCursor(1, 1);
  if (Engine()) Engine()->PlayDialogLine(kLineFinish);
  if (CDialogEngine* d = DialogEngine()) {
    d->SetNodeEnabled(35, 0);
    d->SetNodeEnabled(31, 0);
    d->SetNodeEnabled(36, 1);
  }
}

int CDuckRace::OnDialogLine(uint8_t, int32_t node, int32_t) {
  if (node == kLineFinish) {
    // The prize is handed over when the finish line reports back here, not in Finish, which only
    // plays that line.
    if (Engine()) Engine()->GiveItem(kPrize);
  } else if (TurnsTheHero(node)) {
    TurnHeroAndWait(kFacingRest);
  }
  return 1;
}

int CDuckRace::OnDialogEvent(uint8_t, int32_t node, int32_t) {
  if (TurnsTheHero(node)) TurnHeroAndWait(kFacingListening);
  return 1;
}
