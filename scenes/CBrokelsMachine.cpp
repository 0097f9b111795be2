/*
 * Runs a strength tester: holding the button builds up a charge, and letting go sends a weight up
 * past a row of marks. Enter restores the fitted parts and notes a part brought along, which
 * OnEvent then fits. The cycle runs on flags in g: a press requests the gauge, GaugeStep fills it
 * by timer, Launch works out the loss of power, and FlightStep moves the weight until the angle
 * passes 180. At the story's start DemoStep sets the same flags in place of the player.
 */
#include "scenes/CBrokelsMachine.h"

#include <array>

#include "adventure/CGameEngine.h"
#include "adventure/IDialogControl.h"
#include "engine/CAnimation.h"
#include "scenes/rules/MachineRules.h"

using namespace machine_rules;

namespace {

constexpr StateVarId kStoryStage = 0xD0000005;
// OnRegister declares the run from here to kPartBrought in one loop, so these six ids have to stay
// consecutive, with this one first and kPartBrought last.
constexpr StateVarId kWeightFitted = 0x10301;   // part 2
constexpr StateVarId kHammerFitted = 0x10302;   // part 1
constexpr StateVarId kStartLauncher = 0x10303;  // part 3, this visit
constexpr StateVarId kBrickLauncher = 0x10304;  // part 4, this visit
constexpr StateVarId kMachineDone = 0x10305;
constexpr StateVarId kPartBrought = 0x10306;
constexpr StateVarId kGardenDone = 0x10204;
constexpr StateVarId kAllPrizes = 0x10205;

constexpr MusicId kPlaceMusic = 0xC000F;
constexpr MusicId kMachineMusic = 0xC0004;
constexpr DataId kMachineMusicData = 0x2000004;
constexpr int32_t kLoopEndMs = 15772;

constexpr ItemId kPartItems[4] = {0xA2C01, 0xA2601, 0xA2201, 0xA2A01};  // parts 1-4

// Both tables go from the lowest mark to the highest: the animations stand at y 715, 418, 232 and
// 35. FireMark uses one index for both and takes the last entry for the top.
constexpr ObjectId kMarkAnims[kMarks] = {0x20301, 0x2030A, 0x20307, 0x20302};
constexpr ObjectId kMarkSounds[kMarks] = {0xD0301, 0xD0307, 0xD0306, 0xD0302};
constexpr ObjectId kStartLauncherAnim = 0x20303, kStartGauge = 0x20304;
constexpr ObjectId kBrickLauncherAnim = 0x20305, kBrickGauge = 0x20306;
constexpr ObjectId kBareHammer = 0x20308, kHammer = 0x20309;
constexpr ObjectId kBareWeight = 0x10301, kWeight = 0x10302;
constexpr ObjectId kFirstSegment = 0x10303;
constexpr ObjectId kGaugeStart = 0x10333, kGaugeTargetMark = 0x10334;
constexpr ObjectId kLaunchSound = 0xD0304, kGaugeSound = 0xD0305;
constexpr ObjectId kMachineRegion = 0xE0301;
constexpr ObjectId kFlightTimer = 0xF0001, kGaugeTimer = 0xF0002;

constexpr int32_t kDemoLine = 576, kDemoEndLine = 579, kTopLine = 23;
constexpr int32_t kPart1Text = 17, kPart2Text = 18;
constexpr int32_t kLauncherFrame = 9, kHammerFrame = 2;

struct Animation {
  ObjectId id;
  DataId data;
  int32_t x, y;
  uint16_t order;
  uint8_t fps;
  bool hidden;
};
constexpr Animation kAnimations[] = {
    {0x20301, 0x80301, 202, 715, 3000, 15, false}, {0x20302, 0x80302, 196, 35, 3000, 15, false},
    {0x20303, 0x80303, 234, 853, 4000, 20, true},  {0x20304, 0x80304, 234, 853, 4000, 0, true},
    {0x20305, 0x80305, 226, 774, 4000, 20, true},  {0x20306, 0x80306, 226, 774, 4000, 0, true},
    {0x20307, 0x80307, 307, 232, 3000, 15, false}, {0x20308, 0x80308, 209, 1017, 2000, 20, false},
    {0x20309, 0x80309, 209, 988, 2000, 20, false}, {0x2030A, 0x8030A, 84, 418, 3000, 15, false},
};
constexpr std::pair<ObjectId, DataId> kSounds[] = {{0xD0301, 0x800301}, {0xD0302, 0x800302}, {0xD0304, 0x800304},
                                                   {0xD0305, 0x800305}, {0xD0306, 0x800306}, {0xD0307, 0x800307}};

struct DemoFlags {
  bool running = false, firstStepPending = false, autoFill = false, launchDue = false, flightWatched = false,
       flightEnded = false;
};

// weight, hammer, gauge and launcher hold the ids in use at the moment, so Launch and FlightStep
// need not ask which parts are fitted. fill counts the lit segments and is also the charge.
// flightOffset is the weight's height above its rest position.
struct MachineState {
  ObjectId weight = kBareWeight;
  ObjectId hammer = kBareHammer;
  ObjectId gauge = kStartGauge;
  ObjectId launcher = kStartLauncherAnim;
  std::array<bool, 4> partPending{};
  DemoFlags demo;
  std::array<bool, kMarks> markReached{};
  int32_t leavePending = 0;
  int32_t gaugeStartRequested = 0, gaugeRunning = 0, flightRunning = 0;
  int32_t powerParts = 0;
  int32_t flightOffset = 0;
  int32_t powerLoss = 0;
  int32_t gaugeTarget = 0;
  int32_t weightX = kWeightX, weightY = kWeightY;
  int32_t angle = 0;
  int32_t fill = 0;
  int32_t gaugeFrame = 0;
};
MachineState g;

ObjectId Segment(int32_t i) { return kFirstSegment + static_cast<ObjectId>(i); }

}  // namespace

