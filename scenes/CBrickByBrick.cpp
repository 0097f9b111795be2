/*
 * Plays a puzzle in which bricks are carried by the pointer into an outline, level after level.
 * The rules live in bricks::Game, and the scene turns its answers into sprites, sounds and draw
 * orders. Enter chooses where to begin; whenever setUp is false, the next message lays out the
 * current level. After that a message runs cheat words, input and the test for a finished level,
 * in that order. The state sits in g, outside the class, so it outlasts a visit.
 */
#include "scenes/CBrickByBrick.h"

#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CSprite.h"
#include "scenes/rules/BrickByBrickRules.h"

namespace {

constexpr StateVarId kVarSolved = 0x10A01;
constexpr StateVarId kVarLevel = 0x10A02;
constexpr StateVarId kVarIntroduction = 0x10A03;
constexpr ItemId kItem = 0xA2A01;
constexpr uint32_t kItemPicture = 0x42A01;
constexpr MusicId kMusic = 0xC000B;
constexpr DataId kMusicData = 0x200000B;

constexpr ObjectId kMarkFirst = 0x10A02;
constexpr DataId kMarkData = 0x40A02;
constexpr int kMarks = 30;
constexpr ObjectId kLevelDisplay = 0x20A09;
constexpr ObjectId kFinishedWall = 0x10A01;
constexpr ObjectId kSpeakerBox = 0x1000A1;
constexpr ObjectId kSpeaker = 0x20A01;
constexpr ObjectId kSoundWallDone = 0xD0A01;
constexpr ObjectId kSoundTurned = 0xD0A02;
constexpr ObjectId kSoundLevelDone = 0xD0A03;
constexpr ObjectId kSoundPickedUp = 0xD0A04;
constexpr ObjectId kSoundPutDown = 0xD0A05;
constexpr uint16_t kFirstBrickOrder = 3001;
constexpr uint16_t kPutDownOrder = 3010;
constexpr uint16_t kHeldOrder = 4000;
constexpr int kLastLevel = bricks::kLevels - 1;

struct BrickState {
  bricks::Game game;
  // The last level is done and its closing line was cut short by a press:
  // the scene leaves at the first message without a press latched.
  bool leaving = false;
  SceneId leaveTo = 0;
};
BrickState g;

ObjectId BrickObject(int n) { return bricks::BrickKind(n).objectId; }

}  // namespace

void CBrickByBrick::ResetState() { g = BrickState{}; }

int CBrickByBrick::OnRegister() {
  DeclareVar(kVarSolved, 0);
  DeclareVar(kVarLevel, 0);
  DeclareVar(kVarIntroduction, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  if (State()) State()->DeclareItem(kItem, kItemPicture);
  return 1;
}

int CBrickByBrick::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K10", GetDisc());
  for (int i = 0; i < kMarks; ++i) {
    AddObject(kMarkData, kMarkFirst + i);
    Show(kMarkFirst + i, 0);
  }
  for (int n = 1; n <= bricks::kBrickKinds; ++n) AddObject(bricks::BrickKind(n).dataId, BrickObject(n));
  AddObject(0x80A08, kLevelDisplay);
  Place(kLevelDisplay, 695, 7);
  Show(kLevelDisplay, 0);
  SetDrawOrder(kLevelDisplay, 50000);
  AddObject(0x40A01, kFinishedWall);
  Place(kFinishedWall, 27, 0);
  Show(kFinishedWall, 0);
  for (int i = 0; i < 5; ++i) AddObject(0x800A01 + i, kSoundWallDone + i);
  CObject* speaker = AddObject(0x80A01, kSpeaker);
  Place(kSpeaker, 0, -600);
  auto* box = dynamic_cast<CContainer*>(AddObject(0, kSpeakerBox));
  if (box && speaker) {
    box->AddChild(speaker);
    box->SetMainMemberId(kSpeaker);
  }
  if (auto* a = Find<CAnimation>(kSpeaker)) a->SetLinkedId(kSpeaker);
  HideBricks();
  for (int n = 1; n <= bricks::kBrickKinds; ++n)
    SetDrawOrder(BrickObject(n), static_cast<uint16_t>(kFirstBrickOrder + n - 1));
  return CScene::Start();
}

