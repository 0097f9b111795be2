/*
 * Runs a board race in which the player's piece, index 0, takes turns with computer-run opponents.
 * Start builds the task tables, the pieces and the scene objects; Enter leaves the race idle until
 * a start is requested. OnEvent then carries it from state to state: spinner, task, walk, landing
 * and turn order, with opponents going straight from their answer to a walk. A penalty spin breaks
 * into this cycle until EndPenalty hands the turn back to the player. OnFrame does the running
 * visual work, such as fades, footsteps and cursor. The methods hand over to each other through
 * the shared g_state.
 */
#include "scenes/CTirrick.h"

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "adventure/IDialogControl.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CSprite.h"

using namespace boardrace;

namespace {

// Lives outside the scene object, so what one visit leaves here is still present at the next.
// Enter puts back just a few fields; StartRace does the rest.
TirrickState g_state;

// The host and the lane prizes.
constexpr uint32_t kHost = 0x100071;
constexpr uint32_t kHostIdle = 0x20708;
constexpr uint32_t kHostQuiet = 0x20709;
constexpr uint32_t kHostTalking = 0x20707;
constexpr uint32_t kHostGesture = 0x2070A;
constexpr uint32_t kPrizeSprites = 0x107F4;
// Indexed by piece. OnFrame hides the prize of a piece during that piece's winning animation, and
// EndRace shows them all again in story mode.
constexpr int32_t kPrizeAt[kPieces][2] = {{1556, 383}, {1509, 331}, {1466, 278}};

// The spinner and the tasks.
constexpr uint32_t kSpinner = 0x2073E;
// First of five ids in a row; the loops over them use a literal 5.
constexpr uint32_t kCardFrames = 0x107AA;
constexpr uint32_t kRepeatButton = 0x2073D;
constexpr uint32_t kRightMark = 0x2073F;
constexpr uint32_t kWrongMark = 0x20740;
// Each of these four ids is the first of three in a row. The offset from the base is the card's
// index, and the number with the same offset belongs to that card, so the runs must stay whole and
// must not overlap.
constexpr uint32_t kForwardCards = 0x20701;
constexpr uint32_t kBackwardCards = 0x20704;
constexpr uint32_t kForwardNumbers = 0x20741;
constexpr uint32_t kBackwardNumbers = 0x20744;

// Sounds.
constexpr uint32_t kRetreatSound = 0xD0701;
constexpr uint32_t kWinningSound = 0xD0702;
constexpr uint32_t kRightSound = 0xD0703;
constexpr uint32_t kAdvanceSound = 0xD0704;
constexpr uint32_t kWrongSound = 0xD0705;
constexpr uint32_t kBackwardNumberSound = 0xD0706;
constexpr uint32_t kForwardNumberSound = 0xD0707;
constexpr uint32_t kStrikeSound = 0xD0708;
constexpr uint32_t kPenaltyLoop = 0xD0709;
constexpr uint32_t kTickSound = 0xD070C;
constexpr uint32_t kSounds[] = {0xD0701, 0xD0702, 0xD0703, 0xD0704, 0xD0705, 0xD0706,
                                0xD0707, 0xD0708, 0xD0709, 0xD070A, 0xD070B, 0xD070C};

// The timer ids must stay consecutive: CreateObjects adds them by counting from kSpinTimer to
// kLayoutTimer.
constexpr uint32_t kSpinTimer = 0xF0001;
constexpr uint32_t kWalkTimer = 0xF0002;
constexpr uint32_t kFadeTimer = 0xF0003;
constexpr uint32_t kLayoutTimer = 0xF0004;
constexpr uint32_t kLayoutMs = 3000;

constexpr StateVarId kWonAlone = 0x10701;  // opponents' handicaps follow it
constexpr ItemId kPrize = 0xA2701;
constexpr uint32_t kPrizePicture = 0x42701;
constexpr MusicId kHostMusic = 0xC000F;
constexpr MusicId kRaceMusic = 0xC0008;

constexpr int32_t kHeroX = 1200;
constexpr int32_t kHeroY = 472;
constexpr int32_t kFacingHost = 225;
constexpr int32_t kFacingPlayer = 315;

bool Struck(uint32_t p) { return g_state.pieces[p].status == kStruck; }

}  // namespace

TirrickState& Tirrick() { return g_state; }
// Drops the task tables and pieces too. Start makes both, StartRace does not make the tables, so a
// reset has to come before Start, not between races.
void ResetTirrickState() { g_state = TirrickState{}; }

// ---- small helpers -------------------------------------------------------------

int32_t CTirrick::AnimFinished(uint32_t id) const {
  auto* a = Find<CAnimation>(id);
  // A missing animation counts as finished, so a step that polls for the end goes on instead of
  // waiting for good.
  return a ? a->finished : 1;
}

// Marks and numbers grow transparent as they play and go when done.
void CTirrick::HideAfterPlay(uint32_t id, int32_t factor) const {
  auto* a = Find<CAnimation>(id);
  // Hidden animations are left alone, which lets OnFrame call this on every mark and number
  // without knowing which are playing.
  if (!a || !a->visible) return;
  a->SetAlpha(PlayAlpha(static_cast<int32_t>(a->frame), factor));
  if (a->finished) a->SetVisible(0, 0);
}

// Takes the message's world coordinates, so it stays right when the board is scrolled. A hidden or
// missing sprite is never hit.
bool CTirrick::Hits(uint32_t id, const SceneMessage& m) const {
  auto* s = Find<CSprite>(id);
  return s && s->visible && s->HitTest(m.worldX, m.worldY, 1);
}

// A rate or play count of 0 means "leave as it is". If the animation does not exist, the draw
// order is not set either.
void CTirrick::SetUpAnimation(uint32_t id, uint8_t rate, uint32_t playCount, bool translucent, uint16_t order) {
  auto* a = Find<CAnimation>(id);
  if (!a) return;
  if (rate) a->SetFrameRate(rate);
  if (playCount) a->SetPlayCount(playCount);
  if (translucent) {
    a->SetTranslucent(1);
    a->SetForceTranslucent(1);
    // Alpha counts transparency here: 0 is fully opaque, and HideAfterPlay raises it as the
    // animation plays.
    a->SetAlpha(0);
  }
  SetDrawOrder(id, order);
}