void CBrokelsMachine::ResetState() { g = MachineState{}; }

int CBrokelsMachine::OnRegister() {
  for (StateVarId v = kWeightFitted; v <= kPartBrought; ++v) DeclareVar(v, 0);
  if (Engine()) Engine()->RegisterMusic(kMachineMusic, kMachineMusicData);
  return 1;
}

int CBrokelsMachine::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K03", GetDisc());
  for (const Animation& a : kAnimations) AddObject(a.data, a.id);
  AddObject(0x40301, kBareWeight);
  AddObject(0x40302, kWeight);
  for (int32_t i = 0; i < kGaugeSegments; ++i) AddObject(0x40303 + static_cast<DataId>(i), Segment(i));
  AddObject(0x40333, kGaugeStart);
  AddObject(0x40334, kGaugeTargetMark);
  for (const auto& [id, data] : kSounds) AddObject(data, id);
  AddObject(0, kMachineRegion);

  for (const Animation& a : kAnimations) {
    Place(a.id, a.x, a.y);
    SetDrawOrder(a.id, a.order);
    if (a.hidden) Show(a.id, 0);
    // Marks, launchers and hammers play once; a gauge only shows frames.
    if (auto* anim = Find<CAnimation>(a.id); anim && a.fps) {
      anim->SetFrameRate(a.fps);
      anim->SetPlayCount(1);
    }
  }
  for (ObjectId w : {kBareWeight, kWeight}) {
    Place(w, kWeightX, kWeightY);
    SetDrawOrder(w, 1000);
  }
  for (int32_t i = 0; i < kGaugeSegments; ++i) {
    SetDrawOrder(Segment(i), 4000);
    Show(Segment(i), 0);
  }
  for (ObjectId end : {kGaugeStart, kGaugeTargetMark}) {
    SetDrawOrder(end, 4500);
    Show(end, 0);
  }
  PlaceGauge(3);
  AddTimer(kFlightTimer);
  AddTimer(kGaugeTimer);
  PlaceRegion(kMachineRegion, 152, 600, 211, 529);
  SetDrawOrder(kMachineRegion, 5000);
  MakeHot(kMachineRegion);
  for (const auto& [id, data] : kSounds) SetLoopCount(id, 1);
  return CScene::Start();
}

