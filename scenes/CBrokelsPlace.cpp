/*
 * Shows a home that fills up as won items are used on it, and plays the ending once everything is
 * done. Enter rebuilds the picture from the state variables; OnEvent hands item uses to UsePrize,
 * which shows and records the prize and then calls CheckCompletion. The ending runs in steps:
 * endingPending waits for the main dialog, PlayEnding starts a timed walk, OnEvent moves the
 * walker, and EndOfWalk leaves for the outro.
 */
#include "scenes/CBrokelsPlace.h"

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "adventure/IDialogControl.h"
#include "engine/CAnimation.h"
#include "engine/CFXMask.h"
#include "scenes/rules/HomeRules.h"

using namespace home_rules;

namespace {

constexpr StateVarId kStoryStage = 0xD0000005;
constexpr ItemId kStartItem = 0xA2201;
constexpr DataId kStartItemPicture = 0x42201;
constexpr MusicId kPlaceMusic = 0xC000F;
constexpr MusicId kGardenMusic = 0xC0003;
constexpr DataId kGardenMusicData = 0x2000003;
constexpr MusicId kMenuMusic = 0xC0002;
constexpr int32_t kGardenLoopEndMs = 15772;

constexpr ObjectId kMask = 0x60003;
constexpr DataId kMaskData = 0x8000003;
constexpr ObjectId kGardenAnim = 0x20201;
constexpr ObjectId kMachineAnim = 0x20203;
constexpr ObjectId kWalker = 0x20202;
constexpr ObjectId kPrizeSound = 0xD0201;
constexpr ObjectId kWalkTimer = 0xF0001;
constexpr uint32_t kWalkerMaskBits = 0x2000000;

constexpr int32_t kWalkerStartX = 429, kWalkerEndX = 800, kWalkerY = 221, kWalkerStep = 1;
// Stage 0 plays the welcome line, which leads to the machine. The demonstration there stores 1, so
// the next visit plays the back-home line, which leads to the map.
constexpr int32_t kStageNew = 0, kStageBackFromMachine = 1;
constexpr int32_t kWelcomeLine = 575, kBackHomeLine = 580, kEndingLine = 582;
constexpr int32_t kHintGarden1 = 1, kHintGarden2 = 2, kHintHouse = 7;

struct Region {
  ObjectId id;
  int32_t x, y, w, h;
  uint16_t order;
};
// OnFrame reads the machine's rectangle as kRegions[3], so the order of the rows matters.
constexpr Region kRegions[4] = {
    {kGarden, 6, 263, 103, 118, 2000},
    {kBench, 138, 334, 131, 124, 2000},
    {kHouse, 567, 200, 217, 174, 2000},
    {kMachine, 361, 0, 121, 340, 4000},
};

struct HomeState {
  int32_t walkRunning = 0;
  int32_t endingPending = 0;
  int32_t walkerX = 0;
  int32_t walkPeriod = 0;
};
HomeState g_home;

}  // namespace

void CBrokelsPlace::ResetState() { g_home = HomeState{}; }

int CBrokelsPlace::OnRegister() {
  for (StateVarId v : {kBoardRaceDone, kCrystalBallDone, kDartsDone, kDuckRaceDone, kAllPrizes}) DeclareVar(v, 0);
  if (Engine()) Engine()->RegisterMusic(kGardenMusic, kGardenMusicData);
  if (State()) State()->DeclareItem(kStartItem, kStartItemPicture);
  return 1;
}