// ---- registration, start and entry --------------------------------------------

int CTirrick::OnRegister() {
  // Declares the won flag and the two variables after it. OpponentStep and EndRace reach an
  // opponent's handicap as kWonAlone plus its piece index, so index 0 would be the flag itself.
  for (StateVarId v = kWonAlone; v <= kWonAlone + 2; ++v) DeclareVar(v, 0);
  if (CGameEngine* e = Engine()) {
    e->RegisterMusic(kHostMusic, 0x200000F);
    e->RegisterMusic(kRaceMusic, 0x2000008);
  }
  if (State()) State()->DeclareItem(kPrize, kPrizePicture);
  return CScene::OnRegister();
}

// The pieces must be made before CreateObjects, which reads their container and animation ids from
// g_state. Tables and pieces take the difficulty as it stands at this call.
int CTirrick::Start() {
  TirrickState& s = g_state;
  if (Engine()) Engine()->LoadSceneArchive("K07", GetDisc());
  s.walkPeriod = static_cast<uint32_t>(StepPeriodMs());
  s.tables = MakeTaskTables(Difficulty());
  for (uint32_t p = 0; p < kPieces; ++p) s.pieces[p] = MakePiece(p, Difficulty());
  CreateObjects();
  return CScene::Start();
}

// Creates what the race needs up front, mostly hidden, so that later steps just place and show.
// The square sprites are the exception: LayOutBoard makes them anew for each race.
void CTirrick::CreateObjects() {
  // The host.
  AddObject(0, kHost);
  const std::pair<uint32_t, uint32_t> host[] = {
      {kHostIdle, 0x80705}, {kHostQuiet, 0x80706}, {kHostTalking, 0x80707}, {kHostGesture, 0x80708}};
  auto* hostBox = Find<CContainer>(kHost);
  for (const auto& [id, data] : host) {
    CObject* o = AddObject(data, id);
    if (hostBox && o) hostBox->AddChild(o);
  }
  if (hostBox) hostBox->SetMainMemberId(kHostQuiet);
  if (auto* talking = Find<CAnimation>(kHostTalking)) talking->SetLinkedId(kHostQuiet);
  if (auto* gesture = Find<CAnimation>(kHostGesture)) gesture->SetPlayCount(1);
  Place(kHost, 1501, 223);
  // The container is hidden before the idle pose is shown; in the reverse order the hide would
  // have the last word.
  Show(kHost, 0);
  Show(kHostIdle, 1);
  for (uint32_t p = 0; p < kPieces; ++p) {
    AddObject(0x407AF + p, kPrizeSprites + p);
    Place(kPrizeSprites + p, kPrizeAt[p][0], kPrizeAt[p][1]);
  }

  // The spinner and the tasks.
  AddObject(0x80725, kSpinner);
  SetDrawOrder(kSpinner, 100);
  Show(kSpinner, 0);
  for (uint32_t k = 0; k < 5; ++k) {
    AddObject(0x40705, kCardFrames + k);
    SetDrawOrder(kCardFrames + k, 1000);
    Show(kCardFrames + k, 0);
  }
  AddObject(0x80704, kYesId);
  AddObject(0x80703, kNoId);
  AddObject(0x8070F, kRepeatButton);
  for (uint32_t id : {kYesId, kNoId, kRepeatButton}) {
    SetDrawOrder(id, 1000);
    Show(id, 0);
  }
  // Pictures count from 1 because data id 0x40705 itself is the card frame. Picture 1 uses 0x40706
  // and picture 169 uses 0x407AE, just below the first prize's 0x407AF.
  for (uint32_t n = 1; n <= 169; ++n) {
    AddObject(0x40705 + n, kPictureBase + n);
    SetDrawOrder(kPictureBase + n, 2000);
    Show(kPictureBase + n, 0);
  }
  AddObject(0x80716, kRightMark);
  AddObject(0x80717, kWrongMark);
  for (uint32_t id : {kRightMark, kWrongMark}) {
    SetUpAnimation(id, 25, 1, true, 3000);
    Show(id, 0);
  }
  // The three cards of one direction share the same data, so they look alike on the board and
  // differ by id alone.
  for (uint32_t k = 0; k < 3; ++k) {
    AddObject(0x80702, kForwardCards + k);
    AddObject(0x80701, kBackwardCards + k);
    AddObject(0x80710 + k, kForwardNumbers + k);
    AddObject(0x80713 + k, kBackwardNumbers + k);
    for (uint32_t card : {kForwardCards + k, kBackwardCards + k}) {
      SetDrawOrder(card, 5000);
      Show(card, 0);
      MakeHot(card);
    }
    for (uint32_t number : {kForwardNumbers + k, kBackwardNumbers + k}) {
      SetUpAnimation(number, 25, 1, true, 10000);
      Show(number, 0);
    }
  }

  // The pieces: every animation in its container, the container's order
  // first, then the marks', numbers' and penalty's own above it.
  for (uint32_t p = 0; p < kPieces; ++p) {
    const RacePiece& piece = g_state.pieces[p];
    AddObject(0, piece.container);
    auto* box = Find<CContainer>(piece.container);
    const auto anims = PieceAnimations(p);
    for (const auto& a : anims) {
      CObject* o = AddObject(a.data, a.id);
      if (box && o) box->AddChild(o);
    }
    // The order falls with the index: piece 0 gets 4000, piece 1 gets 3999. That puts the pieces
    // above the pictures at 2000 and below the step cards at 5000.
    SetDrawOrder(piece.container, static_cast<uint16_t>(4000 - p));
    for (const auto& a : anims) {
      SetUpAnimation(a.id, a.rate, a.playCount, a.translucent, a.order);
      if (a.pingPong)
        if (auto* anim = Find<CAnimation>(a.id)) anim->SetPingPong(1);
    }
    Show(piece.container, 0);
  }

  // Sounds: all once but the penalty's loop.
  for (uint32_t id : kSounds) {
    // The data id keeps the low 16 bits of the sound id: 0xD0701 becomes 0x800701.
    AddObject(0x800000 + (id & 0xFFFF), id);
    // The penalty's 0 makes it run on until EndPenalty or the story branch of EndRace stops it.
    SetLoopCount(id, id == kPenaltyLoop ? 0 : 1);
  }
  for (uint32_t t = kSpinTimer; t <= kLayoutTimer; ++t) AddTimer(t);
}