int CBrokelsMachine::Enter() {
  if (Var(kGardenDone) == 1)
    PlayMusicLoopBlock(kMachineMusic, 0, kLoopEndMs, 1, 0);
  else
    PlayMusic(kPlaceMusic, 1);
  g.gaugeTarget = GaugeTarget(Difficulty());
  const bool hammer = Var(kHammerFitted) == 1, weight = Var(kWeightFitted) == 1;
  Show(kHammer, hammer ? 1 : 0);
  Show(kBareHammer, hammer ? 0 : 1);
  g.hammer = hammer ? kHammer : kBareHammer;
  Show(kWeight, weight ? 1 : 0);
  Show(kBareWeight, weight ? 0 : 1);
  g.weight = weight ? kWeight : kBareWeight;
  // A launcher is fitted for one visit only. Both flags have to be cleared before RecomputePower,
  // which counts the brick launcher towards the power.
  SetVar(kStartLauncher, 0);
  SetVar(kBrickLauncher, 0);
  RecomputePower();
  g.leavePending = g.gaugeStartRequested = g.gaugeRunning = g.flightRunning = 0;
  ShowHud(0, 1, 1);
  ShowStrip(1);
  PlaceHero(106, 110);
  ShowHero(0, 1);
  SetCameraFollow(0);
  SetScroll(0, 800);

  g.partPending = {};
  g.demo = DemoFlags{};
  // FitParts acts on the flag at the first message outside the demonstration. A value of 3 sets
  // partPending[2], while 0 or anything above 4 sets none. Clearing the variable keeps the next
  // visit from fitting the part again.
  const int32_t brought = Var(kPartBrought);
  if (brought >= 1 && brought <= 4) g.partPending[static_cast<size_t>(brought - 1)] = true;
  if (Engine() && brought == 1) Engine()->PlayDialogText(kPart1Text);
  if (Engine() && brought == 2) Engine()->PlayDialogText(kPart2Text);
  SetVar(kPartBrought, 0);

  if (Var(kStoryStage) == 0) {
    RemoveHot(kMachineRegion);
    SetInput(0, 1);
    ShowCursor(0, 1);
    FadeIn();
    if (Engine()) Engine()->PlayDialogLine(kDemoLine);
    g.demo.running = true;
    g.demo.firstStepPending = true;
  }
  return CScene::Enter();
}

// Power follows what is fitted, so fitting a part again adds nothing.
void CBrokelsMachine::RecomputePower() {
  g.powerParts = PowerParts(Var(kHammerFitted) == 1, Var(kWeightFitted) == 1, Var(kBrickLauncher) == 1);
}

void CBrokelsMachine::PlaceGauge(int part) {
  const Point at = part == 4 ? kBrickPrizeGauge : kStartItemGauge;
  for (int32_t i = 0; i < kGaugeSegments; ++i) {
    const Point p = SegmentAt(at, i);
    Place(Segment(i), p.x, p.y);
  }
  Place(kGaugeStart, at.x, at.y);
  const Point mark = TargetMarkAt(at, g.gaugeTarget);
  Place(kGaugeTargetMark, mark.x, mark.y);
}

void CBrokelsMachine::HideSegments() const {
  for (int32_t i = 0; i < kGaugeSegments; ++i) Show(Segment(i), 0);
}

// The two launcher flags exclude each other: fitting one clears the other, and RecomputePower has
// to come after that. Unlike parts 1 and 2, a launcher is fitted without taking its item.
void CBrokelsMachine::FitLauncher(int part) {
  const bool brick = part == 4;
  g.gauge = brick ? kBrickGauge : kStartGauge;
  g.launcher = brick ? kBrickLauncherAnim : kStartLauncherAnim;
  SetFrame(g.gauge, 1);
  Show(g.gauge, 1);
  PlaceGauge(part);
  Show(kGaugeStart, 1);
  Show(kGaugeTargetMark, 1);
  ShowStrip(0);
  RemoveHot(kMachineRegion);
  SetVar(kStartLauncher, brick ? 0 : 1);
  SetVar(kBrickLauncher, brick ? 1 : 0);
  RecomputePower();
}

