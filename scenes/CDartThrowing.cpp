/*
 * Runs a darts match in legs against a computer opponent and keeps its progress in one shared
 * state. While a match runs, OnEvent calls PlayerTurn, which moves two markers in succession and
 * hands their offsets to Throw, or OpponentTurn, which draws its aim. Both use Land to play the
 * hit and add up the score. The opponent's last dart leads to LegEnd and, once enough legs are
 * won, to MatchEnd. StoryRules starts matches and further legs, and OnFrame finishes animations
 * that the turns leave running.
 */
#include "scenes/CDartThrowing.h"

#include <initializer_list>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHudButton.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFXMask.h"
#include "engine/CQelDraw.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/rules/DartThrowingRules.h"

namespace {

using darts::Thrower;

// The five variables from here to kVarFirstVisit must keep consecutive numbers, because OnRegister
// declares them in one loop over that range.
constexpr StateVarId kVarItemGiven = 0x10501;
constexpr StateVarId kVarPlayerWins = 0x10502;
constexpr StateVarId kVarOpponentWins = 0x10503;
constexpr StateVarId kVarMatchWon = 0x10504;
constexpr StateVarId kVarFirstVisit = 0x10505;
constexpr StateVarId kVarLockoutWon = 0x10601;
constexpr ItemId kPrize = 0xA2501;
constexpr uint32_t kPrizePicture = 0x42501;
constexpr ItemId kBalloonPrize = 0xA2B01;
constexpr MusicId kMatchMusic = 0xC0006;
constexpr MusicId kPlaceMusic = 0xC000E;

// Just a base: segments begin at 0x2050C. The base number itself belongs to kPlayerCounter, so
// segment 0 would address the counter.
constexpr ObjectId kPlayerSegment = 0x2050B;    // + segment 1-9
constexpr ObjectId kOpponentSegment = 0x2051B;  // + segment 1-9
constexpr ObjectId kPlayerDart = 0x2052E;       // + dart 1-5
// Opponent darts begin at 0x20534. The base is also the player's fifth dart (0x2052E + 5), so
// darts have to be numbered from 1.
constexpr ObjectId kOpponentDart = 0x20533;     // + dart 1-5
constexpr ObjectId kPopUp = 0x20505;            // + score 0-5
constexpr ObjectId kVerticalMarker = 0x10501;
constexpr ObjectId kHorizontalMarker = 0x10504;
constexpr ObjectId kPlayerPanel = 0x10502;
constexpr ObjectId kOpponentPanel = 0x10503;
constexpr ObjectId kPlayerCounter = 0x2050B;
constexpr ObjectId kOpponentCounter = 0x20519;
constexpr ObjectId kPlayerUnits = 0x2052B;
constexpr ObjectId kPlayerTens = 0x2052C;
constexpr ObjectId kOpponentUnits = 0x2052D;
constexpr ObjectId kOpponentTens = 0x2052E;
constexpr ObjectId kPlayerWins = 0x20516;
constexpr ObjectId kOpponentWins = 0x20526;
constexpr ObjectId kHeroThrow = 0x20517;
constexpr ObjectId kPartner = 0x100051;
constexpr ObjectId kOpponent = 0x100052;
constexpr ObjectId kOnlooker = 0x100053;
constexpr ObjectId kPartnerIdle = 0x2051A;
constexpr ObjectId kOpponentThrow = 0x2052A;
constexpr ObjectId kOnlookerIdle = 0x20501;
constexpr ObjectId kCheer = 0x20502;
constexpr ObjectId kBoard = 0xE0501;
constexpr ObjectId kSoundCheer = 0xD0501;
constexpr ObjectId kSoundLegWon = 0xD0502;
constexpr ObjectId kSoundHit = 0xD0503;
constexpr ObjectId kSoundMiss = 0xD0504;
constexpr ObjectId kSoundFlies = 0xD0505;
constexpr ObjectId kTimer = 0xF0001;
constexpr ObjectId kMask = 0x60006;
// Throw and OpponentTurn wait for this frame of the throwing animation before Land lets the dart
// fly.
constexpr int32_t kWatchedFrame = 11;

// The characters' members, each with its data, in the order they join.
struct Member {
  ObjectId container, id;
  DataId data;
};
constexpr Member kMembers[] = {
    {kPartner, 0x2051A, 0x8051B},  {kPartner, 0x20527, 0x80529},  {kPartner, 0x20529, 0x8052B},
    {kPartner, 0x2053A, 0x8051D},  {kOpponent, 0x2051B, 0x8051C}, {kOpponent, 0x20528, 0x8052A},
    {kOpponent, 0x2052A, 0x8052C}, {kOnlooker, 0x20501, 0x80501}, {kOnlooker, 0x20502, 0x80503},
    {kOnlooker, 0x20503, 0x80504}, {kOnlooker, 0x20504, 0x80505}, {kOnlooker, 0x20539, 0x80502},
};
constexpr ObjectId kMainMembers[][2] = {{kPartner, 0x2051A}, {kOpponent, 0x2051B}, {kOnlooker, 0x20501}};
// Pairs of an animation and the id it is linked to. Despite the name, they cover members of all
// three characters.
constexpr ObjectId kPartnerLinks[][2] = {
    {0x20527, 0x2051A}, {0x20529, 0x2053A}, {0x20528, 0x2051B}, {0x20503, 0x20501}, {0x20504, 0x20539}};
// Animations that run at 15 frames per second and play once, beside the
// segments and darts.
constexpr ObjectId kOnceAt15[] = {0x20501, 0x20502, 0x20503, 0x20504, kHeroThrow,
                                  0x2051A, 0x20527, 0x20529, kOpponentThrow};

constexpr ObjectId kDigits[] = {kPlayerUnits, kPlayerTens, kOpponentUnits, kOpponentTens};

struct DartState {
  bool lowRefresh = true;
  uint32_t tickPeriod = 15;
  // Keeps the cheer sound from starting again while frame 3 stays on screen for several OnFrame
  // calls.
  bool cheerLatch = false;
  bool openingPending = false;
  bool playerTurn = true;
  bool matchRunning = false;
  // Becomes true when a tick of the vertical sweep finds no press. Without it, one long press
  // would stop both markers.
  bool released = false;
  // Together the two sweep flags give the phase of the player's turn: true/false moves the first
  // marker, false/true the second, and false/false means that a throw is over and the next turn
  // must be set up.
  bool horizontalSweep = true;
  bool verticalSweep = false;
  darts::Sweep horizontal;
  darts::Sweep vertical;
  darts::Level level = darts::LevelFor(2, true);
  uint32_t nextDartOrder = darts::kBaseDartOrder;
  // OnFrame uses this to find the pop-up it has to fade, so it must be set before that pop-up is
  // shown.
  int32_t lastScore = 0;
  int32_t opponentDarts = 0;
  int32_t playerDarts = 0;
  uint32_t opponentWins = 0;
  uint32_t playerWins = 0;
  uint32_t opponentTotal = 0;
  uint32_t playerTotal = 0;
};
DartState g;

// Shared by OnDialogEvent and OnDialogLine, so that a node which turns the hero away also turns
// him back. Node 73 is handled apart there because its choice matters.
bool TurnsTheHero(int32_t node) {
  for (int32_t n : {65, 70, 90, 92, 94, 95, 96, 97, 104, 107})
    if (n == node) return true;
  return false;
}

// Limits a stored value to 0 up to kWinsNeeded. A value of -1 becomes 0; cast directly, it would
// turn into a huge unsigned number and then a frame number.
uint32_t StoredWins(int32_t v) {
  return static_cast<uint32_t>(v < 0 ? 0 : (v > static_cast<int32_t>(darts::kWinsNeeded) ? darts::kWinsNeeded : v));
}

ObjectId PlayerDart(int n) { return kPlayerDart + static_cast<ObjectId>(n); }
ObjectId OpponentDart(int n) { return kOpponentDart + static_cast<ObjectId>(n); }

}  // namespace

