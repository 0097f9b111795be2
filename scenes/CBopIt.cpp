/*
 * Runs a game in which items are launched, bounced on a paddle that follows the pointer and caught
 * in baskets, level by level. Start configures a Game object that outlives the scene and creates
 * the fixed objects, StartPlay begins a round, and LevelSetUp makes the pictures and items of a
 * level. On each tick OnEvent moves the paddle and the flights and passes the outcome to
 * AfterFlight, which picks what follows. In story play the dialogue also steers: certain lines
 * launch a reward or switch on the machine. Input and cursor are taken away for play, so each path
 * that ends it in story play has to give them back.
 */
#include "scenes/CBopIt.h"

#include "adventure/CCharacterAnim.h"
#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFXMask.h"
#include "engine/CSoundBase.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/SceneStage.h"
#include "scenes/rules/BopItRules.h"

using namespace bopit;

namespace {

constexpr StateVarId kVarAllWon = 0x10C02, kVarPrizeTaken = 0x10C03, kVarMachineOn = 0x10C04;
constexpr ItemId kPrizeItem = 0xA2C01;
constexpr DataId kPrizePicture = 0x42C01;
constexpr MusicId kMusic = 0xC000D;
constexpr DataId kMusicData = 0x200000D;
constexpr ObjectId kMask = 0x6000D;
constexpr ObjectId kPaddleBox = 0x1000C2, kSpeakerBox = 0x1000C3, kSpeaker = 0x20C1D;
constexpr ObjectId kBasketRegion = 0xE0C05;  // + station
constexpr ObjectId kReturnZone = 0xE0C11;
constexpr ObjectId kPanel = 0x10C33;
constexpr ObjectId kLauncher = 0xE0C01;
constexpr ObjectId kMachineNoise = 0xD0C03, kSwitchOn = 0xD0C04, kFanfare = 0xD0C0A;
constexpr uint32_t kMask2 = 0x2000000;

struct BopState {
  Game game;
  // Holds until Start replaces it with StepPeriodMs().
  uint32_t tickPeriod = 15;
};
BopState g;

}  // namespace

void CBopIt::ResetState() { g = BopState{}; }