// Expects 1 to 4; past the first test only 1 and 2 remain, so the else branch is the hammer. The
// id in g has to change with the picture, or a launch would use the hidden one.
void CBrokelsMachine::FitPart(int part) {
  if (part == 3 || part == 4) {
    FitLauncher(part);
    return;
  }
  if (Engine()) Engine()->TakeItem(kPartItems[part - 1], 0);
  if (part == 2) {
    Show(kBareWeight, 0);
    Show(kWeight, 1);
    SetVar(kWeightFitted, 1);
    g.weight = kWeight;
  } else {
    Show(kBareHammer, 0);
    Show(kHammer, 1);
    SetVar(kHammerFitted, 1);
    g.hammer = kHammer;
  }
  RecomputePower();
}

void CBrokelsMachine::FitParts(const SceneMessage& m) {
  for (int part : {3, 4, 2, 1}) {
    bool& pending = g.partPending[static_cast<size_t>(part - 1)];
    if (pending || IsItemUse(m, kPartItems[part - 1], kMachineRegion)) {
      pending = false;
      FitPart(part);
    }
  }
}

// The player and the demonstration both just set gaugeStartRequested; the shared block starts the
// gauge, and not during a flight. A release launches at once, and the flight timer may be read in
// the same message.
int CBrokelsMachine::OnEvent(const SceneMessage& m) {
  if (g.demo.running) {
    DemoStep();
  } else {
    FitParts(m);
    if (IsPress(m.code) && !g.gaugeRunning && !g.flightRunning &&
        (Var(kStartLauncher) != 0 || Var(kBrickLauncher) != 0))
      g.gaugeStartRequested = 1;
    if (IsRelease(m.code) && g.gaugeRunning) Launch();
  }
  if (g.gaugeStartRequested && !g.flightRunning) {
    PlaySound(kGaugeSound);
    g.gaugeRunning = 1;
    g.gaugeFrame = 1;
    g.fill = 0;
    StartTimer(kGaugeTimer, kTickMs);
    g.gaugeStartRequested = 0;
  }
  if (g.gaugeRunning && TimerExpired(kGaugeTimer)) GaugeStep();
  if (g.flightRunning && TimerExpired(kFlightTimer)) FlightStep();
  // Marks play once, so a finished one goes back to its first frame, ready for the next flight.
  for (ObjectId id : kMarkAnims)
    if (auto* a = Find<CAnimation>(id); a && a->finished) a->SetFrame(static_cast<uint32_t>(a->GetFirstFrame()));
  IDialogControl* main = MainDialog();
  if (g.leavePending && (!main || !main->IsBusy())) {
    g.leavePending = 0;
    FadeOutAndWait();
    return LeaveTo(SCENE_BROKELS_PLACE);
  }
  return 1;
}

// The flags are steps handed over by other methods: Enter sets firstStepPending, GaugeStep sets
// launchDue when the last segment lights, and FlightStep sets flightEnded. Each is cleared as it
// is taken, so its step runs once. The closing line then leads to OnDialogLine.
void CBrokelsMachine::DemoStep() {
  if (g.demo.firstStepPending) {
    WaitDialogIdle();
    g.demo.firstStepPending = false;
    FitLauncher(3);
    g.demo.autoFill = true;
    g.gaugeStartRequested = 1;
    SleepDetached(1000);
  }
  // Taken before the gauge step: the full gauge launches without its reset.
  if (g.demo.launchDue) {
    g.demo.launchDue = false;
    Launch();
    g.demo.flightWatched = true;
  }
  if (g.demo.flightEnded) {
    g.demo.flightEnded = false;
    ShowStrip(1);
    if (Engine()) Engine()->PlayDialogLine(kDemoEndLine);
  }
}

// Lights one segment per tick. The gauge picture moves on whenever fill is a multiple of
// kGaugeFrameStep; 0 counts too, so the first tick already goes from frame 1 to 2. After the last
// segment the player has one more tick in which to let go.
void CBrokelsMachine::GaugeStep() {
  if (g.fill < kGaugeSegments) {
    Show(Segment(g.fill), 1);
    if (g.fill % kGaugeFrameStep == 0) {
      ++g.gaugeFrame;
      SetFrame(g.gauge, static_cast<uint32_t>(g.gaugeFrame));
    }
    StartTimer(kGaugeTimer, kTickMs);
    if (g.demo.autoFill && g.fill == kGaugeSegments - 1) {
      g.demo.autoFill = false;
      g.demo.launchDue = true;
    }
    ++g.fill;
    return;
  }
  // Held too long: the charge is lost.
  g.gaugeRunning = 0;
  SleepDetached(500);
  if (auto* a = Find<CAnimation>(g.gauge)) a->SetFrame(static_cast<uint32_t>(a->GetFirstFrame()));
  HideSegments();
  g.gaugeStartRequested = 0;
}

