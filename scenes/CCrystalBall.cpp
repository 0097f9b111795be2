/*
 * Plays a pot game in turns: a Game object in the shared state holds the rules, and the scene adds
 * pictures, sounds, timers and spoken lines. StartMatch marks a new match as pending, and OnEvent
 * resets the rules from that mark and then asks for turns. TurnStart plays the payment and draws a
 * symbol; reactions follow through ComputerReactions and, from OnFrame, PlayerReaction. Once
 * TurnCheck reports the turn finished, Evaluation settles the pot and either ends the match or
 * passes the turn on.
 */
#include "scenes/CCrystalBall.h"

#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFXMask.h"
#include "engine/CQelSound.h"
#include "engine/CSoundBase.h"
#include "engine/CSprite.h"
#include "scenes/DrawSource.h"
#include "scenes/SceneStage.h"
#include "scenes/rules/CrystalBallRules.h"

using namespace crystal;

namespace {

constexpr StateVarId kVarFirstVisit = 0x10801;
constexpr ItemId kPrizeItem = 0xA2801;
constexpr DataId kPrizePicture = 0x42801;
constexpr MusicId kMusic = 0xC0009;
constexpr DataId kMusicData = 0x2000009;
constexpr ObjectId kMask = 0x60009;
constexpr ObjectId kTalkRegion = 0xE0802;
constexpr ObjectId kPlayerGroup = 0x100081, kGroup1 = 0x100083, kGroup2 = 0x100082;
constexpr ObjectId kIdle1 = 0x2080B, kIdle2 = 0x20810;
constexpr ObjectId kBallFirst = 0x20818, kBallSecond = 0x20817;
constexpr ObjectId kPilesMark = 0x10805;
// The same object as kProps[3]. While ReactionAnimations keeps it hidden, the visible checks in
// OnFrame and PlayerReaction stop it from being hit.
constexpr ObjectId kPropGone = 0x10804;
constexpr ObjectId kPlayerReaction3 = 0x20808;
constexpr ObjectId kProps[4] = {0x10801, 0x10802, 0x10803, 0x10804};

// The groups' animations in data order.
constexpr ObjectId kGroupAnims[12] = {0x20807, 0x20808, 0x2080B, 0x2080C, 0x2080D, 0x2080E,
                                      0x20810, 0x20811, 0x20812, 0x20813, 0x20814, 0x20815};

struct CrystalState {
  Game game;
};
// Lives outside the scene object and so outlasts it; Enter calls Prepare on it before anything is
// played.
CrystalState g;

}  // namespace

void CCrystalBall::ResetState() { g = CrystalState{}; }