void CDartThrowing::ResetState() { g = DartState{}; }

int CDartThrowing::OnRegister() {
  for (StateVarId v = kVarItemGiven; v <= kVarFirstVisit; ++v) DeclareVar(v, 0);
  if (CGameEngine* e = Engine()) {
    e->RegisterMusic(kMatchMusic, 0x2000006);
    e->RegisterMusic(kPlaceMusic, 0x200000E);
  }
  if (State()) State()->DeclareItem(kPrize, kPrizePicture);
  return 1;
}

int CDartThrowing::Start() {
  CGameEngine* e = Engine();
  if (e) e->LoadSceneArchive("K05", GetDisc());
  AddObject(0x8000006, kMask);
  if (e) e->SetFXMask(Find<CFXMask>(kMask));
  // Without a display, or with a reported rate below 1, the timing is worked out for 60. Both the
  // tick period and the low-refresh flag, which LevelFor takes in Enter, depend on this rate.
  int32_t rate = Display() ? static_cast<int32_t>(Display()->GetRefreshRate()) : 0;
  if (rate < 1) rate = 60;
  g.lowRefresh = darts::LowRefresh(rate);
  g.tickPeriod = static_cast<uint32_t>(StepPeriodForRate(rate));

  auto setUp = [this](DataId data, ObjectId id, int32_t x, int32_t y, uint16_t order) {
    AddObject(data, id);
    Place(id, x, y);
    SetDrawOrder(id, order);
    Show(id, 0);
  };
  auto playsOnce = [this](ObjectId id, uint8_t fps, uint32_t passes) {
    if (auto* a = Find<CAnimation>(id)) {
      a->SetFrameRate(fps);
      a->SetPlayCount(passes);
    }
  };
  // One loop builds three sets of different size: nine segments per thrower, five darts per
  // thrower and six pop-ups. Pop-ups count from 0, so s = 1 makes the one for score 0 (0x20505)
  // and s = 6 the one for score 5 (0x2050A).
  for (int s = 1; s <= 9; ++s) {
    setUp(0x8050C + s, kPlayerSegment + s, 185, 142, 40000);
    playsOnce(kPlayerSegment + s, 15, 1);
    setUp(0x8051D + s, kOpponentSegment + s, 438, 135, 40000);
    playsOnce(kOpponentSegment + s, 15, 1);
    if (s <= 5) {
      setUp(0x80516, PlayerDart(s), 0, 0, 6000);
      playsOnce(PlayerDart(s), 15, 1);
      setUp(0x80527, OpponentDart(s), 0, 0, 6000);
      playsOnce(OpponentDart(s), 15, 1);
    }
    if (s <= 6) {
      const ObjectId popUp = kPopUp + s - 1;
      setUp(0x80506 + s - 1, popUp, 0, 0, 5000);
      playsOnce(popUp, 25, 1);
      if (auto* a = Find<CAnimation>(popUp)) {
        // Starts out fully transparent; OnFrame sets the alpha from the current frame while the
        // pop-up is visible.
        a->SetTranslucent(1);
        a->SetForceTranslucent(1);
        a->SetAlpha(0);
      }
    }
  }
  setUp(0x8050C, kPlayerCounter, 240, 10, 20000);
  setUp(0x8051A, kOpponentCounter, 437, 10, 20000);
  setUp(0x80519, kPlayerUnits, 220, 63, 15000);
  setUp(0x80519, kPlayerTens, 197, 63, 15000);
  setUp(0x80519, kOpponentUnits, 579, 63, 15000);
  setUp(0x80519, kOpponentTens, 556, 63, 15000);
  setUp(0x80517, kPlayerWins, 714, 127, 1000);
  setUp(0x80528, kOpponentWins, 712, 154, 1000);
  setUp(0x80518, kHeroThrow, 44, 326, 10000);
  for (const Member& m : kMembers) AddObject(m.data, m.id);
  setUp(0x40501, kVerticalMarker, darts::kVerticalMarkerX, darts::kBoardTop, 3000);
  setUp(0x40504, kHorizontalMarker, darts::kBoardLeft, darts::kHorizontalMarkerY, 3000);
  setUp(0x40502, kPlayerPanel, 190, 10, 12000);
  setUp(0x40503, kOpponentPanel, 549, 10, 12000);
  for (int i = 0; i < 5; ++i) AddObject(0x800501 + i, kSoundCheer + i);
  AddObject(0, kBoard);
  for (ObjectId c : {kPartner, kOpponent, kOnlooker}) AddObject(0, c);
  // Runs after both the members and the containers have been added, since a pair with either one
  // missing is skipped.
  for (const Member& m : kMembers) {
    auto* box = Find<CContainer>(m.container);
    if (CObject* o = FindObject(m.id); box && o) box->AddChild(o);
  }
  for (const auto& mm : kMainMembers)
    if (auto* box = Find<CContainer>(mm[0])) box->SetMainMemberId(mm[1]);
  for (const auto& link : kPartnerLinks)
    if (auto* a = Find<CAnimation>(link[0])) a->SetLinkedId(link[1]);
  for (ObjectId marker : {kVerticalMarker, kHorizontalMarker}) {
    if (auto* s = Find<CSprite>(marker)) {
      s->SetMaskEnabled(1);
      s->SetMaskBits(0x2000000);
    }
  }
  Place(kPartner, 628, 227);
  Place(kOpponent, 561, 381);
  Place(kOnlooker, 709, 227);
  for (ObjectId c : {kPartner, kOpponent, kOnlooker}) {
    SetDrawOrder(c, 10000);
    Show(c, 0);
  }
  AddTimer(kTimer);
  // PlayerTurn restarts the timer only after it has expired, so without this first start the
  // horizontal marker of the opening turn would not move.
  StartTimer(kTimer, g.tickPeriod);
  PlaceRegion(kBoard, darts::kBoardLeft, darts::kBoardTop, 142, 141);
  // The cheer is the exception in this list with four passes.
  for (ObjectId id : kOnceAt15) playsOnce(id, 15, id == kCheer ? 4 : 1);
  for (int i = 0; i < 5; ++i) SetLoopCount(kSoundCheer + i, 1);
  return CScene::Start();
}