// In story mode the player talks to the host first, and OnDialogLine requests the start. In free
// play the request is made here, so the first event in the idle state starts the race.
int CTirrick::Enter() {
  TirrickState& s = g_state;
  FaceHero(kFacingHost);
  s.state = RACE_IDLE;
  s.taskSub = TASK_ASK;
  if (StoryMode()) {
    PlayMusic(kHostMusic, 0);
    PlaceHero(kHeroX, kHeroY);
    SetScroll(kHeroX, kHeroY);
    ShowHero(1, 1);
    MakeHot(kHost);
    ShowHud(1, 0, 1);
    ShowStrip(1);
    if (Engine()) Engine()->PlayDialogLine(125);
  } else {
    PlayMusic(kRaceMusic, 0);
    ShowHud(1, 0, 0);
    ShowStrip(0);
    // Must be cleared along with the request: RaceStartOrEnd would otherwise take a finished race
    // left in g_state for one to be ended.
    s.gameOver = 0;
    s.startRequest = 1;
    // Input stays off until StartRace has laid out the board and turns it on again.
    SetInput(0, 1);
    // Nothing shows until the race is set up.
    if (Engine()) Engine()->SetScreenBlanked(1);
  }
  SetCameraFollow(1);
  // The seed is armed here and taken by the first OnEvent, which does so before it makes any draw.
  ArmSeed();
  return CScene::Enter();
}

// ---- messages --------------------------------------------------------------------

// The base handler is not called: its 0 would end the worker.
int CTirrick::OnEvent(const SceneMessage& m) {
  SeedIfArmed();
  TirrickState& s = g_state;
  switch (s.state) {
    case RACE_IDLE:
      // The result is 0 when EndRace returns a 0 from EndFreePlay; it is passed on at once,
      // without testing cheat words.
      if (s.startRequest && RaceStartOrEnd() == 0) return 0;
      break;
    case RACE_SPIN:
      SpinStep(m);
      break;
    case RACE_TASK:
      TaskStep(m);
      break;
    case RACE_OPPONENT_TURN:
      OpponentStep();
      break;
    case RACE_WALK:
      if (TimerExpired(kWalkTimer)) {
        // Restarted before the step, so the time the step takes does not stretch the period. An
        // arriving step thus leaves the timer running, and StartWalk has to restart it.
        StartTimer(kWalkTimer, s.walkPeriod);
        WalkStep();
      }
      break;
    case RACE_SKIP:
      PenaltyStep();
      break;
    default:
      break;
  }
  CheckRaceWords();
  return 1;
}

int CTirrick::OnDialogLine(uint8_t flag, int32_t line, int32_t) {
  TirrickState& s = g_state;
  // These two lines lead from the talk into the race. With gameOver cleared, the request makes the
  // next idle event call StartRace and not EndRace.
  if (line == 133 || line == 134) {
    s.gameOver = 0;
    s.startRequest = 1;
    PlayMusic(kRaceMusic, 0);
  } else if (((line == 131 || line == 166) && flag == 1) || line == 168 || line == 170) {
    TurnHeroAndWait(kFacingHost);
  }
  return 1;
}

int CTirrick::OnDialogEvent(uint8_t choice, int32_t node, int32_t) {
  // The node that hands over the prize also disables nodes 132 and 134.
  if (node == 168) {
    if (CDialogEngine* d = DialogEngine()) {
      d->SetNodeEnabled(132, 0);
      d->SetNodeEnabled(134, 0);
    }
    if (Engine()) Engine()->GiveItem(kPrize);
    TurnHeroAndWait(kFacingPlayer);
  } else if (((node == 131 || node == 166) && choice == 0) || node == 170) {
    TurnHeroAndWait(kFacingPlayer);
  }
  return 1;
}

void CTirrick::CheckRaceWords() {
  CGameEngine* e = Engine();
  if (!e || !e->cheatMode) return;
  TirrickState& s = g_state;
  for (const CheatWord& w : kCheatWords) {
    // Tested in every state, so a word typed at the wrong time is used up.
    if (!e->TestCheatWord(w.word)) continue;
    // Cheat words take effect while the spinner has the turn. In another state the match ends the
    // search without moving anything.
    if (s.state != RACE_SPIN) return;
    RacePiece& player = s.pieces[0];
    player.to = CheatSquare(w, player.to);
    AimAt(player, player.to, +1);
    s.current = 0;
    StartWalk(0);
    return;
  }
}

// ---- race start and end -------------------------------------------------------

int CTirrick::RaceStartOrEnd() {
  // Start and end share one request flag: TurnOrder raises it together with gameOver, so the same
  // idle event that starts a race also finishes one.
  if (!g_state.gameOver) {
    StartRace();
    return 1;
  }
  return EndRace();
}

// The screen is dark throughout the set-up: story mode fades out first, free play was blanked by
// Enter. Both are undone at the end, after the board and pieces are in place.
void CTirrick::StartRace() {
  TirrickState& s = g_state;
  s.startRequest = 0;
  const bool story = StoryMode() != 0;
  if (story) {
    FadeOutAndWait();
    // Only the options button goes; back stays hidden, the map shown.
    ShowHud(0, 0, 1);
    RemoveHot(kHost);
  }
  PlaceHero(200, kHeroY);
  ShowHero(0, 1);
  // Has to come before ResetPieces, which copies the scroll position into notedScroll.
  SetScroll(0, kHeroY);
  ShowStrip(0);
  s.spinnerSub = 0;
  s.state = RACE_SPIN;
  s.taskSub = TASK_ASK;
  ShuffleDeck(s.deck, s.draws);
  Place(kSpinner, 400, 130);
  Show(kSpinner, 1);
  SetFrame(kSpinner, 1);
  s.spinner = Spinner{};
  s.current = 0;
  s.skipTurns = 0;
  s.skipActive = 0;
  s.gameOver = 0;
  // The pieces go first because LayOutBoard passes them to MakeSquareSprites.
  ResetPieces();
  LayOutBoard();
  SetInput(1, 1);
  ShowCursor(1, 1);
  if (story) {
    FadeIn();
    if (Engine()) Engine()->PlayDialogLine(137);
  } else if (Engine()) {
    Engine()->SetScreenBlanked(0);
  }
}

