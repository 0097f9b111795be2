/*
 * Runs a balloon scene around a Game object that lives outside the scene and so outlasts a visit;
 * the scene's own methods handle timers, cursor, dialogue and fades, and pass ticks and input to
 * Game through a SceneStage. Start creates the fixed objects, Enter sets up story or free play and
 * adds the pooled sprites, and OnEvent drives everything after that. Story play waits until the
 * character is chosen and a short delay has run out, while free play is running from Enter on. A
 * result of 0 from GameOver or CheatWords means free play has ended, and OnEvent then returns
 * without touching the scene again.
 */
#include "scenes/CBalloonHelp.h"

#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CFXMask.h"
#include "engine/CMusic.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/SceneStage.h"
#include "scenes/rules/BalloonHelpRules.h"

using namespace balloon;

namespace {

constexpr StateVarId kVarDemonstration = 0x10B01, kVarPrizeWon = 0x10B02;
constexpr ItemId kPrizeItem = 0xA2B01;
constexpr DataId kPrizePicture = 0x42B01;
constexpr MusicId kMusic = 0xC000C, kMenuMusic = 0xC0002;
constexpr DataId kMusicData = 0x200000C;
constexpr ObjectId kMask = 0x6000C;
constexpr ObjectId kCharacter = 0x20B06;
constexpr ObjectId kPanel = 0x10B08;
constexpr ObjectId kAmbient = 0xD0B06;
constexpr ObjectId kFastBackground = 0x20B09;
constexpr uint32_t kPrizeNode = 0x1ED;

// The x and y of each figure picture, indexed by position: position 5, where a game starts, is at
// 521, 401.
constexpr int32_t kFigureAt[6][2] = {{55, 391}, {177, 396}, {250, 402}, {386, 390}, {447, 401}, {521, 401}};

struct BalloonState {
  Game game;
  // Holds until Start replaces it with StepPeriodMs().
  uint32_t tickPeriod = 15;
};
BalloonState g;

}  // namespace

void CBalloonHelp::ResetState() { g = BalloonState{}; }