void CDartThrowing::ShowOptionsButton(int32_t on) const {
  if (CGameEngine* e = Engine(); e && e->optionsButton) e->optionsButton->SetVisible(on, 1);
}

// The match's panels, counters and digits, and the opponent at the line.
void CDartThrowing::ShowMatchDisplay() const {
  for (ObjectId id : kDigits) Show(id, 1);
  for (ObjectId id : {kPlayerWins, kOpponentWins, kPlayerPanel, kOpponentPanel, kPlayerCounter, kOpponentCounter,
                      kOpponentThrow})
    Show(id, 1);
  // Frames count from 1, so no wins is frame 1 and two wins are frame 3. The dart counters follow
  // the same rule.
  SetFrame(kPlayerWins, g.playerWins + 1);
  SetFrame(kOpponentWins, g.opponentWins + 1);
  for (ObjectId id : {kPlayerCounter, kOpponentCounter, kPlayerUnits, kPlayerTens, kOpponentUnits, kOpponentTens})
    SetFrame(id, 1);
}

// Free play begins with no wins and a running match. Story mode takes the wins from the story
// variables and waits until the partner is chosen in StoryRules. Sweeps, totals and dart counts
// are cleared in both cases, because the shared state outlasts a visit.
int CDartThrowing::Enter() {
  g.level = darts::LevelFor(Difficulty(), g.lowRefresh);
  if (!StoryMode()) {
    g.playerWins = g.opponentWins = 0;
    g.matchRunning = true;
    g.openingPending = false;
    ShowHud(1, 0, 0);
    ShowStrip(0);
    ShowCursor(0, 1);
    SetHudNavigation(0);
    Show(kPartner, 0);
    ShowMatchDisplay();
    PlayMusic(kMatchMusic, 0);
  } else {
    MakeHot(kBoard);
    MakeHot(kPartner);
    MakeHot(kOnlooker);
    ShowHud(1, 0, 1);
    ShowStrip(1);
    // A savegame is outside data: the wins index the counters' frames.
    g.playerWins = StoredWins(Var(kVarPlayerWins));
    g.opponentWins = StoredWins(Var(kVarOpponentWins));
    Show(kPartnerIdle, 1);
    g.matchRunning = false;
    g.openingPending = true;
    Show(kPlayerWins, 1);
    Show(kOpponentWins, 1);
    SetFrame(kPlayerWins, g.playerWins + 1);
    SetFrame(kOpponentWins, g.opponentWins + 1);
    PlayMusic(kPlaceMusic, 1);
    if (Var(kVarFirstVisit) == 1) {
      SetVar(kVarFirstVisit, 0);
      if (Engine()) Engine()->PlayDialogLine(47);
    }
  }
  FaceHero(225);
  PlaceHero(131, 509);
  ShowHero(1, 1);
  Show(kOnlookerIdle, 1);
  g.horizontal = darts::Sweep{};
  g.vertical = darts::Sweep{};
  g.playerTotal = g.opponentTotal = 0;
  g.playerDarts = g.opponentDarts = 0;
  g.nextDartOrder = darts::kBaseDartOrder;
  g.lastScore = 0;
  g.horizontalSweep = true;
  g.verticalSweep = false;
  g.released = false;
  g.playerTurn = true;
  ArmSeed();
  return CScene::Enter();
}