void CTirrick::ResetPieces() {
  TirrickState& s = g_state;
  for (RacePiece& piece : s.pieces) {
    ResetPiece(piece);
    Show(piece.container, 0);
    Place(piece.container, piece.x, piece.y);
    Show(piece.idle, 1);
  }
  // Turns screen positions into world ones for the spinner, cards and buttons. WalkStep renews it
  // as the player's piece moves.
  s.notedScroll = Engine() ? Engine()->scrollX : 0;
}

// Every sprite the last layout made goes, used up or not: one left behind
// would keep its id, and the next layout would show its old picture.
void CTirrick::RemoveSquareSprites() {
  TirrickState& s = g_state;
  if (CGameEngine* e = Engine())
    for (uint32_t i = 0; i < s.board.spriteCounter; ++i) e->RemoveSceneObject(kSquareSpriteBase + i, 0);
  // Cleared after the loop, which needs the old count to find the ids. A fade still running is
  // dropped too, since its sprite has just been removed.
  s.board.spriteCounter = 0;
  s.fading = 0;
}

void CTirrick::LayOutBoard() {
  TirrickState& s = g_state;
  RemoveSquareSprites();
  RestartTimer(kLayoutTimer, kLayoutMs);
  // The namespace is needed, as the bare name would find this method instead. The callback answers
  // true once 3000 ms have passed and restarts the timer itself, so the next true takes another
  // full period.
  boardrace::LayOutBoard(s.board, s.draws, [this] {
    if (!TimerExpired(kLayoutTimer)) return false;
    RestartTimer(kLayoutTimer, kLayoutMs);
    return true;
  });
  for (const SquareSprite& sq : MakeSquareSprites(s.board, s.pieces)) {
    AddObject(sq.data, sq.id);
    if (auto* sprite = Find<CSprite>(sq.id)) {
      sprite->SetTranslucent(1);
      // Fully opaque at first; OnFrame raises the value once the square is used up.
      sprite->SetAlpha(0);
    }
    Show(sq.id, 1);
    SetDrawOrder(sq.id, 1000);
    Place(sq.id, sq.at.x, sq.at.y);
  }
}

int CTirrick::EndRace() {
  TirrickState& s = g_state;
  // The state remains idle after the race, so without this the next event would end the race
  // again.
  s.startRequest = 0;
  s.spinnerSub = 2;
  s.taskSub = TASK_ASK;
  const bool story = StoryMode() != 0;
  // Story mode stays in the scene after the race, so whatever the race may have left showing is
  // hidden and the hero and host are put back. Free play leaves instead and skips this.
  if (story) {
    FadeOutAndWait();
    PlaceHero(kHeroX, kHeroY);
    SetScroll(kHeroX, kHeroY);
    ShowHero(1, 1);
    ShowHud(1, 0, 1);
    ShowStrip(1);
    MakeHot(kHost);
    RemoveSquareSprites();
    for (const RacePiece& piece : s.pieces) Show(piece.container, 0);
    for (uint32_t p = 0; p < kPieces; ++p) Show(kPrizeSprites + p, 1);
    for (uint32_t k = 0; k < 5; ++k) Show(kCardFrames + k, 0);
    for (uint32_t k = 0; k < 3; ++k)
      for (uint32_t id : {kForwardCards + k, kBackwardCards + k, kForwardNumbers + k, kBackwardNumbers + k})
        Show(id, 0);
    for (uint32_t id : {kRightMark, kWrongMark, kRepeatButton, kYesId, kNoId, kSpinner}) Show(id, 0);
    for (uint32_t n = 1; n <= 169; ++n) Show(kPictureBase + n, 0);
    StopSound(kPenaltyLoop);
    StopSound(kRetreatSound);
    SetInput(1, 1);
    ShowCursor(1, 1);
    PlayMusic(kHostMusic, 1);
    FadeIn();
  } else {
    if (CDialogEngine* d = DialogEngine())
      for (uint32_t node : {166u, 167u, 168u, 170u}) d->SetNodeEnabled(node, 0);
    SetInput(1, 1);
    ShowCursor(1, 1);
  }
  // Uses the winners TurnOrder counted in the final cycle, and whether the player is among them.
  const RaceResult result = ResultOf(s.winners, s.pieces[0].winner != 0, story);
  if (result.setWon) SetVar(kWonAlone, 1);
  if (result.raiseHandicaps) {
    // Starts at 1: the player has no handicap, and slot 0 is the won flag.
    for (uint32_t p = 1; p < kPieces; ++p) {
      const StateVarId v = kWonAlone + p;
      SetVar(v, RaiseHandicap(static_cast<int32_t>(s.pieces[p].skill), Var(v)));
    }
  }
  if (Engine() && result.line) Engine()->PlayDialogLine(static_cast<int32_t>(result.line));
  // Story mode goes on with the talk in this scene. Free play waits for the result line to end
  // before leaving, and EndFreePlay's value becomes OnEvent's.
  if (story) return 1;
  WaitDialogIdle();
  return EndFreePlay();
}

// ---- the spinner and the tasks --------------------------------------------------

void CTirrick::SpinStep(const SceneMessage& m) {
  TirrickState& s = g_state;
  // spinnerSub 0 waits for a click on the spinner, 1 means it is turning, and 2 means it is out of
  // use. OnFrame shows the hand cursor over it at 0.
  if (s.spinnerSub == 0) {
    if (!IsClick(m.code) || static_cast<uint32_t>(m.objectId) != kSpinner) return;
    if (Engine()) Engine()->SetButtonPressed(0);
    SetInput(0, 1);
    ShowCursor(0, 1);
    // The draw gives 0 to 12. SpinSegment is also told whether a penalty is running.
    const uint32_t segment = SpinSegment(s.draws.Modulo(Draw::Spin, 13), s.skipActive != 0);
    s.spinner.target = SpinTarget(segment);
    s.spinner.delay = SpinStartDelay(s.spinner.frame, s.spinner.target);
    s.spinnerSub = 1;
    // A spin a cheat word cut short may have left the timer running.
    RestartTimer(kSpinTimer, s.spinner.delay);
    return;
  }
  if (s.spinnerSub != 1 || !TimerExpired(kSpinTimer)) return;
  // True while the spinner has further to go. SpinTick works on the spinner itself, so the delay
  // read afterwards is the one for the next tick.
  if (SpinTick(s.spinner)) {
    PlaySound(kTickSound);
    StartTimer(kSpinTimer, s.spinner.delay);
  } else {
    s.outcome = OutcomeOfFrame(s.spinner.target);
    s.spinnerSub = 2;
    // Set before the call below, because StartPenalty replaces it with RACE_SKIP.
    s.state = RACE_TASK;
    PrepareTaskOrPenalty();
    // A player struck by this very spin gets no input back; EndPenalty returns it.
    if (!Struck(0)) {
      SetInput(1, 1);
      ShowCursor(1, 1);
    }
    if (Engine()) Engine()->PlayDialogLine(static_cast<int32_t>(OutcomeLine(s.outcome)));
  }
  SetFrame(kSpinner, s.spinner.frame);
}