void CBrickByBrick::HideBricks() const {
  for (int n = 1; n <= bricks::kBrickKinds; ++n) Show(BrickObject(n), 0);
}

int CBrickByBrick::Enter() {
  PlayMusic(kMusic, 0);
  if (StoryMode()) {
    ShowHud(0, 1, 1);
    if (Var(kVarSolved) == 1) {
      Show(kFinishedWall, 1);
    } else {
      // A savegame is outside data: keep the level on the table.
      const int32_t saved = Var(kVarLevel);
      g.game.levelIndex = saved < 0 ? 0 : (saved > kLastLevel ? kLastLevel : saved);
      g.game.setUp = false;
    }
  } else {
    ShowHud(1, 0, 0);
    g.game.levelIndex = 0;
    g.game.setUp = false;
  }
  // g outlives the visit, so a leave still pending has to be dropped here, or the first message
  // would go straight to Leave.
  g.leaving = false;
  ShowHero(0, 1);
  ShowStrip(0);
  g.game.BuildLevels(Difficulty());
  if (StoryMode() && Var(kVarIntroduction) == 1 && Engine())
    Engine()->PlayDialogLine(Difficulty() == 4 ? 460 : 458);
  return CScene::Enter();
}

// The order matters. A pending leave comes first, since setUp is already false then and the wall
// would be laid out again. Cheat words run before the final test, so a level they fill ends within
// the same message.
int CBrickByBrick::OnEvent(const SceneMessage& m) {
  if (g.leaving) return Leave();
  if (!g.game.setUp) SetUpLevel();
  CheatWords();
  InputStep(m);
  if (g.game.LevelDone()) return LevelDone();
  return 1;
}

void CBrickByBrick::SetUpLevel() {
  // A brick still carried when a cheat word ended the level is dropped
  // here: the cursor it hid comes back and its draw order with it.
  const bool wasHolding = g.game.Holding();
  const bricks::Game::LevelStart start = g.game.SetUpLevel(Difficulty());
  if (wasHolding) {
    for (int n = 1; n <= bricks::kBrickKinds; ++n)
      SetDrawOrder(BrickObject(n), static_cast<uint16_t>(kFirstBrickOrder + n - 1));
    ShowCursor(1, 1);
  }
  HideBricks();
  SetFrame(kLevelDisplay, static_cast<uint32_t>(g.game.levelIndex + 1));
  Show(kLevelDisplay, 1);
  for (size_t n = 0; n < start.markCells.size() && n < static_cast<size_t>(kMarks); ++n) {
    // Cells are numbered row by row. Cell kColumns + 2, for example, is column 2 of row 1, so its
    // mark goes two cells right of kWallLeft and one below kWallTop.
    const int cell = start.markCells[n];
    const ObjectId mark = kMarkFirst + static_cast<ObjectId>(n);
    Place(mark, bricks::kWallLeft + bricks::kCellSize * (cell % bricks::kColumns),
          bricks::kWallTop + bricks::kCellSize * (cell / bricks::kColumns));
    Show(mark, 1);
  }
  // PutDown resets the orders of the bricks first, so with several ids only the last one keeps
  // kPutDownOrder.
  for (uint32_t id : start.prePlaced) PutDown(id);
  for (const bricks::BrickRecord& r : g.game.Current().bricks) {
    Place(r.objectId, r.x, r.y);
    SetFrame(r.objectId, static_cast<uint32_t>(r.orientation));
    Show(r.objectId, 1);
  }
}

// Resetting the whole row of orders before raising one brick takes it down from kHeldOrder and
// keeps an earlier put-down from sharing kPutDownOrder with it.
void CBrickByBrick::PutDown(ObjectId brick) {
  for (int n = 1; n <= bricks::kBrickKinds; ++n)
    SetDrawOrder(BrickObject(n), static_cast<uint16_t>(kFirstBrickOrder + n - 1));
  SetDrawOrder(brick, kPutDownOrder);
  PlaySound(kSoundPutDown);
  ShowCursor(1, 1);
}