// Performs one step per event: a marker tick or a throw of the player, or a complete throw of the
// opponent. A 0 from a turn or from StoryRules is passed on at once, so nothing after it touches
// the scene.
int CDartThrowing::OnEvent(const SceneMessage& m) {
  SeedIfArmed();
  if (g.matchRunning) {
    if (g.openingPending) {
      g.openingPending = false;
      if (Engine()) Engine()->PlayDialogLine(72);
    }
    if ((g.playerTurn ? PlayerTurn(m) : OpponentTurn()) == 0) return 0;
  }
  if (StoryRules(m) == 0) return 0;
  return CheatWords();
}

// What a thrower's darts change: its board segments, darts, dart counter
// and score digits, and its tally.
struct CDartThrowing::ThrowerIds {
  Thrower thrower;
  ObjectId segments, firstDart, counter, units, tens;
  // Pointers to members, so that Land can update the tally of either thrower with the same code.
  uint32_t DartState::*total;
  int32_t DartState::*darts;
};

// The dart's flight and landing, once the thrower's animation let it go:
// the segment it hits, the sound, the tally, the pop-up (returned) and the
// dart left in the board.
ObjectId CDartThrowing::Land(const ThrowerIds& who, int32_t score, int32_t segmentNumber, uint32_t h, uint32_t v) {
  PlaySound(kSoundFlies);
  const ObjectId segment = who.segments + static_cast<ObjectId>(segmentNumber);
  Show(segment, 1);
  StartAnimation(segment);
  WaitAnimStopped(segment);
  PlaySound(score == 0 ? kSoundMiss : kSoundHit);
  Show(segment, 0);

  uint32_t& total = g.*who.total;
  int32_t& thrown = g.*who.darts;
  total += static_cast<uint32_t>(score);
  // Counted up before the dart's id is formed: the first dart gives thrown = 1, the first dart
  // object and counter frame 2. There are five dart objects per thrower, so the count must not
  // pass 5.
  thrown += 1;
  g.nextDartOrder += 1;
  g.lastScore = score;
  const ObjectId popUp = kPopUp + static_cast<ObjectId>(score);
  const darts::Spot popAt = darts::PopUpSpot(h, v);
  Place(popUp, popAt.x, popAt.y);
  Show(popUp, 1);
  StartAnimation(popUp);
  const ObjectId dart = who.firstDart + static_cast<ObjectId>(thrown);
  const darts::Spot dartAt = darts::DartSpot(h, v, who.thrower);
  Place(dart, dartAt.x, dartAt.y);
  SetDrawOrder(dart, static_cast<uint16_t>(g.nextDartOrder));
  // A miss leaves no dart in the board, but it has used one up and the counter above has to show
  // that.
  if (score != 0) {
    Show(dart, 1);
    StartAnimation(dart);
  }
  SetFrame(who.counter, static_cast<uint32_t>(thrown + 1));
  SetFrame(who.units, static_cast<uint32_t>(darts::UnitsFrame(total)));
  SetFrame(who.tens, static_cast<uint32_t>(darts::TensFrame(total)));
  return popUp;
}