void CTirrick::PrepareTaskOrPenalty() {
  TirrickState& s = g_state;
  if (s.outcome == SPIN_SKIP_TWO) {
    StartPenalty();
    return;
  }
  s.task = PrepareTask(s.tables, s.deck, s.outcome, s.draws);
}

// Each event runs one sub-step. The usual path is ask, show, answer, clear, decide and walk; a
// bonus or penalty square puts the card pick before the walk.
void CTirrick::TaskStep(const SceneMessage& m) {
  TirrickState& s = g_state;
  const Task& t = s.task;
  switch (s.taskSub) {
    case TASK_ASK:
      // Lets the outcome line started by SpinStep finish before the question is asked.
      WaitDialogIdle();
      if (t.questionLine && Engine()) Engine()->PlayDialogLine(static_cast<int32_t>(t.questionLine));
      s.taskSub = TASK_SHOW;
      break;
    case TASK_SHOW:
      for (uint32_t k = 0; k < t.choiceCount; ++k) {
        // Layout 0 shows its choices without card frames, so TASK_CLEAR has none to hide for it.
        if (t.layout != 0) {
          const Point f = CardFramePos(t.layout, k, s.notedScroll);
          Place(kCardFrames + k, f.x, f.y);
          Show(kCardFrames + k, 1);
        }
        const Point c = ChoicePos(t.layout, k, s.notedScroll);
        Place(t.choices[k], c.x, c.y);
        Show(t.choices[k], 1);
      }
      {
        const Point r = RepeatButtonPos(t.layout, t.choiceCount, s.notedScroll);
        Place(kRepeatButton, r.x, r.y);
        SetFrame(kRepeatButton, 1);
        Show(kRepeatButton, 1);
      }
      s.taskSub = TASK_ANSWER;
      break;
    case TASK_ANSWER: {
      IDialogControl* control = MainDialog();
      // No answer is taken while a line is being spoken, including one started by the repeat
      // button.
      if (control && control->IsBusy()) return;
      if (IsInventoryCode(m.code)) {
        SetFrame(kRepeatButton, 1);
        return;
      }
      for (uint32_t k = 0; k < t.choiceCount; ++k) {
        if (!Hits(t.choices[k], m)) continue;
        SetActiveCursor(2);
        if (IsClick(m.code)) {
          AnswerChosen(k);
          return;
        }
      }
      if (Hits(kRepeatButton, m)) {
        SetFrame(kRepeatButton, 2);
        SetActiveCursor(2);
        if (IsClick(m.code)) {
          if (Engine()) {
            Engine()->SetButtonPressed(0);
            // A task without a question of its own repeats the line that announced the spin's
            // outcome.
            const uint32_t line = t.questionLine ? t.questionLine : OutcomeLine(t.outcome);
            Engine()->PlayDialogLine(static_cast<int32_t>(line));
          }
        }
      } else {
        SetFrame(kRepeatButton, 1);
      }
      break;
    }
    case TASK_CLEAR:
      if (t.layout != 0)
        for (uint32_t k = 0; k < 5; ++k) Show(kCardFrames + k, 0);
      Show(kRepeatButton, 0);
      for (uint32_t k = 0; k < t.choiceCount; ++k) Show(t.choices[k], 0);
      s.taskSub = TASK_DECIDE;
      break;
    case TASK_DECIDE: {
      WaitDialogIdle();
      // Set first as the default, since OfferCards may replace it with TASK_PICK_CARD. After a
      // wrong answer on any square but a penalty pick the target is unchanged, and the walk has no
      // distance.
      s.taskSub = TASK_WALK;
      RacePiece& player = s.pieces[0];
      const int32_t kind = s.board.kind[0][player.to];
      if (player.answeredRight && kind != SQUARE_BONUS_PICK) {
        player.from = player.to;
        // Clamped so that a right answer on the last square keeps the piece there; elsewhere it
        // moves one on, from 4 to 5 for example.
        player.to = std::min(player.to + 1, kLastSquare);
        AimAt(player, player.to, +1);
      } else if (player.answeredRight) {
        OfferCards(kForwardCards, kBonusLine);
      } else if (kind == SQUARE_PENALTY_PICK) {
        OfferCards(kBackwardCards, kPenaltyLine);
      }
      break;
    }
    case TASK_PICK_CARD:
      CardStep(m);
      break;
    case TASK_WALK:
      WaitDialogIdle();
      // Both sets are hidden, whichever was offered. Frame 1 undoes CardStep's turning of the
      // picked card, so the next offer gives nothing away.
      for (uint32_t k = 0; k < 3; ++k) {
        for (uint32_t card : {kForwardCards + k, kBackwardCards + k}) {
          Show(card, 0);
          SetFrame(card, 1);
        }
      }
      StartWalk(0);
      break;
    default:
      break;
  }
}