int CBopIt::OnRegister() {
  // Declares a run of ids, so kVarLevelsWon must not lie above the other three; kVarAllWon and
  // kVarPrizeTaken are covered by lying between the ends.
  for (StateVarId v = kVarLevelsWon; v <= kVarMachineOn; ++v) DeclareVar(v, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  if (State()) State()->DeclareItem(kPrizeItem, kPrizePicture);
  return 1;
}

int CBopIt::Start() {
  Game& game = g.game;
  CGameEngine* e = Engine();
  if (e) e->LoadSceneArchive("K12", GetDisc());
  g.tickPeriod = static_cast<uint32_t>(StepPeriodMs());
  auto* mask = dynamic_cast<CFXMask*>(AddObject(0x800000D, kMask));
  if (e && mask) e->SetFXMask(mask);
  // A savegame is outside data: the levels won index the rewards.
  game.Configure(Difficulty(), StoryMode() != 0, Var(kVarLevelsWon), Var(kVarAllWon));
  auto masked = [this](ObjectId id) {
    if (auto* s = Find<CSprite>(id)) {
      s->SetMaskEnabled(1);
      s->SetMaskBits(kMask2);
    }
  };
  AddObject(0, kSpeakerBox);
  // Once all is won there is nothing to play, so baskets, paddle and return zones are not created;
  // code that uses them has to check finished.
  if (!game.finished) {
    auto* box = dynamic_cast<CContainer*>(AddObject(0, kPaddleBox));
    for (int i = 0; i < game.row.stations; ++i) {
      const ObjectId basket = BasketObject(i);
      AddObject(LeftSide(i) ? 0x40C01 : 0x40C02, basket);
      Place(basket, BasketAt(i).x, BasketAt(i).y);
      // Draw orders in this room build up from here: baskets and paddle 51000, station pictures
      // 52000, basket and return regions 53000, flying pieces 54000, the prize 55000.
      SetDrawOrder(basket, 51000);
      const Rect r = BasketRegion(i);
      AddObject(0, kBasketRegion + i);
      PlaceRegion(kBasketRegion + i, r.x, r.y, r.w, r.h);
      SetDrawOrder(kBasketRegion + i, 53000);
    }
    CObject* paddle = AddObject(0x40C28, kPaddle);
    Place(kPaddle, kCentreX, kPaddleY);
    SetDrawOrder(kPaddle, 51000);
    Show(kPaddle, 0);
    CObject* region = AddObject(0, kPaddleRegion);
    const Rect pr = PaddleRegion(kCentreX);
    PlaceRegion(kPaddleRegion, pr.x, pr.y, pr.w, pr.h);
    SetDrawOrder(kPaddleRegion, 3000);
    // Paddle and region share one container, and the mask bit is set on that container below, not
    // on the paddle.
    if (box) {
      if (paddle) box->AddChild(paddle);
      if (region) box->AddChild(region);
    }
    for (int z = 0; z < 2; ++z) {
      AddObject(0, kReturnZone + z);
      const Rect r = ReturnZone(z);
      PlaceRegion(kReturnZone + z, r.x, r.y, r.w, r.h);
      SetDrawOrder(kReturnZone + z, 53000);
    }
    masked(kPaddleBox);
    if (mask) mask->SetZoneRows(1, 0, 599);
  }
  game.progressFrame = 1;
  game.progressIndex = 0;
  for (int j = 0; j < 30; ++j) {
    // Thirty markers in groups of six, each group with its own animation: j = 13 gives 13 / 6 = 2
    // and so data 0x80C03.
    AddObject(0x80C01 + j / 6, kProgress + j);
    Place(kProgress + j, ProgressAt(j).x, ProgressAt(j).y);
  }
  // Game outlives the visit, so records from an earlier Start would otherwise stay in the list
  // beside the new ones.
  game.flights.clear();
  // Creates one hidden piece and returns its flight record. The contact point is the bottom middle
  // of the picture: an 80 by 60 frame gives 40 and 60, and originX 400 - 40 = 360 centres it on x
  // 400. Without a sprite the size stays 0.
  auto piece = [&](ObjectId id, DataId data, int32_t height) {
    AddObject(data, id);
    FlightRecord r;
    POINT size{};
    if (auto* s = Find<CSprite>(id)) s->GetFrameSize(&size, 0);
    r.contactDx = size.x / 2;
    r.contactDy = size.y;
    r.sprite = id;
    r.kind = 0;
    r.direction = 1;
    r.span = kRewardSpan;
    r.originX = 400 - r.contactDx;
    r.originY = 495;
    r.angle = 0;
    r.height = height;
    masked(id);
    SetDrawOrder(id, 54000);
    Place(id, r.originX, r.originY);
    Show(id, 0);
    return r;
  };
  for (int r = 0; r < kLevels; ++r) {
    AddObject(0x80C07 + r, kReward + r);
    if (auto* a = Find<CAnimation>(kReward + r)) a->SetPlayCount(1);
    Place(kReward + r, RewardAt(r).x, RewardAt(r).y);
    AddObject(0x800C05 + r, kRewardSound + r);
    SetLoopCount(kRewardSound + r, 1);
    const FlightRecord rec = piece(kRewardPiece + r, 0x40C22 + r, kRewardHeight);
    // Rewards already won stay visible and their pieces are not queued. With level 2, rewards 0
    // and 1 show, and the list starts with piece 2.
    if (r >= game.level) {
      Show(kReward + r, 0);
      game.flights.push_back(rec);
    }
  }
  // Queued last whatever the level, so the list is never empty after Start.
  game.flights.push_back(piece(kExtraPiece, 0x40C27, kExtraHeight));
  // The data id is built from the low 16 bits of the sound's own id: 0xD0C03 becomes 0x800C03.
  for (ObjectId s : {kSoundBounce, kSoundCaught, kMachineNoise, kSwitchOn, kFanfare, kSoundReturned, kSoundPieceThrown,
                     kSoundWrongBasket})
    AddObject(0x800000 + (s & 0xFFFF), s);
  CObject* speaker = AddObject(0x80C06, kSpeaker);
  if (auto* box = Find<CContainer>(kSpeakerBox); box && speaker) {
    box->AddChild(speaker);
    box->SetMainMemberId(kSpeaker);
  }
  if (auto* a = Find<CAnimation>(kSpeaker)) a->SetLinkedId(kSpeaker);
  Place(kSpeaker, -100, -100);
  AddObject(0x80C06, kUnits);
  Place(kUnits, 759, 17);
  AddObject(0x80C06, kTens);
  Place(kTens, 736, 17);
  AddObject(0x40C29, kPanel);
  Place(kPanel, 729, 10);
  AddObject(0x40C2A, kPrize);
  Place(kPrize, 487, 378);
  for (ObjectId id : {kPrize, kUnits, kTens, kPanel}) Show(id, 0);
  SetDrawOrder(kUnits, 40000);
  SetDrawOrder(kTens, 40000);
  SetDrawOrder(kPanel, 39000);
  SetDrawOrder(kPrize, 55000);
  if (auto* s = Find<CSprite>(kPrize)) s->pixelExact = 0;
  // Adds the timers as one run of ids; a new one needs an id inside the range or an AddTimer of
  // its own.
  for (ObjectId t = kTimerTick; t <= kTimerBlink; ++t) AddTimer(t);
  StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
  const struct {
    ObjectId id;
    int32_t x, y, w, h;
    uint16_t order;
  } regions[] = {{kLauncher, 332, 460, 137, 60, 50000},
                 {0xE0C02, 38, 319, 183, 104, 50000},
                 {0xE0C03, 405, 123, 275, 264, 50000},
                 {0xE0C04, 252, 281, 137, 78, 5000}};
  for (const auto& r : regions) {
    AddObject(0, r.id);
    PlaceRegion(r.id, r.x, r.y, r.w, r.h);
    SetDrawOrder(r.id, r.order);
    MakeHot(r.id);
  }
  MakeHot(kPrize);
  // kSwitchOn and kFanfare must come to an end: OnEvent waits for the first before it returns
  // input, and RewardFlightEnd waits for the second.
  for (ObjectId s : {kSoundBounce, kSoundCaught, kSwitchOn, kFanfare, kSoundReturned, kSoundPieceThrown, kSoundWrongBasket})
    SetLoopCount(s, 1);
  SetLoopCount(kMachineNoise, 0);
  return CScene::Start();
}

int CBopIt::Enter() {
  Game& game = g.game;
  SceneStage stage(*this);
  PlayMusic(kMusic, 0);
  if (!StoryMode()) {
    game.unitsFrame = game.tensFrame = 1;
    ShowHud(1, 0, 0);
    ShowStrip(0);
    for (ObjectId id : {kUnits, kTens, kPanel}) Show(id, 1);
    game.ShowDigits(stage);
    stage.SetNode(508, false);
    if (Engine()) Engine()->PlayDialogText(510);
    // Play is only requested here; the first OnEvent picks this up and calls StartPlay, which
    // waits until the dialogue is idle.
    game.startRequested = 1;
  } else {
    ShowHud(0, 0, 1);
    ShowStrip(1);
    ShowCursor(1, 1);
    // Markers of levels already won are put on their last frame: level 2 covers markers 0 to 11
    // and the index goes on at 12. The bound of 30 keeps the loop inside the markers that Start
    // created.
    for (int32_t j = 0; j < 6 * game.level && j < 30; ++j) stage.ToLastFrame(kProgress + static_cast<uint32_t>(j));
    game.progressIndex = 6 * game.level;
    if (Engine()) Engine()->PlayDialogLine(502);
    if (Var(kVarMachineOn) == 1) PlaySound(kMachineNoise);
    if (game.finished) Show(kPrize, Var(kVarPrizeTaken) == 0 ? 1 : 0);
  }
  SetInput(1, 1);
  ShowCursor(1, 1);
  PlaceHero(277, 409);
  ShowHero(1, 1);
  FaceHero(315);
  game.blinkOn = false;
  return CScene::Enter();
}

// Waits for the dialogue, then builds the level if there is none yet. If one is already built, its
// items are kept and Redirect is called with new draws.
void CBopIt::StartPlay() {
  Game& game = g.game;
  WaitDialogIdle();
  if (!game.levelBuilt) {
    ArmSeed();
    SeedIfArmed();
    LevelSetUp();
  } else {
    game.Redirect(SceneDraws());
    StopTimer(kTimerLaunch);
    StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
  }
  // Pointer and paddle start from the same x. PaddleStep reads the pointer's position, so without
  // this the paddle would be steered from wherever the player last clicked.
  PutPointerAt(kCentreX, kCentreY);
  game.paddleX = kCentreX;
  Place(kPaddle, kCentreX, kPaddleY);
  Show(kPaddle, 1);
  StartTimer(kTimerTick, g.tickPeriod);
  game.phase = 1;
  SetInput(0, 1);
  ShowCursor(0, 1);
  ShowStrip(0);
  // Replaces the random time that both branches set above, so the first launch is due almost at
  // once.
  StartTimer(kTimerLaunch, 1);
  game.playing = 1;
}

// Handles a requested start, the tick, the rewards of a finished story, the closing blink, the
// prize and the machine's switch-on, in that order. Some steps wait inside, so one call can last
// as long as a spoken line.
int CBopIt::OnEvent(const SceneMessage& m) {
  Game& game = g.game;
  SceneStage stage(*this);
  const bool launcher = IsActionChosen(m.code) && static_cast<ObjectId>(m.objectId) == kLauncher;
  bool play = true;
  if (launcher || game.startRequested) {
    game.startRequested = 0;
    if (game.finished)
      play = false;
    else
      StartPlay();
  }
  if (play && !game.finished) {
    if (TimerExpired(kTimerTick)) {
      // Started again before the step, because AfterFlight may sit through dialogue, sounds and
      // animations.
      StartTimer(kTimerTick, g.tickPeriod);
      if (game.phase == 1) {
        // PaddleStep returns an x only when the pointer has to be put back; otherwise it is left
        // where it is.
        if (const auto back = game.PaddleStep(m.worldX)) PutPointerAt(*back, kCentreY);
        if (game.playing) AfterFlight(static_cast<int>(game.FlightStep(stage)));
        CheatWords();
      } else if (game.phase == 2) {
        AfterFlight(static_cast<int>(game.FlightStep(stage)));
      }
      game.PaddlePlacement(stage);
    }
  } else if (game.finished && StoryMode()) {
    auto* current = Find<CAnimation>(kReward + static_cast<ObjectId>(game.rewardCursor));
    // A missing animation counts as finished, so the cycle moves on instead of stopping at that
    // reward.
    game.RewardCycleStep(stage, !current || current->finished != 0);
  }
  // BlinkStep stands before the mode test, so it runs in both modes, but only free play leaves the
  // room when it returns true.
  if (game.blinkOn && game.BlinkStep(stage) && !StoryMode()) return BlinkEnd();
  if (IsActionChosen(m.code) && static_cast<ObjectId>(m.objectId) == kPrize) {
    if (Engine()) Engine()->GiveItem(kPrizeItem);
    SetVar(kVarPrizeTaken, 1);
    Show(kPrize, 0);
  }
  auto* switchOn = Find<CSoundBase>(kSwitchOn);
  // A missing sound counts as done; otherwise the input taken at node 522 would not come back.
  if (game.machinePending && (!switchOn || switchOn->IsDone())) {
    // Every switch-on gives the input back; the mark is set once.
    if (Var(kVarMachineOn) == 0) SetVar(kVarMachineOn, 1);
    game.machinePending = 0;
    PlaySound(kMachineNoise);
    SetInput(1, 1);
    ShowCursor(1, 1);
  }
  return 1;
}

// Takes a FlightEnd passed as an int. A failed story round gives back the input and cursor that
// StartPlay took, while a failed free-play round needs nothing more here.
void CBopIt::AfterFlight(int end) {
  switch (static_cast<FlightEnd>(end)) {
    case FlightEnd::kStoryFailed:
      SetInput(1, 1);
      ShowCursor(1, 1);
      break;
    case FlightEnd::kFreeLevelWon:
      FreeLevelWon();
      break;
    case FlightEnd::kRewardEnd:
      RewardFlightEnd();
      break;
    case FlightEnd::kFreeFailed:
    case FlightEnd::kGoOn:
      break;
  }
}

int CBopIt::BlinkEnd() {
  WaitDialogIdle();
  CCharacterAnim* hero = Engine() ? Engine()->hero : nullptr;
  // A hidden hero counts as ready, so the wait cannot hang on an action that is not being shown.
  if (hero) WaitUntil([hero] { return hero->visible == 0 || hero->actionDone != 0; });
  SleepDetached(500);
  SetInput(1, 1);
  ShowCursor(1, 1);
  return EndFreePlay();
}

// Either closes the game or builds the next level. When EndsAtSetUp is true no items are made:
// story play records that all is won, and free play starts the blink that leads to BlinkEnd.
void CBopIt::LevelSetUp() {
  Game& game = g.game;
  SceneStage stage(*this);
  if (game.EndsAtSetUp()) {
    if (StoryMode()) {
      SetInput(1, 1);
      ShowCursor(1, 1);
      ShowStrip(1);
      SetVar(kVarAllWon, 1);
    } else {
      game.blinkOn = true;
      Show(kUnits, 0);
      Show(kTens, 0);
      StartTimer(kTimerBlink, kBlinkHiddenMs);
    }
    return;
  }
  CGameEngine* e = Engine();
  const LevelPlan plan = PlanLevel(game.row.stations, game.itemsPerLevel, SceneDraws());
  game.queue.clear();
  game.inFlight.clear();
  // Each level owns six data ids in a row: level 2 starts at kItemData + 12, and kind 3 there is
  // kItemData + 15. A kind above 5 would run into the next level's pictures.
  const DataId levelData = kItemData + 6 * static_cast<DataId>(game.level);
  for (size_t i = 0; i < plan.stationKinds.size(); ++i) {
    const int32_t kind = plan.stationKinds[i];
    game.stationKinds[i] = kind;
    const ObjectId picture = kStationPicture + static_cast<ObjectId>(i);
    // An id already in the room keeps its first object.
    if (game.levelBuilt && e) e->RemoveSceneObject(picture, 0);
    AddObject(levelData + static_cast<DataId>(kind), picture);
    Place(picture, PictureAt(static_cast<int>(i)).x, PictureAt(static_cast<int>(i)).y);
    SetDrawOrder(picture, 52000);
  }
  game.levelBuilt = 1;
  for (const LevelPlan::Item& item : plan.items) {
    const ObjectId id = kItem + static_cast<ObjectId>(item.n);
    // Only ids used by the previous level are removed first. If that level had 10 items, item 11
    // is simply added.
    if (game.itemsBuilt && item.n <= game.builtItemCount && e) e->RemoveSceneObject(id, 0);
    AddObject(levelData + static_cast<DataId>(item.kind), id);
    FlightRecord r;
    POINT size{};
    if (auto* s = Find<CSprite>(id)) {
      s->GetFrameSize(&size, 0);
      s->SetMaskEnabled(1);
      s->SetMaskBits(kMask2);
    }
    r.contactDx = size.x / 2;
    r.contactDy = size.y;
    r.sprite = id;
    r.kind = item.kind;
    r.direction = item.direction;
    // The sign carries the direction: non-zero gives a positive span, zero a negative one.
    r.span = item.direction ? kLaunchSpan : -kLaunchSpan;
    SetDrawOrder(id, 54000);
    Show(id, 0);
    game.queue.push_back(r);
  }
  game.itemsBuilt = 1;
  game.builtItemCount = game.itemsPerLevel;
  // A copy of the complete queue, taken before any item has been launched from it.
  game.backup = game.queue;
  StopTimer(kTimerLaunch);
  StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
}

void CBopIt::FreeLevelWon() {
  Game& game = g.game;
  SceneStage stage(*this);
  game.HideStations(stage);
  // Uses the level just won, so it must come before FreeNextLevel: winning level 0 switches off
  // node 546, and the text said afterwards for level 1 is 512.
  stage.SetNode(static_cast<uint32_t>(546 + game.level), false);
  if (Engine()) Engine()->PlayDialogLine(551);
  // From level 4 on there is no wait here; BlinkEnd waits for the line before the room is left.
  if (game.level < 4) WaitDialogIdle();
  game.FreeNextLevel();
  if (game.level < kLevels) {
    LevelSetUp();
    Show(kPaddle, 1);
    SayTextAndWait(510 + 2 * game.level);
  } else {
    LevelSetUp();
  }
}

// Reached when a reward flight lands, or straight from the dialogue when there was nothing to
// throw. game.level already counts the level just won, so level 3 shows reward 2 and then says
// text 515.
void CBopIt::RewardFlightEnd() {
  Game& game = g.game;
  SceneStage stage(*this);
  game.ClearFlight(stage);
  const int32_t won = game.level > 0 ? game.level - 1 : 0;
  const ObjectId reward = kReward + static_cast<ObjectId>(won);
  Show(reward, 1);
  if (game.level >= kLevels) Show(kPrize, 1);
  PlaySound(kFanfare);
  // Fanfare and animation run one after the other; both waits are needed, or the next text and
  // level would start over them.
  WaitSoundDone(kFanfare);
  StartAnimation(reward);
  PlaySound(kRewardSound + static_cast<ObjectId>(won));
  WaitAnimFinished(reward);
  stage.ToFirstFrame(reward);
  if (game.level < kLevels) {
    SayTextAndWait(509 + 2 * game.level);
    game.playing = 1;
    game.phase = 1;
    Show(kPaddle, 1);
  } else if (Engine()) {
    Engine()->PlayDialogLine(545);
  }
  // Comes last, after level and phase are settled. When EndsAtSetUp is true this call records the
  // story as won.
  LevelSetUp();
}

void CBopIt::CheatWords() {
  Game& game = g.game;
  CGameEngine* e = Engine();
  if (!e) return;
  SceneStage stage(*this);
  // Asked again for each word, so a word that ends play also blocks the ones tested after it in
  // the same call.
  auto may = [&game] { return !game.finished && game.playing == 1; };
  if (e->TestCheatWord("zimpoqu") && may()) {
    game.ClearPlay(stage);
    if (StoryMode()) {
      game.StoryJump(kLevels, stage);
    } else {
      game.FreeWin(stage);
      LevelSetUp();
    }
  }
  if (e->TestCheatWord("yarblicket") && may()) {
    game.ClearPlay(stage);
    if (StoryMode())
      game.StoryJump(kLevels - 1, stage);
    else
      game.FreeNearlyWin(stage);
  }
  if (e->TestCheatWord("hupskarov") && may()) {
    game.ClearPlay(stage);
    if (StoryMode()) {
      game.StoryNext(stage);
    } else {
      // FreeNextFirst decides how the line is given: true plays it and waits for it to end, false
      // only passes it on as a comment.
      if (game.FreeNextFirst(stage)) {
        e->PlayDialogLine(551);
        WaitDialogIdle();
      } else {
        stage.SayComment(551);
      }
      game.FreeNextLevel();
      LevelSetUp();
      // Level 0 would give text 510, the one Enter plays itself, so it is not said again here.
      if (game.level != 0) SayTextAndWait(510 + 2 * game.level);
    }
  }
}

int CBopIt::OnDialogLine(uint8_t, int32_t node, int32_t) {
  Game& game = g.game;
  SceneStage stage(*this);
  if (node >= 540 && node <= 544) {
    // Nothing left to throw: the flight ends at once with its reward.
    if (!game.StartRewardFlight(node, stage)) RewardFlightEnd();
  } else if (node == 522) {
    for (uint32_t n : {525u, 528u, 531u}) stage.SetNode(n, false);
    // Input stays off from here until OnEvent sees the switch-on sound finish and starts the
    // machine noise.
    game.machinePending = 1;
    PlaySound(kSwitchOn);
    SetInput(0, 1);
    ShowCursor(0, 1);
  }
  return 1;
}