// Moves the active marker by one step per timer tick. A press counts just in an event where a tick
// is due, because the method returns before looking at it otherwise. The first press fixes the
// horizontal offset, and the second, after a release, fixes the vertical one and throws.
int CDartThrowing::PlayerTurn(const SceneMessage& m) {
  if (g.horizontalSweep) {
    if (!TimerExpired(kTimer)) return 1;
    g.horizontal.Tick(g.level.markerStep);
    StartTimer(kTimer, g.tickPeriod);
    Place(kHorizontalMarker, darts::kBoardLeft + static_cast<int32_t>(g.horizontal.offset), darts::kHorizontalMarkerY);
    Show(kHorizontalMarker, 1);
    if (IsPress(m.code)) {
      g.horizontalSweep = false;
      g.verticalSweep = true;
    }
    return 1;
  }
  // Throw leaves both sweep flags false. This branch spends one event on setting up the next turn,
  // and the marker moves again from the following tick.
  if (!g.verticalSweep) {
    // The turn has just come back from the opponent.
    g.released = false;
    g.horizontal = darts::Sweep{};
    g.vertical = darts::Sweep{};
    g.verticalSweep = false;
    g.horizontalSweep = true;
    StartTimer(kTimer, g.tickPeriod);
    return 1;
  }
  if (!TimerExpired(kTimer)) return 1;
  g.vertical.Tick(g.level.markerStep);
  StartTimer(kTimer, g.tickPeriod);
  Place(kVerticalMarker, darts::kVerticalMarkerX, darts::kBoardTop + static_cast<int32_t>(g.vertical.offset));
  Show(kVerticalMarker, 1);
  if (!IsPress(m.code)) {
    g.released = true;
    return 1;
  }
  // Still the press that stopped the first marker.
  if (!g.released) return 1;
  return Throw();
}

// The hit is worked out from the two offsets before anything is animated, so the animations cannot
// change it. The hero is hidden while his throwing animation stands in for him, and OnFrame brings
// him back when it stops.
int CDartThrowing::Throw() {
  const uint32_t h = g.horizontal.offset;
  const uint32_t v = g.vertical.offset;
  const darts::Hit hit = darts::Score(h, v, Thrower::kPlayer);
  Show(kVerticalMarker, 0);
  Show(kHorizontalMarker, 0);
  Show(kHeroThrow, 1);
  ShowHero(0, 1);
  StartAndWaitForFrame(kHeroThrow, kWatchedFrame);
  static constexpr ThrowerIds kPlayerIds{Thrower::kPlayer, kPlayerSegment,       kPlayerDart,          kPlayerCounter,
                                         kPlayerUnits,     kPlayerTens,          &DartState::playerTotal,
                                         &DartState::playerDarts};
  const ObjectId popUp = Land(kPlayerIds, hit.score, hit.segment, h, v);
  // With horizontalSweep already false, this tells PlayerTurn to set up a new turn when play comes
  // back.
  g.verticalSweep = false;
  g.released = false;
  Show(kVerticalMarker, 0);
  Show(kHorizontalMarker, 0);
  WaitAnimStopped(popUp);
  // The end of a leg is not tested here: the player throws first, so the opponent still has a dart
  // to come.
  g.playerTurn = false;
  WaitDialogIdle(1);
  const darts::AfterThrow after = darts::AfterPlayerThrow(SceneDraws(), hit.score);
  if (after.line != 0 && Engine()) Engine()->PlayCommentLine(after.line, 1);
  SleepDetached(after.pauseMs);
  return 1;
}