void CTirrick::AnswerChosen(uint32_t k) {
  TirrickState& s = g_state;
  const Task& t = s.task;
  if (Engine()) Engine()->SetButtonPressed(0);
  // Input stays off through the mark and the walk, unless OfferCards turns it on for a pick.
  SetInput(0, 1);
  ShowCursor(0, 1);
  s.markPos = MarkPos(t.layout, k, s.notedScroll);
  // Choices and the right answer are object ids, so comparing ids is enough for pictures and for
  // yes or no alike.
  const bool right = t.choices[k] == t.rightAnswer;
  const uint32_t mark = right ? kRightMark : kWrongMark;
  Place(mark, s.markPos.x, s.markPos.y);
  Show(mark, 1);
  StartAnimation(mark);
  PlaySound(right ? kRightSound : kWrongSound);
  // A task is the player's alone, so current is 0 here, and TASK_DECIDE reads the answer from
  // piece 0.
  s.pieces[s.current].answeredRight = right ? 1 : 0;
  SayLineAndWait(right ? 172 : 174);
  s.taskSub = TASK_CLEAR;
}

void CTirrick::OfferCards(uint32_t firstCard, uint32_t line) {
  TirrickState& s = g_state;
  // Place i shows card order[i]. With an order of 2, 0, 1 the first place holds the card with
  // index 2.
  const auto order = DrawDistinct(s.draws, Draw::StepOrder, 3, 3);
  s.taskSub = TASK_PICK_CARD;
  for (uint32_t i = 0; i < 3; ++i) {
    s.stepOrder[i] = order[i];
    const Point at = StepCardPos(i, s.notedScroll);
    Place(firstCard + order[i], at.x, at.y);
    Show(firstCard + order[i], 1);
  }
  SetInput(1, 1);
  ShowCursor(1, 1);
  if (Engine()) Engine()->PlayDialogLine(static_cast<int32_t>(line));
}

void CTirrick::CardStep(const SceneMessage& m) {
  TirrickState& s = g_state;
  if (!IsActionChosen(m.code)) return;
  const auto id = static_cast<uint32_t>(m.objectId);
  const bool forward = id >= kForwardCards && id < kForwardCards + 3;
  const bool backward = id >= kBackwardCards && id < kBackwardCards + 3;
  // The visibility test rejects a card of the set that was not offered.
  if ((!forward && !backward) || !IsShown(id)) return;
  const uint32_t k = id - (forward ? kForwardCards : kBackwardCards);
  // Searches the order backwards from card to place: with 2, 0, 1, card 0 is found at place 1, and
  // its number appears there.
  uint32_t place = 0;
  for (uint32_t i = 0; i < 3; ++i)
    if (s.stepOrder[i] == k) place = i;
  const Point number = StepNumberPos(StepCardPos(place, s.notedScroll));
  const uint32_t numberId = (forward ? kForwardNumbers : kBackwardNumbers) + k;
  Place(numberId, number.x, number.y);
  Show(numberId, 1);
  PlaySound(forward ? kForwardNumberSound : kBackwardNumberSound);
  StartAnimation(numberId);
  // Turns the card to its last frame; it stays so until TASK_WALK hides it.
  if (auto* card = Find<CAnimation>(id)) card->SetFrame(static_cast<uint32_t>(card->GetLastFrame()));
  s.taskSub = TASK_WALK;
  RacePiece& player = s.pieces[0];
  player.from = player.to;
  player.to = forward ? ForwardCardTarget(player.to, k) : BackwardCardTarget(player.to, k);
  AimAt(player, player.to, forward ? +1 : -1);
  SetInput(0, 1);
  ShowCursor(0, 1);
}

// Plays an opponent's whole answer within one event, blocking on each animation so that mark,
// reaction and number follow one another. It ends in a walk, even when the target has not changed.
void CTirrick::OpponentStep() {
  TirrickState& s = g_state;
  const uint32_t i = s.current;
  if (i == 0 || i >= kPieces) return;
  RacePiece& piece = s.pieces[i];
  const int32_t chance = OpponentChance(static_cast<int32_t>(piece.skill), StoryMode() != 0, Var(kWonAlone + i),
                                        piece.to, s.pieces[0].to);
  // The draw is 0 to 99, set against a chance that depends on skill, mode, handicap and the
  // squares of this piece and the player's.
  const bool right = OpponentRight(chance, s.draws.Modulo(Draw::OpponentAnswer, 100));
  const int32_t kind = s.board.kind[i][piece.to];
  auto showAt = [&](uint32_t id, Point offset) {
    Place(id, piece.x + offset.x, piece.y + offset.y);
    Show(id, 1);
    StartAnimation(id);
  };
  if (!right) {
    showAt(piece.wrongMark, piece.wrongMarkOffset);
    PlaySound(kWrongSound);
    WaitAnimFinished(piece.wrongMark);
    showAt(piece.wrongAnswer, Point{});
    Show(piece.idle, 0);
    WaitAnimFinished(piece.wrongAnswer);
    Show(piece.idle, 1);
    Show(piece.wrongAnswer, 0);
    if (kind == SQUARE_PENALTY_PICK) {
      // One draw picks both the number shown and the target square, so the two agree.
      const auto k = static_cast<uint32_t>(s.draws.Modulo(Draw::OpponentPick, 3));
      showAt(kBackwardNumbers + k, piece.backwardNumberOffset);
      PlaySound(kBackwardNumberSound);
      WaitAnimFinished(kBackwardNumbers + k);
      piece.from = piece.to;
      piece.to = BackwardCardTarget(piece.to, k);
      AimAt(piece, piece.to, -1);
    }
  } else {
    showAt(piece.rightMark, piece.rightMarkOffset);
    PlaySound(kRightSound);
    WaitAnimFinished(piece.rightMark);
    piece.from = piece.to;
    if (kind == SQUARE_BONUS_PICK) {
      const auto k = static_cast<uint32_t>(s.draws.Modulo(Draw::OpponentPick, 3));
      showAt(kForwardNumbers + k, piece.forwardNumberOffset);
      PlaySound(kForwardNumberSound);
      WaitAnimFinished(kForwardNumbers + k);
      piece.to = ForwardCardTarget(piece.to, k);
    } else {
      piece.to = std::min(piece.to + 1, kLastSquare);
    }
    AimAt(piece, piece.to, +1);
  }
  StartWalk(i);
}

// ---- walking -------------------------------------------------------------------------