// The first word goes straight to the ending, the second ends the level before the last and so
// moves on to the last, and the third ends the current level. setUp stays true here; LevelDone
// clears it.
void CBrickByBrick::CheatWords() {
  CGameEngine* e = Engine();
  if (!e) return;
  if (e->TestCheatWord("zimpoqu")) {
    g.game.levelIndex = kLastLevel;
    g.game.FillPlacedFrom(kLastLevel);
  } else if (e->TestCheatWord("yarblicket")) {
    g.game.levelIndex = kLastLevel - 1;
    g.game.FillPlacedFrom(kLastLevel - 1);
  } else if (e->TestCheatWord("hupskarov")) {
    g.game.FillPlacedFrom(g.game.levelIndex);
  }
}

void CBrickByBrick::InputStep(const SceneMessage& m) {
  bricks::Game& game = g.game;
  if (IsClick(m.code)) {
    // A press still latched here would meet WasButtonPressed in Leave if this click finishes the
    // last level, and would hold the leave back.
    if (Engine()) Engine()->SetButtonPressed(0);
    // Noted before Click, which may end the carry; PutDown needs the brick that was in hand.
    const ObjectId held = game.held.objectId;
    switch (game.Click(static_cast<uint32_t>(m.objectId))) {
      case bricks::ClickResult::kPickedUp:
        PlaySound(kSoundPickedUp);
        ShowCursor(0, 1);
        SetDrawOrder(game.held.objectId, kHeldOrder);
        break;
      case bricks::ClickResult::kInWall:
      case bricks::ClickResult::kInTray:
        PutDown(held);
        break;
      case bricks::ClickResult::kKept:
      case bricks::ClickResult::kNothing:
        break;
    }
  }
  if (IsPress(m.code)) game.Press(m.worldX, m.worldY);
  if (!game.Holding()) return;
  const ObjectId id = game.held.objectId;
  POINT size{};
  if (auto* s = Find<CSprite>(id)) s->GetFrameSize(&size, 0);
  if (game.Follow(m.worldX, m.worldY, size.x, size.y)) {
    SetFrame(id, static_cast<uint32_t>(game.held.orientation));
    PlaySound(kSoundTurned);
  }
  Place(id, game.held.x, game.held.y);
}

int CBrickByBrick::LevelDone() {
  bricks::Game& game = g.game;
  game.setUp = false;
  if (game.levelIndex < kLastLevel) {
    SayLineAndWait(462 + game.levelIndex);
    PlaySound(kSoundLevelDone);
    ++game.levelIndex;
    if (StoryMode()) SetVar(kVarLevel, game.levelIndex);
    return 1;
  }
  if (!StoryMode()) {
    SayLineAndWait(472);
    g.leaveTo = SCENE_MAIN_MENU;
  } else {
    SetVar(kVarSolved, 1);
    SayLineAndWait(471);
    SetInput(0, 1);
    ShowCursor(0, 1);
    PlaySound(kSoundLevelDone);
    Show(kFinishedWall, 1);
    HideBricks();
    for (int i = 0; i < kMarks; ++i) Show(kMarkFirst + i, 0);
    PlaySound(kSoundWallDone);
    WaitSoundDone(kSoundWallDone);
    FadeOutAndWait();
    g.leaveTo = SCENE_DRUMLETS_PLACE;
  }
  // A press latched during the closing line holds the leave back; the level
  // is not set up again meanwhile.
  g.leaving = true;
  return Leave();
}

// Called by LevelDone, then by OnEvent for as long as leaving is set. A latched press is used up
// and costs one message. leaveTo also tells the modes apart: the main menu means free play, which
// ends through EndFreePlay.
int CBrickByBrick::Leave() {
  CGameEngine* e = Engine();
  if (e && e->WasButtonPressed()) {
    e->SetButtonPressed(0);
    return 1;
  }
  g.leaving = false;
  return g.leaveTo == SCENE_MAIN_MENU ? EndFreePlay() : LeaveTo(g.leaveTo);
}