// Plays the whole throw within one event. The aim is drawn from the level's accuracy and
// missSpread and then scored by the same function as the player's throw, so difficulty acts
// through the aim and not through the points.
int CDartThrowing::OpponentTurn() {
  const darts::Aim aim = darts::OpponentAim(SceneDraws(), g.level.accuracy, g.level.missSpread);
  g.horizontal.offset = aim.h;
  g.vertical.offset = aim.v;
  const darts::Hit hit = darts::Score(aim.h, aim.v, Thrower::kOpponent);
  Show(kOpponentThrow, 1);
  StartAndWaitForFrame(kOpponentThrow, kWatchedFrame);
  static constexpr ThrowerIds kOpponentIds{Thrower::kOpponent, kOpponentSegment,       kOpponentDart,
                                           kOpponentCounter,   kOpponentUnits,         kOpponentTens,
                                           &DartState::opponentTotal, &DartState::opponentDarts};
  const ObjectId popUp = Land(kOpponentIds, hit.score, hit.segment, aim.h, aim.v);
  WaitAnimStopped(popUp);

  // The player's count need not be tested, as he has thrown before the opponent in each round.
  // ResetLeg, called from LegEnd, gives the turn back to him.
  if (g.opponentDarts >= darts::kDartsPerLeg) return LegEnd();
  g.playerTurn = true;
  const darts::AfterOpponent after = darts::AfterOpponentThrow(SceneDraws(), hit.score);
  // The cheer takes the place of a remark. OnFrame brings the onlooker's idle picture back when it
  // stops.
  if (after.cheer) {
    Show(kCheer, 1);
    StartAnimation(kCheer);
    Show(kOnlookerIdle, 0);
  } else if (after.line != 0 && Engine()) {
    Engine()->PlayCommentLine(after.line, 1);
  }
  return 1;
}

// Clears what belongs to one leg but keeps the wins. matchRunning goes to false, so the next leg
// waits for a click on the opponent in StoryRules. The thrown darts stay in the board until then.
void CDartThrowing::ResetLeg() {
  g.horizontal = darts::Sweep{};
  g.vertical = darts::Sweep{};
  g.playerTotal = g.opponentTotal = 0;
  g.playerDarts = g.opponentDarts = 0;
  g.nextDartOrder = darts::kBaseDartOrder;
  g.verticalSweep = false;
  g.horizontalSweep = true;
  g.released = false;
  g.matchRunning = false;
  g.playerTurn = true;
}

int CDartThrowing::LegEnd() {
  if (g.playerTotal > g.opponentTotal) {
    SayLineAndWait(94);
    g.playerWins += 1;
    PlaySound(kSoundLegWon);
    SetFrame(kPlayerWins, g.playerWins + 1);
    WaitSoundDone(kSoundLegWon);
    if (g.playerWins < darts::kWinsNeeded) SayLineAndWait(76);
  } else if (g.opponentTotal > g.playerTotal) {
    SayLineAndWait(77);
    g.opponentWins += 1;
    PlaySound(kSoundLegWon);
    SetFrame(kOpponentWins, g.opponentWins + 1);
    WaitSoundDone(kSoundLegWon);
    if (g.opponentWins < darts::kWinsNeeded) SayLineAndWait(76);
  } else {
    SayLineAndWait(93);
    SayLineAndWait(76);
  }
  // Saved after each leg, so that Enter can pick up a match that was left halfway.
  if (StoryMode()) {
    SetVar(kVarPlayerWins, static_cast<int32_t>(g.playerWins));
    SetVar(kVarOpponentWins, static_cast<int32_t>(g.opponentWins));
  }
  ResetLeg();
  // Nobody has enough wins yet, so cursor and navigation come back to let the player start the
  // next leg. The partner is not made hot, as the match is already under way.
  if (g.playerWins < darts::kWinsNeeded && g.opponentWins < darts::kWinsNeeded) {
    MakeHot(kBoard);
    MakeHot(kOnlooker);
    ShowCursor(1, 1);
    SetHudNavigation(1);
    return 1;
  }
  return MatchEnd();
}