int CBrokelsPlace::Start() {
  CGameEngine* e = Engine();
  if (e) e->LoadSceneArchive("K02", GetDisc());
  AddObject(kMaskData, kMask);
  auto* mask = Find<CFXMask>(kMask);
  if (e && mask) e->SetFXMask(mask);
  g_home.walkPeriod = StepPeriodMs();

  AddObject(0x80201, kGardenAnim);
  AddObject(0x80203, kMachineAnim);
  AddObject(0x80202, kWalker);
  // Data ids follow the sprite ids at a fixed distance: sprite 0x10205 gets data 0x40205.
  for (const Decoration& d : Decorations()) AddObject(0x40201 + (d.sprite - 0x10201), d.sprite);
  AddObject(0x800201, kPrizeSound);
  for (const Region& r : kRegions) AddObject(0, r.id);
  if (auto* walker = Find<CSprite>(kWalker)) {
    walker->SetMaskEnabled(1);
    walker->SetMaskBits(kWalkerMaskBits);
  }
  if (mask) mask->SetZoneRows(1, 0, 599);

  Place(kGardenAnim, 14, 225);
  Place(kMachineAnim, 384, 263);
  Place(kWalker, 384, kWalkerY);
  for (const Decoration& d : Decorations()) {
    Place(d.sprite, d.x, d.y);
    SetDrawOrder(d.sprite, 1000);
    Show(d.sprite, 0);
  }
  SetDrawOrder(kGardenAnim, 1000);
  SetDrawOrder(kMachineAnim, 1000);
  SetDrawOrder(kWalker, 3000);
  Show(kWalker, 0);
  Show(kGardenAnim, 0);

  AddTimer(kWalkTimer);
  for (const Region& r : kRegions) {
    PlaceRegion(r.id, r.x, r.y, r.w, r.h);
    SetDrawOrder(r.id, r.order);
    MakeHot(r.id);
  }
  if (auto* a = Find<CAnimation>(kGardenAnim)) a->SetFrameRate(8);
  if (auto* a = Find<CAnimation>(kWalker)) {
    a->SetFrameRate(8);
    a->SetPlayCount(0);
  }
  SetLoopCount(kPrizeSound, 1);
  return CScene::Start();
}

int CBrokelsPlace::Enter() {
  if (Var(kDuckRaceDone) == 1) {
    Show(kGardenAnim, 1);
    StartAnimation(kGardenAnim);
    Show(0x10205, 1);
    PlayMusicLoopBlock(kGardenMusic, 0, kGardenLoopEndMs, 1, 0);
  } else {
    PlayMusic(kPlaceMusic, 1);
  }
  if (Var(kHammerFitted) == 1)
    if (auto* a = Find<CAnimation>(kMachineAnim)) a->SetFrame(static_cast<uint32_t>(a->GetLastFrame()));
  for (ObjectId sprite : ShownDecorations([this](StateVarId v) { return Var(v); })) Show(sprite, 1);
  SetInput(1, 1);
  ShowCursor(1, 1);
  ShowHud(1, 0, 1);
  FaceHero(45);
  PlaceHero(521, 407);
  ShowHero(1, 1);
  // Covers the case where the last condition was met away from this scene. The ending is only
  // noted here; OnEvent plays it when the main dialog is idle.
  g_home.endingPending = EndingDue(Var(kAllPrizes), Var(kMachineDone)) ? 1 : 0;
  g_home.walkerX = kWalkerStartX;
  const int32_t stage = Var(kStoryStage);
  if (stage == kStageNew || stage == kStageBackFromMachine) {
    FadeIn();
    if (Engine()) Engine()->PlayDialogLine(stage == kStageNew ? kWelcomeLine : kBackHomeLine);
  }
  return CScene::Enter();
}

int CBrokelsPlace::OnEvent(const SceneMessage& m) {
  IDialogControl* main = MainDialog();
  if (g_home.endingPending) {
    if (!main || !main->IsBusy()) PlayEnding();
  } else if (g_home.walkRunning && TimerExpired(kWalkTimer)) {
    // The walk goes from 429 to 800 in steps of 1, so 371 timer ticks move the walker and the next
    // one ends the walk.
    if (g_home.walkerX >= kWalkerEndX) return EndOfWalk();
    g_home.walkerX += kWalkerStep;
    Place(kWalker, g_home.walkerX, kWalkerY);
    StartTimer(kWalkTimer, static_cast<uint32_t>(g_home.walkPeriod));
  }
  if (IsActionChosen(m.code) && static_cast<ObjectId>(m.objectId) == kMachine) return LeaveTo(SCENE_BROKELS_MACHINE);
  return UsePrize(m);
}