// Every walk set-up restarts the timer: the arrival left it running.
void CTirrick::StartWalk(uint32_t p) {
  TirrickState& s = g_state;
  RacePiece& piece = s.pieces[p];
  s.state = RACE_WALK;
  s.taskSub = TASK_ASK;
  // With no distance to cover, the idle pose stays and no walk animation starts. The state is
  // still RACE_WALK, so the turn passes on through WalkStep as usual.
  if (piece.targetX != piece.x) {
    const uint32_t walk = piece.targetX > piece.x ? piece.walkRight : piece.walkLeft;
    Place(walk, piece.x, piece.y);
    Show(piece.idle, 0);
    Show(walk, 1);
    StartAnimation(walk);
  }
  RestartTimer(kWalkTimer, s.walkPeriod);
}

void CTirrick::WalkStep() {
  TirrickState& s = g_state;
  const uint32_t p = s.current < kPieces ? s.current : 0;
  RacePiece& piece = s.pieces[p];
  // Read before StepWalk, which is handed the board, so Landing judges the square as it stood
  // before this step.
  const int32_t kind = s.board.kind[p][piece.to];
  const boardrace::WalkStep step = StepWalk(piece, s.board, p);
  for (uint32_t sprite : step.usedUp) {
    s.fadingSprite = sprite;
    s.fadeStep = 0;
    s.fading = 1;
    RestartTimer(kFadeTimer, kFadePeriodMs);
  }
  if (!step.arrived) {
    Place(piece.container, piece.x, piece.y);
    // An opponent's walk moves neither camera nor spinner; the view stays with the player.
    if (p == 0) {
      s.notedScroll = Engine() ? Engine()->scrollX : 0;
      // The hidden hero leads the camera.
      PlaceHero(piece.x + 52, piece.y);
      // Keeps the spinner at the same place on screen: at a scroll of 300 it stands at world x
      // 700.
      Place(kSpinner, 400 + s.notedScroll, 130);
    }
    return;
  }
  // Skipped when the piece had no distance to walk, as no animation was started. Otherwise both
  // directions are stopped and rewound, and any advance or retreat sound ends before the landing.
  if (IsShown(piece.walkRight) || IsShown(piece.walkLeft)) {
    for (uint32_t walk : {piece.walkRight, piece.walkLeft}) {
      if (auto* a = Find<CAnimation>(walk)) {
        a->SetPlayState(ANIM_STOPPED);
        a->SetFrame(1);
      }
      Show(walk, 0);
    }
    Show(piece.idle, 1);
    WaitSoundDone(kAdvanceSound);
    WaitSoundDone(kRetreatSound);
  }
  Landing(p, kind);
}

void CTirrick::Landing(uint32_t p, int32_t kind) {
  TirrickState& s = g_state;
  RacePiece& piece = s.pieces[p];
  // Any other square ends the turn; its bonus or penalty cards come after a later answer.
  if (kind != SQUARE_ADVANCE && kind != SQUARE_RETREAT) {
    TurnOrder();
    return;
  }
  const bool advance = kind == SQUARE_ADVANCE;
  const auto r = static_cast<uint32_t>(s.draws.Modulo(Draw::Landing, 3));
  const boardrace::Landing l = advance ? AdvanceLanding(piece.to, r) : RetreatLanding(piece.to, r);
  piece.from = piece.to;
  piece.to = l.to;
  AimAt(piece, piece.to, advance ? +1 : -1);
  // The number's id is the base plus the count of steps, so it matches the distance AdvanceLanding
  // or RetreatLanding gave.
  const uint32_t number = (advance ? piece.forwardNumbers : piece.backwardNumbers) + l.steps;
  const Point off = advance ? piece.forwardNumberOffset : piece.backwardNumberOffset;
  Place(number, piece.x + off.x, piece.y + off.y);
  Show(number, 1);
  StartAnimation(number);
  PlaySound(advance ? kForwardNumberSound : kBackwardNumberSound);
  // The player hears a spoken line, which also gives time to see the number. Opponents get a plain
  // half second.
  if (p == 0)
    SayLineAndWait(static_cast<int32_t>(l.line));
  else
    SleepDetached(500);
  PlaySound(advance ? kAdvanceSound : kRetreatSound);
  // The same piece walks on without a change of turn, and the square it reaches goes through
  // Landing again.
  StartWalk(p);
}

// ---- turns and the penalty -------------------------------------------------------

void CTirrick::TurnOrder() {
  TirrickState& s = g_state;
  s.taskSub = TASK_ASK;
  // PlanTurn decides from this copy of the turn fields; the plan is carried out below.
  TurnFields f;
  f.current = s.current;
  for (uint32_t p = 0; p < kPieces; ++p) f.status[p] = s.pieces[p].status;
  f.skipTurns = s.skipTurns;
  f.skipActive = s.skipActive;
  const TurnPlan plan = PlanTurn(f);
  if (plan.cycleEnd) {
    s.winners = 0;
    // Winners count only here: pieces after one that reached the end in
    // this cycle still had their turn.
    for (RacePiece& piece : s.pieces) {
      if (piece.to != kLastSquare) continue;
      Show(piece.winning, 1);
      Show(piece.idle, 0);
      StartAnimation(piece.winning);
      WaitAnimFinished(piece.winning);
      piece.winner = 1;
      s.gameOver = 1;
      // With gameOver set, this makes the next idle event call EndRace.
      s.startRequest = 1;
      s.winners += 1;
      s.state = RACE_IDLE;
      s.spinnerSub = 2;
    }
    // Returns before the next turn is set up, which would replace the idle state and keep the race
    // from ending.
    if (s.gameOver) return;
  }
  s.current = plan.next;
  if (s.current == 0) {
    s.state = RACE_SPIN;
    s.spinnerSub = 0;
    SetInput(1, 1);
    ShowCursor(1, 1);
  } else {
    s.state = RACE_OPPONENT_TURN;
    s.spinnerSub = 2;
  }
  // The turn is set up above first, so that EndPenalty can override it and give the spinner to the
  // player.
  if (!s.skipActive) return;
  if (plan.penaltyEnds) {
    EndPenalty();
    return;
  }
  s.skipTurns += 1;
  if (plan.playerPause) SleepDetached(1000);
}

// Just marks the pieces and switches state. PenaltyStep does the visible part over the following
// events.
void CTirrick::StartPenalty() {
  TirrickState& s = g_state;
  for (uint32_t p : DrawStruckPieces(s.draws)) s.pieces[p].status = kStruck;
  s.skipTurns = 0;
  s.taskSub = TASK_ASK;
  s.skipActive = 1;
  s.state = RACE_SKIP;
}