// Relies on the wins still holding the final score, so they are cleared at the very end. In story
// mode the board and panels are put away between fade-out and fade-in, where the change is not
// seen.
int CDartThrowing::MatchEnd() {
  SetHudNavigation(1);
  MakeHot(kBoard);
  MakeHot(kPartner);
  MakeHot(kOnlooker);
  const bool playerWon = g.playerWins >= darts::kWinsNeeded;
  SayLineAndWait(playerWon ? 104 : 88);
  if (!StoryMode()) return EndFreePlay();
  FadeOutAndWait();
  for (int n = 1; n <= darts::kDartsPerLeg; ++n) {
    Show(PlayerDart(n), 0);
    Show(OpponentDart(n), 0);
  }
  Show(kOpponent, 0);
  for (ObjectId id : kDigits) Show(id, 0);
  for (ObjectId id : {kPlayerPanel, kOpponentPanel, kPlayerCounter, kOpponentCounter, kOpponentThrow}) Show(id, 0);
  Show(kPartnerIdle, 1);
  ShowStrip(1);
  ShowOptionsButton(1);
  ShowCursor(1, 1);
  PlayMusic(kPlaceMusic, 1);
  FadeInAndWait();
  if (playerWon) {
    SayLineAndWait(106);
    // From now on StoryRules no longer starts a match when the partner is chosen.
    SetVar(kVarMatchWon, 1);
    if (CDialogEngine* d = DialogEngine()) d->SetNodeEnabled(64, 0);
  } else {
    SayLineAndWait(90);
  }
  g.playerWins = g.opponentWins = 0;
  return 1;
}

// Starts a story match when the partner is chosen, starts further legs on a click on the opponent,
// and handles the onlooker. The leg start applies in free play too, which is why OnEvent calls
// this in both modes.
int CDartThrowing::StoryRules(const SceneMessage& m) {
  CGameEngine* e = Engine();
  if (StoryMode() && IsActionChosen(m.code) && static_cast<ObjectId>(m.objectId) == kPartner &&
      Var(kVarMatchWon) == 0) {
    WaitDialogIdle();
    FadeOutAndWait();
    Show(kPartner, 0);
    // Enter may have loaded the tally of a finished match, because LegEnd stores it and MatchEnd
    // clears just the working copy. A new match must not begin already decided.
    if (g.playerWins == darts::kWinsNeeded || g.opponentWins == darts::kWinsNeeded) g.playerWins = g.opponentWins = 0;
    ShowMatchDisplay();
    ShowStrip(0);
    ShowOptionsButton(0);
    ShowCursor(0, 1);
    SetHudNavigation(0);
    FadeInAndWait();
    RemoveHot(kBoard);
    RemoveHot(kPartner);
    RemoveHot(kOnlooker);
    g.matchRunning = true;
    PlayMusic(kMatchMusic, 0);
  }
  if (!g.matchRunning) {
    // Begins the next leg. The darts of the last one are taken down here, and the counters and
    // digits go back to frame 1.
    if (IsClick(m.code) && static_cast<ObjectId>(m.objectId) == kOpponent) {
      if (e) e->SetButtonPressed(0);
      for (int n = 1; n <= darts::kDartsPerLeg; ++n) {
        Show(PlayerDart(n), 0);
        Show(OpponentDart(n), 0);
      }
      for (ObjectId id : {kPlayerCounter, kOpponentCounter, kPlayerUnits, kPlayerTens, kOpponentUnits, kOpponentTens})
        SetFrame(id, 1);
      RemoveHot(kBoard);
      RemoveHot(kOnlooker);
      g.matchRunning = true;
      ShowCursor(0, 1);
      SetHudNavigation(0);
    }
    // While kVarLockoutWon is 0, choosing the onlooker leads to the lockout scene, provided the
    // balloon prize has been given to him; other targets end the method here.
    if (StoryMode() && Var(kVarLockoutWon) == 0 && IsActionChosen(m.code)) {
      if (static_cast<ObjectId>(m.objectId) != kOnlooker) return 1;
      WaitDialogIdle();
      if (Var(kVarItemGiven) == 1) return LeaveTo(SCENE_LOCKOUT);
      return 1;
    }
  }
  if (IsItemUse(m, kBalloonPrize, kOnlooker)) {
    if (e) e->TakeItem(kBalloonPrize, 0);
    SetVar(kVarItemGiven, 1);
    if (CDialogEngine* d = DialogEngine()) d->SetNodeEnabled(66, 0);
  }
  return 1;
}