int CBalloonHelp::OnRegister() {
  for (StateVarId v : {kVarDemonstration, kVarPrizeWon, kVarLevel}) DeclareVar(v, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  if (State()) State()->DeclareItem(kPrizeItem, kPrizePicture);
  return 1;
}

int CBalloonHelp::Start() {
  CGameEngine* e = Engine();
  if (e) e->LoadSceneArchive("K11", GetDisc());
  g.tickPeriod = static_cast<uint32_t>(StepPeriodMs());
  // If the object is not a CFXMask the cast gives null and the zone rows are skipped; the rest of
  // the scene is still built.
  if (auto* mask = dynamic_cast<CFXMask*>(AddObject(0x800000C, kMask))) {
    if (e) e->SetFXMask(mask);
    mask->SetZoneRows(1, 0, 480);
    mask->SetZoneRows(2, 0, 599);
  }
  SceneStage stage(*this);
  auto anim = [&](DataId data, ObjectId id, int32_t x, int32_t y) {
    AddObject(data, id);
    Place(id, x, y);
    stage.Play(id);
  };
  // The last of these five, k = 4, uses data 0x80B05, which Enter also uses for the pooled
  // balloons.
  for (int k = 0; k < 5; ++k) anim(0x80B01 + k, kHeldBalloon + k, 0, 0);
  anim(0x80B06, kCharacter, -41, 178);
  const int32_t backgroundAt[3][2] = {{182, 479}, {222, 21}, {169, 74}};
  for (int k = 0; k < 3; ++k) anim(0x80B0C + k, 0x20B07 + k, backgroundAt[k][0], backgroundAt[k][1]);
  for (int p = 0; p < 6; ++p) {
    AddObject(0x40B01 + p, kFigure + p);
    Place(kFigure + p, kFigureAt[p][0], kFigureAt[p][1]);
  }
  AddObject(0x40B07, kPrize);
  AddObject(0x80B10, kMeter);
  Place(kMeter, 671, 189);
  AddObject(0x80B11, kLevelDisplay);
  Place(kLevelDisplay, 660, 225);
  AddObject(0x40B08, kPanel);
  Place(kPanel, 650, 174);
  // Listed from the units upward: kUnits is rightmost at x 733, and each higher digit lies 16
  // pixels further left.
  const int32_t digitAt[3][2] = {{733, 222}, {717, 218}, {701, 214}};
  for (int k = 0; k < 3; ++k) {
    AddObject(0x80B12, kUnits + k);
    Place(kUnits + k, digitAt[k][0], digitAt[k][1]);
  }
  AddObject(0x80B13, kMarker);
  Place(kMarker, 258, 72);
  SetFrame(kMarker, 1);
  for (int k = 0; k < 6; ++k) AddObject(0x800B01 + k, 0xD0B01 + k);
  // Data 0x800B08 belongs to kSoundLetGo, so from 0xD0B07 on the object ids pair with data
  // starting at 0x800B09. kAmbient, 0xD0B06, is the last object of the loop above.
  for (int k = 0; k < 5; ++k) AddObject(0x800B09 + k, 0xD0B07 + k);
  AddObject(0x800B08, kSoundLetGo);
  for (int k = 0; k < 5; ++k) Show(kHeldBalloon + k, 0);
  for (int p = 0; p < 6; ++p) Show(kFigure + p, 0);
  Show(kPrize, 0);
  Show(kMarker, 0);
  // Draw orders are spaced by layer: backgrounds 500, walkers 1000 or 1500, figures 2000, held and
  // pooled balloons 3000, the prize 40000. A new object has to fit into this scale.
  for (int k = 0; k < 5; ++k) SetDrawOrder(kHeldBalloon + k, 3000);
  for (int k = 0; k < 3; ++k) {
    SetDrawOrder(0x20B07 + k, 500);
    if (auto* s = Find<CSprite>(0x20B07 + k)) {
      s->SetMaskEnabled(1);
      s->SetMaskBits(0x2000000);
    }
  }
  for (int p = 0; p < 6; ++p) SetDrawOrder(kFigure + p, 2000);
  SetDrawOrder(kPrize, 40000);
  // Adds the timers as one run of ids, so a new timer needs an id inside this range or an AddTimer
  // of its own.
  for (ObjectId t = kTimerTick; t <= kTimerStepRepeat; ++t) AddTimer(t);
  StartTimer(kTimerTick, g.tickPeriod);
  StartTimer(kTimerStepRepeat, kStepRepeatMs);
  return CScene::Start();
}

int CBalloonHelp::Enter() {
  Game& game = g.game;
  if (CGameEngine* e = Engine()) {
    e->LoadMusic(kMusic, GetDisc());
    if (CMusic* m = e->FindMusic(kMusic)) m->SetLoopCount(0);
  }
  SetLoopCount(kAmbient, 0);
  PlaySound(kAmbient);
  if (auto* a = Find<CAnimation>(kFastBackground)) a->SetFrameRate(15);
  // The values are not reset here: clearing this flag makes the first OnEvent after entering call
  // SeedIfArmed, which pairs with ArmSeed below, and then ResetValues.
  game.entered = false;
  game.releaseArmed = true;
  game.cheatsOn = true;
  game.moveArmed = false;
  // Hides the whole display first, so each branch below only has to show what its mode needs.
  for (ObjectId id : {kLevelDisplay, kMeter, kPanel, kUnits, kTens, kHundreds}) Show(id, 0);
  PlaceHero(708, 529);
  if (StoryMode()) {
    // A savegame is outside data: the level indexes the table.
    game.level = ClampLevel(Var(kVarLevel));
    SetFrame(kLevelDisplay, static_cast<uint32_t>(game.level));
    MakeHot(kCharacter);
    ShowHud(1, 0, 1);
    ShowCursor(1, 1);
    ShowHero(1, 1);
    FaceHero(45);
    ShowStrip(1);
    Show(kLevelDisplay, 1);
    Show(kMeter, 1);
    if (Var(kVarPrizeWon) == 1) {
      Show(kLevelDisplay, 0);
      Show(kMeter, 0);
    }
    // The demonstration takes input away and waits for the dialogue: OnDialogLine starts the
    // walkers at node 473, and GameOver clears the variable and gives input back.
    if (Var(kVarDemonstration) == 1) {
      ShowHud(0, 0, 0);
      ShowStrip(0);
      if (Engine()) Engine()->PlayDialogLine(473);
      ShowCursor(0, 1);
      SetInput(0, 1);
      game.inputIgnored = true;
      game.cheatsOn = false;
    } else if (Engine()) {
      Engine()->PlayDialogLine(475);
    }
  } else {
    ShowCursor(0, 1);
    for (ObjectId id : {kPanel, kUnits, kTens, kHundreds}) Show(id, 1);
    game.running = true;
    // A negative interval is raised to 0 first, because cast to unsigned it would become a huge
    // one: -1 would turn into 4294967295.
    StartTimer(kTimerRelease, static_cast<uint32_t>(game.releaseInterval > 0 ? game.releaseInterval : 0));
    game.inputIgnored = false;
    game.cheatsOn = true;
    game.position = 5;
    game.released = 0;
    for (int k = 0; k < 5; ++k) Show(kHeldBalloon + k, 1);
    ShowHud(0, 0, 0);
    ShowHero(0, 1);
    ShowStrip(0);
    SetFrame(kMarker, 5);
    Show(kMarker, 1);
    Show(kFigure + 5, 1);
  }
  // Has to come before the two loops below, which create one hidden sprite for each id in the
  // pools it fills.
  game.BuildPools();
  for (const Balloon& b : game.freeBalloons) {
    AddObject(0x80B05, b.id);
    Show(b.id, 0);
    SetDrawOrder(b.id, 3000);
  }
  // A walker is made of five sprites; entry j of both tables belongs to ids[j], and only ids[0]
  // gets the mask.
  const DataId walkerData[5] = {0x80B0A, 0x80B07, 0x80B09, 0x80B08, 0x80B0B};
  const uint16_t walkerOrder[5] = {1000, 1000, 1000, 1500, 1500};
  for (const Walker& w : game.freeWalkers)
    for (int j = 0; j < 5; ++j) {
      AddObject(walkerData[j], w.ids[static_cast<size_t>(j)]);
      Show(w.ids[static_cast<size_t>(j)], 0);
      SetDrawOrder(w.ids[static_cast<size_t>(j)], walkerOrder[j]);
      if (j == 0)
        if (auto* s = Find<CSprite>(w.ids[0])) {
          s->SetMaskEnabled(1);
          s->SetMaskBits(0x4000000);
        }
    }
  game.jumpIndex = 0;
  if (!StoryMode()) PlayMusic(kMusic, 1);
  ArmSeed();
  return CScene::Enter();
}

// Steps run in a fixed order: late reset, game over, start delay, play, then the story's offer to
// begin. A game that is not running skips the play part but can still be started.
int CBalloonHelp::OnEvent(const SceneMessage& m) {
  Game& game = g.game;
  SceneStage stage(*this);
  if (!game.entered) {
    SeedIfArmed();
    game.ResetValues(Difficulty(), StoryMode() != 0);
    if (!StoryMode()) game.TakeRow(0, stage, false);
    game.entered = true;
  }
  // In story play GameOver returns 1 with running cleared, so this same message carries on below
  // as a waiting scene.
  if (game.gameOver && GameOver() == 0) return 0;
  bool play = true;
  if (TimerExpired(kTimerStartDelay)) {
    game.running = true;
    game.inputIgnored = false;
  } else if (!game.running) {
    play = false;
  }
  if (play) {
    if (CheatWords() == 0) return 0;
    // At most one tick runs per message, and the timer is started again only afterwards, so a long
    // gap is not made up with extra ticks.
    if (TimerExpired(kTimerTick)) {
      if (game.Tick(stage, SceneDraws()) == TickEnd::kFreePlayWon) return FreePlayWon();
      StartTimer(kTimerTick, g.tickPeriod);
      if (game.PrizeStep(stage)) {
        if (Engine()) Engine()->GiveItem(kPrizeItem);
        // Setting this now also keeps the block at the end of this method from switching
        // kPrizeNode off again in the same message.
        SetVar(kVarPrizeWon, 1);
        stage.SetNode(kPrizeNode, true);
        Show(kMeter, 0);
        Show(kLevelDisplay, 0);
      }
    }
    // Runs on each message while playing, not only on ticks, since the release has its own timer.
    game.ReleaseTimerStep(stage);
    if (!game.inputIgnored && game.InputStep(m.code, m.worldX, stage)) PutPointerAt(400, 300);
  }
  if (StoryMode() && Var(kVarPrizeWon) == 0) {
    stage.SetNode(kPrizeNode, false);
    if (IsActionChosen(m.code) && static_cast<ObjectId>(m.objectId) == kCharacter) StartStoryGame();
  }
  return 1;
}

// Free play says a line chosen by the score and ends, while story play goes back to waiting for
// the character. Clearing gameOver at the start keeps the next message from coming here again.
int CBalloonHelp::GameOver() {
  Game& game = g.game;
  SceneStage stage(*this);
  MakeHot(kCharacter);
  game.running = false;
  game.gameOver = false;
  game.waiting = 0;
  game.falling = 0;
  if (!StoryMode()) {
    // A line number of 0 means there is nothing to say for this score.
    if (const int32_t line = ClosingLine(game.score)) SayLineAndWait(line);
    SleepDetached(300);
    return EndFreePlay();
  }
  FadeOutAndWait();
  // The field is cleared and the waiting view restored between the two fades, so the change is not
  // seen.
  game.ClearField(stage);
  game.ShowHeld(stage, false);
  for (int p = 0; p < 6; ++p) Show(kFigure + p, 0);
  PlayMusic(kMenuMusic, 1);
  Show(kMarker, 0);
  ShowHero(1, 1);
  ShowHud(1, 0, 1);
  ShowStrip(1);
  ShowCursor(1, 1);
  FadeIn();
  if (Var(kVarDemonstration) == 1) {
    SetVar(kVarDemonstration, 0);
    stage.SayLine(474);
    SetInput(1, 1);
    ShowCursor(1, 1);
    game.cheatsOn = true;
  } else {
    stage.SayLine(Var(kVarPrizeWon) == 1 ? 500 : 476);
  }
  return 1;
}

int CBalloonHelp::FreePlayWon() {
  SayLineAndWait(501);
  SleepDetached(300);
  return EndFreePlay();
}

// Each condition calls TestCheatWord before it looks at cheatsOn, so the words are tested even
// while cheats are off.
int CBalloonHelp::CheatWords() {
  Game& game = g.game;
  CGameEngine* e = Engine();
  if (!e) return 1;
  SceneStage stage(*this);
  if (e->TestCheatWord("zimpoqu") && game.cheatsOn) {
    if (!StoryMode()) {
      game.score = 500;
      game.walkersToSend = 0;
      game.ShowDigits(stage);
      return FreePlayWon();
    }
    StoryJump(kLastLevel);
  }
  if (e->TestCheatWord("yarblicket") && game.cheatsOn) {
    if (!StoryMode())
      game.NearlyWon(stage);
    else
      StoryJump(5);
  }
  if (e->TestCheatWord("hupskarov") && game.cheatsOn && StoryMode()) {
    FadeOutAndWait();
    game.StoryLevelUp(stage);
    FadeIn();
    stage.SayLine(483);
    game.score = 0;
    SetFrame(kMeter, 1);
    game.LoadRow(game.level, stage);
  }
  return 1;
}

// Only moves forward: at level 5 a jump to 5 just fades out and in, while at level 3 it clears the
// field and loads row 5. Reaching kLastLevel turns the words off until cheatsOn is set again, as
// Enter does.
void CBalloonHelp::StoryJump(int32_t toLevel) {
  Game& game = g.game;
  SceneStage stage(*this);
  FadeOutAndWait();
  if (game.level >= toLevel) {
    FadeIn();
    return;
  }
  game.ClearField(stage);
  game.level = toLevel;
  if (toLevel == kLastLevel) game.cheatsOn = false;
  SetFrame(kLevelDisplay, static_cast<uint32_t>(toLevel));
  FadeIn();
  stage.SayLine(483);
  game.score = 0;
  SetFrame(kMeter, 1);
  game.LoadRow(toLevel, stage);
}

// Prepares the board but does not set running; OnEvent does that when the 500 ms timer expires.
// Position, marker frame and figure all use 5 and must agree.
void CBalloonHelp::StartStoryGame() {
  Game& game = g.game;
  SceneStage stage(*this);
  ShowCursor(0, 1);
  RemoveHot(kCharacter);
  game.position = 5;
  game.released = 0;
  game.LoadRow(game.level, stage);
  Show(kMarker, 1);
  SetFrame(kMarker, 5);
  game.PlacementStep(stage);
  game.ShowHeld(stage, true);
  ShowHud(0, 0, 0);
  ShowHero(0, 1);
  ShowStrip(0);
  Show(kFigure + 5, 1);
  StartTimer(kTimerStartDelay, 500);
  PlayMusic(kMusic, 1);
}

int CBalloonHelp::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  Game& game = g.game;
  SceneStage stage(*this);
  if (node == 473 && choice == 1) {
    // Sets running directly, because the start-delay path would also clear inputIgnored and let
    // the player steer the demonstration.
    game.running = true;
    game.releaseInterval = 1000;
    game.walkersToSend = 5;
    StartTimer(kTimerRelease, 1000);
    game.stopChance = 100;
    game.jumpChance = 100;
    PlayMusic(kMusic, 1);
  } else if (node >= 484 && node <= 492 && node % 2 == 0) {
    game.score = 0;
    SetFrame(kMeter, 1);
    game.LoadRow(game.level, stage);
  }
  return 1;
}