void CBrokelsMachine::Launch() {
  g.gaugeRunning = 0;
  g.flightRunning = 1;
  StartTimer(kFlightTimer, kTickMs);
  g.angle = 0;
  g.weightX = kWeightX;
  g.weightY = kWeightY;
  Place(g.weight, g.weightX, g.weightY);
  g.markReached = {};
  StopSound(kGaugeSound);
  Show(g.launcher, 1);
  Show(g.gauge, 0);
  // The last argument falls as the gauge fills: at gauge frame 2 it is 8, at frame 6 it is 4.
  StartAndWaitForFrame(g.launcher, kLauncherFrame, 10 - g.gaugeFrame);
  PlaySound(kLaunchSound);
  StartAndWaitForFrame(g.hammer, kHammerFrame);
  Show(g.launcher, 0);
  HideSegments();
  Show(kGaugeStart, 0);
  Show(kGaugeTargetMark, 0);
  g.gaugeStartRequested = 0;
  // Has to be set before Launch returns, because OnEvent may run FlightStep right after it. fill
  // still holds the charge, as nothing resets it until the next gauge start.
  g.powerLoss = PowerLoss(Height(g.powerParts), g.fill, g.gaugeTarget);
}

// Only the top mark goes on past the return. It completes the machine, and if all prizes are
// already in place it asks OnEvent to leave once the spoken line is over.
void CBrokelsMachine::FireMark(int mark) {
  g.markReached[static_cast<size_t>(mark)] = true;
  StartAnimation(kMarkAnims[mark]);
  PlaySound(kMarkSounds[mark]);
  if (mark != kMarks - 1) return;
  SetVar(kMachineDone, 1);
  if (Engine()) Engine()->PlayDialogLine(kTopLine);
  if (Var(kAllPrizes) == 1) g.leavePending = 1;
}

// The angle takes the weight up and down again between 0 and 180, with a short halt at 90, which
// is met only if kAngleStep divides 90. Past 180 a watched flight reports to DemoStep, and the
// player's own flight brings the gauge back for another try.
void CBrokelsMachine::FlightStep() {
  g.angle += kAngleStep;
  if (g.angle <= 180) {
    // The weight as the last step left it, so the peak itself counts.
    const int mark = MarkToFire(g.weightY, g.markReached);
    if (mark >= 0) FireMark(mark);
    if (g.angle == 90) SleepDetached(100);
    g.flightOffset = FlightOffset(g.angle, Height(g.powerParts), g.powerLoss);
  } else {
    SleepDetached(200);
    g.flightRunning = 0;
    if (g.demo.flightWatched) {
      g.demo.flightWatched = false;
      g.demo.flightEnded = true;
    } else if (!g.demo.running) {
      SetFrame(g.gauge, 1);
      Show(g.gauge, 1);
      Show(kGaugeStart, 1);
      Show(kGaugeTargetMark, 1);
    }
  }
  // Offsets count upward while y counts downward: an offset of 200 puts the weight 200 pixels
  // above kWeightY. The scroll position follows 400 to the left of the weight and 300 above it.
  g.weightY = kWeightY - g.flightOffset;
  Place(g.weight, g.weightX, g.weightY);
  SetScroll(g.weightX - 400, g.weightY - 300);
  StartTimer(kFlightTimer, kTickMs);
}

// Choice 1 ends the demonstration. Stage 1 has to be stored before the scene changes, because
// CBrokelsPlace picks its back-home line by it.
int CBrokelsMachine::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  if (node != kDemoEndLine) return 1;
  if (choice != 1) {
    // Any other ending of the line must not leave the player without input.
    SetInput(1, 1);
    ShowCursor(1, 1);
    return 1;
  }
  g.demo.running = false;
  SetVar(kStoryStage, 1);
  FadeOutAndWait();
  SetInput(1, 1);
  ShowCursor(1, 1);
  return LeaveTo(SCENE_BROKELS_PLACE);
}