int CCrystalBall::OnRegister() {
  DeclareVar(kVarFirstVisit, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  if (State()) State()->DeclareItem(kPrizeItem, kPrizePicture);
  return 1;
}

int CCrystalBall::Start() {
  CGameEngine* e = Engine();
  if (e) e->LoadSceneArchive("K08", GetDisc());
  if (auto* mask = dynamic_cast<CFXMask*>(AddObject(0x8000009, kMask)); mask && e) e->SetFXMask(mask);
  // The data ids run on without gaps, so kGroupAnims must keep its order: i = 2 pairs data 0x80804
  // with animation 0x2080B.
  for (int i = 0; i < 12; ++i) AddObject(0x80802 + i, kGroupAnims[i]);
  for (int k = 0; k < 3; ++k) AddObject(0x80810 + k, 0x20819 + k);
  AddObject(0x80815, 0x20823);
  const int32_t pileAt[3][2] = {{307, 369}, {283, 319}, {427, 319}};
  for (int k = 0; k < 3; ++k) {
    AddObject(0x80801, 0x20802 + k);
    Place(0x20802 + k, pileAt[k][0], pileAt[k][1]);
  }
  AddObject(0x8080E, kBallSecond);
  AddObject(0x8080F, kBallFirst);
  for (ObjectId b : {kBallSecond, kBallFirst}) {
    Place(b, 341, 289);
    if (auto* a = Find<CAnimation>(b)) a->SetFrameRate(20);
  }
  AddObject(0x80814, SymbolObject(0));
  Place(SymbolObject(0), 344, 295);
  // The data ids count down while s goes up: s = 1 takes 0x4080E, s = 5 takes 0x4080A.
  for (int s = 1; s <= 5; ++s) {
    AddObject(0x4080F - s, SymbolObject(s));
    Place(SymbolObject(s), s == 1 ? 337 : 344, s == 1 ? 283 : 292);
  }
  const int32_t ambientAt[6][2] = {{322, 28}, {377, 23}, {453, 27}, {464, 36}, {420, 46}, {358, 43}};
  for (int k = 0; k < 6; ++k) {
    AddObject(0x80813, 0x2081C + k);
    Place(0x2081C + k, ambientAt[k][0], ambientAt[k][1]);
  }
  AddObject(0x40805, kPilesMark);
  Place(kPilesMark, 621, 10);
  SetDrawOrder(kPilesMark, 6000);
  const int32_t markerAt[3] = {727, 674, 621};
  for (int k = 0; k < 3; ++k) {
    AddObject(0x40806 + k, 0x10806 + k);
    Place(0x10806 + k, markerAt[k], 10);
    SetDrawOrder(0x10806 + k, 7000);
  }
  // Objects are made and hidden for kPileTokens per participant, though StartMatch shows just the
  // first kStartTokens. firstToken must already be set in a fresh Game, because Prepare is not
  // called until Enter.
  for (int k = 0; k < kParticipants; ++k)
    for (int i = 0; i < kPileTokens; ++i) {
      const ObjectId token = g.game.p[static_cast<size_t>(k)].firstToken + static_cast<ObjectId>(i);
      AddObject(0x40809, token);
      const Point at = TokenAt(k, i);
      Place(token, at.x, at.y);
      Show(token, 0);
    }
  const int32_t propAt[4][2] = {{472, 370}, {421, 390}, {329, 393}, {276, 393}};
  const uint16_t propOrder[4] = {5200, 5300, 5100, 3000};
  for (int k = 0; k < 4; ++k) {
    AddObject(0x40801 + k, kProps[k]);
    Place(kProps[k], propAt[k][0], propAt[k][1]);
    SetDrawOrder(kProps[k], propOrder[k]);
  }
  // The data id reuses the low 16 bits of the sound id: 0xD0801 loads 0x800801. Leaving out
  // 0xD080E makes 18 sounds.
  for (ObjectId s = 0xD0801; s <= 0xD0813; ++s)
    if (s != 0xD080E) AddObject(0x800000 + (s & 0xFFFF), s);
  for (ObjectId t : {kTimerNextTurn, kTimerReaction1, kTimerReaction2, kTimerAnswer, kTimerReminder, kTimerEvaluation})
    AddTimer(t);
  const struct {
    ObjectId id;
    int32_t x, y, w, h;
  } regions[] = {{kBall, 342, 290, 72, 72}, {kTalkRegion, 542, 65, 164, 251}, {kTurnRegion, 170, 330, 100, 180}};
  for (const auto& r : regions) {
    AddObject(0, r.id);
    PlaceRegion(r.id, r.x, r.y, r.w, r.h);
  }
  SetDrawOrder(kBall, 7000);
  const struct {
    ObjectId id;
    int32_t x, y;
    uint16_t order;
    ObjectId main;
    std::vector<ObjectId> members;
  } groups[] = {{kPlayerGroup, 94, 247, 8000, 0, {0x20807, 0x20808, 0x20819, 0x20823}},
                {kGroup1, 203, 171, 6000, kIdle1, {0x2080B, 0x2080C, 0x2080D, 0x2080E, 0x2081A}},
                {kGroup2, 355, 177, 5000, kIdle2, {0x20810, 0x20811, 0x20812, 0x20813, 0x20814, 0x20815, 0x2081B}}};
  // Members have to exist by now, since a missing one is skipped silently. The player group gets
  // no main member, because the hero figure serves as his idle picture (see ShowIdle).
  for (const auto& grp : groups) {
    auto* box = dynamic_cast<CContainer*>(AddObject(0, grp.id));
    if (!box) continue;
    for (ObjectId m : grp.members)
      if (CObject* o = FindObject(m)) box->AddChild(o);
    if (grp.main) box->SetMainMemberId(grp.main);
    Place(grp.id, grp.x, grp.y);
    SetDrawOrder(grp.id, grp.order);
  }
  if (auto* a = Find<CAnimation>(0x20813)) a->SetLinkedId(kIdle2);
  if (auto* a = Find<CAnimation>(0x2080D)) a->SetLinkedId(kIdle1);
  for (ObjectId id : {0x2080Bu, 0x2080Du, 0x2080Eu, 0x20810u, 0x20811u, 0x20813u, 0x20814u, 0x20815u, 0x2081Du})
    if (auto* s = Find<CSprite>(id)) {
      s->SetMaskEnabled(1);
      s->SetMaskBits(0x2000000);
    }
  for (ObjectId id : {0x2081Cu, 0x2081Du, 0x2081Eu, 0x2081Fu, 0x20820u, 0x20821u, 0x2080Du, 0x20813u, 0x20823u})
    if (auto* a = Find<CAnimation>(id)) a->SetPlayCount(0);
  // These play a single pass. Both ball animations belong here because TurnStart waits for them to
  // stop before it goes on.
  for (ObjectId id : {0x20807u, 0x20808u, 0x2080Cu, 0x2080Eu, 0x20812u, 0x20815u, 0x20817u, 0x20818u, 0x20819u, 0x2081Au,
                      0x2081Bu, 0x20822u})
    if (auto* a = Find<CAnimation>(id)) a->SetPlayCount(1);
  for (int k = 0; k < 6; ++k)
    if (auto* a = Find<CAnimation>(0x2081C + k)) {
      a->SetFrameRate(5);
      a->SetPlayState(ANIM_PLAYING);
    }
  for (ObjectId id : {kPlayerGroup, kGroup1, kGroup2, 0x20802u, 0x20803u, 0x20804u, kBallFirst, kBallSecond, kPilesMark,
                      0x10806u, 0x10807u, 0x10808u})
    Show(id, 0);
  for (int s = 0; s <= 5; ++s) Show(SymbolObject(s), 0);
  return CScene::Start();
}

// Free play starts a match at once. Story mode just makes the ball, the talk region and the two
// groups hot; there a dialog node handled in OnDialogLine starts the match.
int CCrystalBall::Enter() {
  Game& game = g.game;
  SceneStage stage(*this);
  PlayMusicLoopBlock(kMusic, 30, 4366, 0, 0);
  game.Prepare(Difficulty());
  FaceHero(225);
  PlaceHero(184, 514);
  ShowHero(1, 1);
  if (!StoryMode()) {
    ShowHud(1, 0, 0);
    StartMatch();
  } else {
    ShowHud(1, 0, 1);
    for (ObjectId id : {kBall, kTalkRegion, kGroup2, kGroup1}) MakeHot(id);
  }
  Show(kIdle1, 1);
  Show(kIdle2, 1);
  if (StoryMode() && Var(kVarFirstVisit) == 1) {
    SetVar(kVarFirstVisit, 0);
    stage.SayLine(356);
  }
  return CScene::Enter();
}

// The piles and the mark of a match, and its first turn 100 ms on.
void CCrystalBall::StartMatch() {
  Game& game = g.game;
  SceneStage stage(*this);
  for (int k = 0; k < kParticipants; ++k) {
    // An earlier match may have left more than the starting tokens on show, so the whole range is
    // hidden first.
    for (int i = 0; i < kPileTokens; ++i) Show(game.p[static_cast<size_t>(k)].firstToken + static_cast<ObjectId>(i), 0);
    Show(game.p[static_cast<size_t>(k)].potPile, 0);
  }
  ShowStrip(0);
  Show(kPilesMark, 1);
  for (int k = 0; k < kParticipants; ++k) Show(game.p[static_cast<size_t>(k)].outMarker, 0);
  for (int k = 0; k < kParticipants; ++k)
    for (int i = 0; i < kStartTokens; ++i) Show(game.p[static_cast<size_t>(k)].firstToken + static_cast<ObjectId>(i), 1);
  // OnEvent looks at this flag before anything else and resets the rules there. Without it, turns
  // would run on the state of the previous match.
  game.newMatchPending = true;
  game.active = true;
  StartTimer(kTimerNextTurn, kNextTurnMs);
}

int CCrystalBall::OnEvent(const SceneMessage& m) {
  Game& game = g.game;
  SceneStage stage(*this);
  if (game.newMatchPending) {
    game.newMatchPending = false;
    // The seed is armed and used in one go, so a new match has fresh draws before its first turn.
    ArmSeed();
    SeedIfArmed();
    game.ResetMatch();
  }
  if (!game.active) return 1;
  if (!game.turnRunning) {
    // A computer participant begins when the pause timer expires, and TurnStart sets turnRunning
    // for it. The player begins with a click in the turn region, which sets both flags here.
    if (game.current != kPlayer) {
      if (TimerExpired(kTimerNextTurn)) game.turnRequest = true;
    } else {
      auto* turn = Find<CSprite>(kTurnRegion);
      if (IsClick(m.code) && turn && turn->HitTest(m.worldX, m.worldY, 0)) {
        if (Engine()) Engine()->SetButtonPressed(0);
        game.reminderArmed = false;
        StopTimer(kTimerReminder);
        game.turnRequest = true;
        game.turnRunning = true;
        if (Sound()) Sound()->StopSound(0, SOUND_MASK_SPEECH | SOUND_MASK_VOICE, 0);
        FaceHero(225);
      } else if (game.ReminderStep(stage) && Engine()) {
        Engine()->PlayCommentLine(402, 1);
      }
    }
  }
  // TurnStart blocks until its animations are over, so the same event can go straight on to the
  // reactions.
  if (game.turnRequest) TurnStart();
  if (game.turnRunning) {
    ComputerReactions();
    if (game.TurnCheck(stage) && Evaluation() == 0) return 0;
  }
  CheatWords();
  return 1;
}

// The player's idle picture is the hero; the others use entry 0 of their reaction animations, the
// entry for no reaction.
void CCrystalBall::ShowIdle(int k) {
  if (k == kPlayer)
    ShowHero(1, 1);
  else
    Show(g.game.p[static_cast<size_t>(k)].reactionAnims[0], 1);
}

// Plays a turn up to the visible symbol: payment, the two ball animations, the draw, and last the
// reaction timers, so that the computer reactions are not timed from before the symbol appears.
// With fewer than two participants left it just clears the request.
void CCrystalBall::TurnStart() {
  Game& game = g.game;
  SceneStage stage(*this);
  game.turnRequest = false;
  if (game.InGame() < 2) return;
  const Game::Payer payer = game.Pay(stage);
  const int k = payer.k;
  const Participant& who = game.p[static_cast<size_t>(k)];
  if (k == kPlayer) ShowHero(0, 1);
  Show(who.group, 0);
  Show(who.payAnim, 1);
  // Only a token that left its pile goes into the pot.
  game.p[static_cast<size_t>(k)].paying = payer.fromPile;
  // OnFrame reports the payment to the rules on frame 3 of this animation, so paying has to be set
  // before the start and OnFrame has to run during the wait.
  StartAnimation(who.payAnim);
  WaitAnimStopped(who.payAnim);
  Show(who.payAnim, 0);
  ShowIdle(k);
  Show(kBallFirst, 1);
  StartAnimation(kBallFirst);
  WaitAnimStopped(kBallFirst);
  Show(kBallSecond, 1);
  Show(kBallFirst, 0);
  StartAnimation(kBallSecond);
  WaitAnimStopped(kBallSecond);
  game.symbol = DrawSymbol(SceneDraws(), game.pot, game.p[static_cast<size_t>(game.current)].tokens);
  game.turnRunning = true;
  // A symbol other than 0 stays visible until Evaluation hides it. Symbol 0 plays through with a
  // sound and is hidden before the reaction timers start.
  if (game.symbol != 0) {
    Show(SymbolObject(game.symbol), 1);
    Show(kBallSecond, 0);
  } else {
    PlaySound(kSoundSymbol0);
    Show(SymbolObject(0), 1);
    Show(kBallSecond, 0);
    StartAnimation(SymbolObject(0));
    WaitAnimStopped(SymbolObject(0));
    Show(SymbolObject(0), 0);
  }
  game.StartReactionTimers(SceneDraws(), stage);
}

// Lets a computer participant react when its own timer has expired: index 1 uses kTimerReaction1,
// index 2 kTimerReaction2. Reaction 0 merely shows the idle picture. The sound of reaction 3 is
// left to ReactionAnimations, which plays it on frame 7.
void CCrystalBall::ComputerReactions() {
  Game& game = g.game;
  for (int k = 1; k < kParticipants; ++k) {
    if (!TimerExpired(k == 1 ? kTimerReaction1 : kTimerReaction2)) continue;
    const int32_t reaction = game.React(k, SceneDraws());
    const Participant& who = game.p[static_cast<size_t>(k)];
    Show(who.group, 0);
    const ObjectId anim = who.reactionAnims[static_cast<size_t>(reaction)];
    Show(anim, 1);
    if (reaction == 0) continue;
    StartAnimation(anim);
    if (reaction != 3) PlaySound(who.sounds[static_cast<size_t>(reaction)]);
  }
}

// Settles a finished turn in a fixed order: idle pictures, pot, drop-outs, remark on the player,
// next participant. OnEvent stops its own work if this returns 0; 1 means that the scene carries
// on.
int CCrystalBall::Evaluation() {
  Game& game = g.game;
  SceneStage stage(*this);
  ShowHero(1, 1);
  for (ObjectId grp : {kPlayerGroup, kGroup1, kGroup2}) Show(grp, 0);
  Show(kIdle1, 1);
  Show(kIdle2, 1);
  game.turnRunning = false;
  Show(SymbolObject(game.symbol), 0);
  const int taker = game.TakePot(stage);
  if (taker >= 0)
    SayLineAndWait(PotLine(taker));
  else if (game.symbol != 0 && game.p[1].inGame && Engine())
    Engine()->PlayCommentLine(416, 1);
  const Game::DropOuts drop = game.DropOut(stage);
  if (drop.first)
    for (int k : drop.out) {
      SayLineAndWait(DropOutLine(k));
      // Once the player is out, the others do not play on: story mode leaves for the map and free
      // play ends.
      if (k == kPlayer) return StoryMode() ? LeaveTo(SCENE_MAP) : EndFreePlay();
    }
  if (drop.out.empty()) {
    const Participant& player = game.p[kPlayer];
    if (const int32_t line = PlayerComment(game.symbol, player.reacted, player.reaction)) SayLineAndWait(line);
  }
  game.current = game.NextAfter(game.current);
  // current has already moved on here, so the winner is taken from MatchOver and not from current.
  if (game.InGame() <= 1) {
    StopTimer(kTimerReminder);
    const int winner = game.MatchOver();
    if (!StoryMode()) {
      SayLineAndWait(MatchLine(winner, false));
      return EndFreePlay();
    }
    ShowHud(1, 0, 1);
    ShowStrip(1);
    SayLineAndWait(MatchLine(winner, true));
    if (winner == kPlayer) {
      // Node 367 is one of those from which OnDialogLine starts a match, so a win closes that way
      // in.
      for (uint32_t n : {365u, 367u, 369u}) stage.SetNode(n, false);
      for (uint32_t n : {368u, 370u}) stage.SetNode(n, true);
    }
    for (ObjectId id : {kBall, kTalkRegion, kGroup2, kGroup1}) MakeHot(id);
    return 1;
  }
  game.NextTurn(stage);
  return 1;
}

void CCrystalBall::CheatWords() {
  Game& game = g.game;
  CGameEngine* e = Engine();
  // active is tested again because Evaluation may have ended the match earlier in the same event.
  if (!e || !game.active) return;
  SceneStage stage(*this);
  if (e->TestCheatWord("zimpoqu")) game.TakeAll(stage, false);
  if (e->TestCheatWord("yarblicket")) game.TakeAll(stage, true);
  if (e->TestCheatWord("yq")) game.TakeOne(1, stage);
  if (e->TestCheatWord("wx")) game.TakeOne(2, stage);
  if (e->TestCheatWord("zx")) game.TakeOne(0, stage);
}

// Does the work that depends on the frame being shown: cursor, the player's press, the course of
// reactions and the moment of payment.
int CCrystalBall::OnFrame(const SceneMessage& m) {
  Game& game = g.game;
  const bool inventory = IsInventoryCode(m.code);
  if (game.active && !game.turnRunning && game.current == kPlayer && !inventory) {
    auto* turn = Find<CSprite>(kTurnRegion);
    if (turn && turn->HitTest(m.worldX, m.worldY, 0)) SetActiveCursor(2);
  }
  if (game.turnRunning) {
    if (!inventory) {
      bool over = false;
      for (ObjectId prop : kProps)
        if (auto* s = Find<CSprite>(prop); s && s->visible && s->HitTest(m.worldX, m.worldY, 1)) over = true;
      if (auto* ball = Find<CSprite>(kBall); ball && ball->HitTest(m.worldX, m.worldY, 0)) over = true;
      if (over) SetActiveCursor(2);
    }
    PlayerReaction(m);
    ReactionAnimations();
  }
  const Participant& payer = game.p[static_cast<size_t>(game.current)];
  if (payer.paying && GetFrame(payer.payAnim) == 3) {
    SceneStage stage(*this);
    game.Paid(game.current, stage);
  }
  return 1;
}

// Takes the player's reaction from a press on a visible prop or the ball; once reacted is set,
// further presses do nothing. The first hit counts, with props tried in the order of kProps and
// the ball last, so a prop overlapping the ball wins. A press that gives reaction 0 leaves the
// choice open.
void CCrystalBall::PlayerReaction(const SceneMessage& m) {
  Game& game = g.game;
  Participant& player = game.p[kPlayer];
  if (player.reacted || !IsPress(m.code)) return;
  ObjectId hit = 0;
  for (ObjectId prop : kProps)
    if (auto* s = Find<CSprite>(prop); !hit && s && s->visible && s->HitTest(m.worldX, m.worldY, 1)) hit = prop;
  if (auto* ball = Find<CSprite>(kBall); !hit && ball && ball->HitTest(m.worldX, m.worldY, 0)) hit = kBall;
  const int32_t reaction = PressReaction(hit);
  if (reaction == 0) return;
  if (Engine()) Engine()->SetButtonPressed(0);
  SceneStage stage(*this);
  game.PlayerPressed(reaction, SceneDraws(), stage);
  Show(kPlayerGroup, 0);
  ShowHero(0, 1);
  const ObjectId anim = player.reactionAnims[static_cast<size_t>(reaction)];
  Show(anim, 1);
  StartAnimation(anim);
  if (reaction != 3) PlaySound(player.sounds[static_cast<size_t>(reaction)]);
}

// Ends running reactions and marks them done so that they are skipped from then on. Reactions 1
// and 3 end with their last frame; the others last as long as their sound, and then their
// animation is stopped.
void CCrystalBall::ReactionAnimations() {
  Game& game = g.game;
  for (int k = 0; k < kParticipants; ++k) {
    Participant& who = game.p[static_cast<size_t>(k)];
    if (who.reaction == 0 || !who.reacted || who.done) continue;
    const ObjectId animId = who.reactionAnims[static_cast<size_t>(who.reaction)];
    auto* anim = Find<CAnimation>(animId);
    if (who.reaction == 1 || who.reaction == 3) {
      if (k == kPlayer && anim && anim->FrameCount() >= 14) {
        // The prop is taken at frame 3 and put back at 14; a shorter sheet
        // leaves it where it is.
        if (who.reaction == 3 && anim->frame == 3) Show(kPropGone, 0);
        if (anim->frame == 14) Show(kPropGone, 1);
      }
      if (who.reaction == 3 && anim && anim->frame == 7) PlaySound(who.sounds[3]);
      // A missing animation counts as finished, otherwise the reaction would never become done.
      if (!anim || static_cast<int32_t>(anim->frame) == anim->GetLastFrame()) {
        ShowIdle(k);
        Show(animId, 0);
        who.done = true;
      }
    } else {
      auto* sound = Find<CSoundBase>(who.sounds[static_cast<size_t>(who.reaction)]);
      if (!sound || sound->IsDone()) {
        if (anim) anim->SetPlayState(ANIM_STOPPED);
        Show(animId, 0);
        ShowIdle(k);
        who.done = true;
      }
    }
  }
}

// Turns the hero to 315 for these nodes. For 356 and 361 this happens at choice 0, and
// OnDialogLine turns him back to 225, the direction set in Enter, at choice 1.
int CCrystalBall::OnDialogEvent(uint8_t choice, int32_t node, int32_t) {
  const bool turn = ((node == 356 || node == 361) && choice == 0) || node == 168 || node == 170 || node == 368 ||
                    node == 377 || node == 380 || node == 381 || node == 393 || node == 396 || node == 399 ||
                    node == 402;
  if (turn) TurnHeroAndWait(315);
  return 1;
}

int CCrystalBall::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  // These nodes start a match in story mode. The hot spots are removed for its duration, and
  // Evaluation makes them hot again when the match is over.
  if (node == 364 || node == 366 || node == 367) {
    for (ObjectId id : {kBall, kTalkRegion, kGroup2, kGroup1}) RemoveHot(id);
    ShowHud(0, 0, 1);
    StartMatch();
    return 1;
  }
  if (node == 378) {
    if (Engine()) Engine()->GiveItem(kPrizeItem);
    return 1;
  }
  const bool back = ((node == 356 || node == 361) && choice == 1) || node == 368 || node == 377 || node == 380 ||
                    node == 381 || node == 393 || node == 396 || node == 399 || node == 402;
  if (back) TurnHeroAndWait(225);
  return 1;
}