// A null row means the message uses no prize, and nothing changes. A machine part leaves early
// with its number in kPartBrought, its item neither taken nor marked done. For the other kinds the
// done variable has to be set before CheckCompletion, which reads it back.
int CBrokelsPlace::UsePrize(const SceneMessage& m) {
  const PrizeRow* row = FindPrize(m.code, static_cast<uint32_t>(m.objectId), static_cast<uint32_t>(m.objectId2));
  if (!row) return 1;
  CGameEngine* e = Engine();
  if (row->kind == Prize::kMachinePart) {
    // The machine fits it; the item stays until then.
    ShowStrip(0);
    SetVar(kPartBrought, row->part);
    return LeaveTo(SCENE_BROKELS_MACHINE);
  }
  if (row->kind == Prize::kHouse) PlaySound(kPrizeSound);
  if (row->kind == Prize::kGarden) {
    Show(kGardenAnim, 1);
    StartAnimation(kGardenAnim);
  }
  for (ObjectId sprite : row->shows)
    if (sprite) Show(sprite, 1);
  if (e) e->TakeItem(row->item, 0);
  SetVar(row->done, 1);
  if (row->kind == Prize::kGarden) {
    if (CDialogEngine* d = DialogEngine()) {
      d->SetNodeEnabled(kHintGarden1, 0);
      d->SetNodeEnabled(kHintGarden2, 0);
    }
    PlayMusicLoopBlock(kGardenMusic, 0, kGardenLoopEndMs, 1, 1);
  }
  CheckCompletion();
  return 1;
}

// Prizes and machine can be finished in either order. If the machine is done, the last prize
// starts the ending from here; if not, kAllPrizes is kept, and Enter can find both conditions met
// on a later visit.
void CBrokelsPlace::CheckCompletion() {
  const Completion c = home_rules::CheckCompletion(
      HomeProgress{Var(kBoardRaceDone), Var(kCrystalBallDone), Var(kDartsDone), Var(kDuckRaceDone)});
  if (c.allPrizes) {
    SetVar(kAllPrizes, 1);
    if (Var(kMachineDone) == 1) g_home.endingPending = 1;
  }
  if (c.houseDone)
    if (CDialogEngine* d = DialogEngine()) d->SetNodeEnabled(kHintHouse, 0);
}

// Clearing the flag first lets the ending start once. Input stays off from here until EndOfWalk.
// The timer needs its first start here, since OnEvent restarts it only after a step.
void CBrokelsPlace::PlayEnding() {
  g_home.endingPending = 0;
  SetInput(0, 1);
  ShowCursor(0, 1);
  // Also brings back a screen the machine left faded out.
  FadeIn();
  SayLineAndWait(kEndingLine);
  SleepDetached(1000);
  TurnHeroAndWait(270);
  g_home.walkRunning = 1;
  Show(kWalker, 1);
  ShowHero(0, 1);
  StartAnimation(kWalker);
  StartTimer(kWalkTimer, static_cast<uint32_t>(g_home.walkPeriod));
}

int CBrokelsPlace::EndOfWalk() {
  g_home.walkRunning = 0;
  SleepDetached(1000);
  PlayMusic(kMenuMusic, 1);
  SleepDetached(1200);
  FadeOutAndWait();
  SleepDetached(1000);
  SetInput(1, 1);
  ShowCursor(1, 1);
  return LeaveTo(SCENE_OUTRO);
}

// Only these two pairs of line and choice lead on; another choice changes nothing here.
int CBrokelsPlace::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  if (node == kWelcomeLine && choice == 1) {
    TurnHeroAndWait(135);
    SleepDetached(400);
    FadeOutAndWait();
    return LeaveTo(SCENE_BROKELS_MACHINE);
  }
  if (node == kBackHomeLine && choice == 2) {
    FadeOutAndWait();
    return LeaveTo(SCENE_MAP);
  }
  return 1;
}

// Sets cursor 3 while the pointer is over the machine, roughly x 361 to 482 and y 0 to 340, as the
// far corner is position plus size. Inventory messages leave the cursor alone.
int CBrokelsPlace::OnFrame(const SceneMessage& m) {
  const Region& machine = kRegions[3];
  if (!IsInventoryCode(m.code) &&
      InRect(m.worldX, m.worldY, machine.x, machine.y, machine.x + machine.w, machine.y + machine.h))
    SetActiveCursor(3);
  return 1;
}