// Runs over several events: the first after the dialog starts the strike animations, later ones
// poll them until one has finished, and then the struck poses appear and play resumes.
void CTirrick::PenaltyStep() {
  TirrickState& s = g_state;
  IDialogControl* control = MainDialog();
  if (control && control->IsBusy()) return;
  bool strikeDone = false;
  for (uint32_t p = 0; p < kPieces; ++p) {
    RacePiece& piece = s.pieces[p];
    if (!Struck(p)) {
      // Ends up as the highest piece that was not struck: with 0 and 1 struck it is 2. If the
      // player is struck, this is the opponent who moves next.
      s.current = p;
      continue;
    }
    if (IsShown(piece.strike)) {
      if (AnimFinished(piece.strike)) strikeDone = true;
      continue;
    }
    // The host, when in view, points at the struck pieces first.
    const int32_t scroll = Engine() ? Engine()->scrollX : 0;
    // Done when the board is scrolled beyond 750, and once for all struck pieces, since the
    // gesture is then already showing. The wait holds the strike back until frame 11.
    if (scroll > 750 && !IsShown(kHostGesture)) {
      Show(kHostGesture, 1);
      Show(kHostIdle, 0);
      StartAndWaitForFrame(kHostGesture, 11);
    }
    Place(piece.strike, piece.x + piece.strikeOffset.x, piece.y + piece.strikeOffset.y);
    Show(piece.strike, 1);
    StartAnimation(piece.strike);
    PlaySound(kStrikeSound);
  }
  if (!strikeDone) return;
  PlaySound(kPenaltyLoop);
  if (Struck(0)) {
    s.spinnerSub = 2;
    s.state = RACE_OPPONENT_TURN;
  } else {
    s.spinnerSub = 0;
    s.state = RACE_SPIN;
  }
  s.taskSub = TASK_ASK;
  for (uint32_t p = 0; p < kPieces; ++p) {
    if (!Struck(p)) continue;
    const RacePiece& piece = s.pieces[p];
    Place(piece.pose, piece.x, piece.y);
    Place(piece.overlay, piece.x + piece.overlayOffset.x, piece.y + piece.overlayOffset.y);
    // The container is hidden before the pose and overlay are shown, so the hide does not undo
    // them.
    Show(piece.container, 0);
    Show(piece.pose, 1);
    Show(piece.overlay, 1);
    StartAnimation(piece.overlay);
    // A drawn starting frame keeps the overlays of struck pieces from having to run in step.
    SetFrame(piece.overlay, DrawOverlayFrame(s.draws));
  }
  if (Struck(0)) SleepDetached(1000);
}

// The player's turn always follows.
void CTirrick::EndPenalty() {
  TirrickState& s = g_state;
  for (uint32_t p = 0; p < kPieces; ++p) {
    RacePiece& piece = s.pieces[p];
    if (piece.status != kStruck) continue;
    piece.status = 0;
    Place(piece.idle, piece.x, piece.y);
    Show(piece.container, 0);
    Show(piece.idle, 1);
    // SpinStep left input off when the player was struck. If the player was spared, TurnOrder has
    // already turned it on.
    if (p == 0) {
      SetInput(1, 1);
      ShowCursor(1, 1);
    }
  }
  s.skipActive = 0;
  s.current = 0;
  s.state = RACE_SPIN;
  s.spinnerSub = 0;
  s.taskSub = TASK_ASK;
  StopSound(kPenaltyLoop);
}

// ---- frames ---------------------------------------------------------------------------

int CTirrick::OnFrame(const SceneMessage& m) {
  // Does no turn logic: it animates whatever the event steps have shown, and hides marks and
  // numbers as they finish.
  TirrickState& s = g_state;
  if (s.spinnerSub == 0 && !IsInventoryCode(m.code) && Hits(kSpinner, m)) SetActiveCursor(2);

  HideAfterPlay(kRightMark, 5);
  HideAfterPlay(kWrongMark, 5);
  for (uint32_t p = 0; p < kPieces; ++p) {
    const RacePiece& piece = s.pieces[p];
    HideAfterPlay(kForwardNumbers + p, 5);
    HideAfterPlay(kBackwardNumbers + p, 5);
    HideAfterPlay(piece.rightMark, 10);
    HideAfterPlay(piece.wrongMark, 10);
    if (auto* win = Find<CAnimation>(piece.winning); win && win->visible) {
      // The sound is tied to frames 8 and 13 of the winning animation, and the prize vanishes from
      // its place at frame 4.
      if (win->frame == 8 || win->frame == 13) PlaySound(kWinningSound);
      if (win->frame == 4) Show(kPrizeSprites + p, 0);
    }
    for (uint32_t k = 0; k < 3; ++k) {
      HideAfterPlay(piece.forwardNumbers + k, 10);
      HideAfterPlay(piece.backwardNumbers + k, 10);
    }
    for (uint32_t walk : {piece.walkLeft, piece.walkRight}) {
      auto* a = Find<CAnimation>(walk);
      if (!a || !a->visible) continue;
      // A result of 0 means no footstep on this frame. The break limits a piece to one footstep
      // sound per pass.
      if (uint32_t sound = FootstepSound(p, static_cast<int32_t>(a->frame))) {
        PlaySound(sound);
        break;
      }
    }
  }
  if (s.fading && TimerExpired(kFadeTimer)) {
    // Step 0 leaves the sprite opaque and each tick adds kFadeAlphaStep. The sprite is hidden
    // right after the tick for step kFadeSteps, and the timer is then not started again.
    if (auto* sprite = Find<CSprite>(s.fadingSprite)) sprite->SetAlpha(kFadeAlphaStep * static_cast<int32_t>(s.fadeStep));
    s.fadeStep += 1;
    if (s.fadeStep > kFadeSteps) {
      Show(s.fadingSprite, 0);
      s.fading = 0;
    } else {
      StartTimer(kFadeTimer, kFadePeriodMs);
    }
  }
  // Ends the gesture PenaltyStep began and brings the idle host back; hiding it also lets the next
  // penalty show it anew.
  if (IsShown(kHostGesture) && AnimFinished(kHostGesture)) {
    Show(kHostIdle, 1);
    Show(kHostGesture, 0);
  }
  return 1;
}