// Plays the sound and updates the display; the caller has to change the win count first.
void CDartThrowing::WinChanged(bool player) {
  PlaySound(kSoundLegWon);
  if (player)
    SetFrame(kPlayerWins, g.playerWins + 1);
  else
    SetFrame(kOpponentWins, g.opponentWins + 1);
  WaitSoundDone(kSoundLegWon);
}

int CDartThrowing::CheatWords() {
  CGameEngine* e = Engine();
  if (!e || !g.matchRunning) return 1;
  if (e->TestCheatWord("zimpoqu")) {
    g.playerWins = darts::kWinsNeeded;
    WinChanged(true);
    // Drops the unfinished leg and hides its markers, because MatchEnd does neither itself.
    ResetLeg();
    Show(kVerticalMarker, 0);
    Show(kHorizontalMarker, 0);
    return MatchEnd();
  }
  if (e->TestCheatWord("yarblicket")) {
    g.playerWins = darts::kWinsNeeded - 1;
    WinChanged(true);
  } else if (e->TestCheatWord("yarblicketmip")) {
    g.opponentWins = darts::kWinsNeeded - 1;
    WinChanged(false);
  } else if (e->TestCheatWord("hupskarov")) {
    // Stops one short of the needed wins. The end of a match is noticed in LegEnd, so the last win
    // has to come from a played leg.
    if (g.playerWins < darts::kWinsNeeded - 1) g.playerWins += 1;
    WinChanged(true);
  } else if (e->TestCheatWord("hupskarovmip")) {
    if (g.opponentWins < darts::kWinsNeeded - 1) g.opponentWins += 1;
    WinChanged(false);
  } else if (e->TestCheatWord("kolumbix")) {
    // Leaves one dart each, so the opponent's next throw ends the leg. The counter frame is darts
    // thrown + 1, which here is kDartsPerLeg.
    g.playerDarts = g.opponentDarts = darts::kDartsPerLeg - 1;
    SetFrame(kPlayerCounter, darts::kDartsPerLeg);
    SetFrame(kOpponentCounter, darts::kDartsPerLeg);
  } else if (e->TestCheatWord("vretsnag")) {
    g.playerTotal += 1;
    SetFrame(kPlayerUnits, static_cast<uint32_t>(darts::UnitsFrame(g.playerTotal)));
    SetFrame(kPlayerTens, static_cast<uint32_t>(darts::TensFrame(g.playerTotal)));
  }
  return 1;
}

// Looks after animations that run on while turns wait or have already returned: it fades and hides
// the pop-up, and swaps the cheer and the throw back for the idle figures.
int CDartThrowing::OnFrame(const SceneMessage& m) {
  const ObjectId popUp = kPopUp + static_cast<ObjectId>(g.lastScore);
  if (auto* a = Find<CAnimation>(popUp); a && a->visible) {
    a->SetAlpha(darts::PopUpAlpha(static_cast<int32_t>(a->frame)));
    if (a->GetPlayState() == ANIM_STOPPED) Show(popUp, 0);
  }
  if (auto* cheer = Find<CAnimation>(kCheer); cheer && cheer->visible) {
    // Frame 1 opens the latch and frame 3 closes it with one sound. With the four passes set in
    // Start, the sound can therefore play four times, once per pass.
    if (cheer->frame == 1) g.cheerLatch = false;
    if (cheer->frame == 3 && !g.cheerLatch) {
      g.cheerLatch = true;
      PlaySound(kSoundCheer);
    }
    if (cheer->GetPlayState() == ANIM_STOPPED) {
      Show(kOnlookerIdle, 1);
      Show(kCheer, 0);
    }
  }
  if (auto* t = Find<CAnimation>(kHeroThrow); t && t->visible && t->GetPlayState() == ANIM_STOPPED) {
    ShowHero(1, 1);
    Show(kHeroThrow, 0);
  }
  if (!IsInventoryCode(m.code)) {
    auto* opponent = Find<CSprite>(kOpponentThrow);
    if (opponent && opponent->HitTest(m.worldX, m.worldY, 1)) SetActiveCursor(2);
  }
  return 1;
}

// Node 107 also hands over the prize declared in OnRegister. The hero turns to 315 here and back
// to 225 in OnDialogLine; for node 73 that is choice 0 and choice 1.
int CDartThrowing::OnDialogEvent(uint8_t choice, int32_t node, int32_t) {
  if (node == 107 && Engine()) Engine()->GiveItem(kPrize);
  if (TurnsTheHero(node) || (node == 73 && choice == 0)) TurnHeroAndWait(315);
  return 1;
}

int CDartThrowing::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  if (TurnsTheHero(node) || (node == 73 && choice == 1)) TurnHeroAndWait(225);
  return 1;
}
