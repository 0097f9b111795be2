/*
 * Runs a series of sliding-block puzzles in which the main piece must be brought to a target cell
 * past the blockers. Start creates the sprites for the whole series, mostly hidden, and Enter
 * picks the puzzle to begin with. After that each message does one thing: lay out the board,
 * advance a running slide or handle the pointer. A click on an arrow goes from Input to
 * StartSlide, SlideStep carries the piece over and then updates the board, and Solved follows when
 * the main piece lands on the target. The methods share the state in g, where clearing setUp is
 * the way to ask for a fresh board.
 */
#include "scenes/CLockout.h"

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CSprite.h"
#include "scenes/rules/LockoutRules.h"

namespace {

using lockout::Direction;

constexpr StateVarId kVarWon = 0x10601;
// The story's current puzzle index, written whenever it advances and read back by Enter; free play
// does not touch it.
constexpr StateVarId kVarPuzzle = 0x10602;
constexpr ItemId kPrize = 0xA2601;
constexpr uint32_t kPrizePicture = 0x42601;
constexpr MusicId kMusic = 0xC0007;
constexpr DataId kMusicData = 0x2000007;

constexpr ObjectId kTileFirst = 0x10611;
constexpr DataId kTileDataFirst = 0x40602;
constexpr ObjectId kMainFirst = 0x10601;  // one main piece per puzzle
constexpr DataId kMainDataFirst = 0x4061B;
// Ids run from 0x1060C for slot 1 to 0x10610 for slot 5, directly below the first tile's 0x10611,
// so a sixth blocker would collide with a tile.
constexpr ObjectId kBlockerFirst = 0x1060C;  // slots 1-5
constexpr DataId kBlockerData = 0x40601;
constexpr ObjectId kSolvedMark = 0x1060B;
constexpr ObjectId kArrowFirst = 0x20602;  // down, left, right, up
constexpr DataId kArrowDataFirst = 0x80601;
constexpr ObjectId kProgress = 0x20606;
constexpr ObjectId kResetButton = 0x20607;
constexpr ObjectId kSpeakerBox = 0x100061;
constexpr ObjectId kSpeaker = 0x20601;
constexpr ObjectId kSoundReset = 0xD0601;
constexpr ObjectId kSoundSolved = 0xD0603;
constexpr ObjectId kSoundSlide = 0xD0604;
constexpr ObjectId kTimer = 0xF0001;

constexpr int kLastPuzzle = lockout::kPuzzles - 1;

struct LockoutState {
  std::array<lockout::Puzzle, lockout::kPuzzles> puzzles{};
  bool blockersMovable = false;
  int index = 0;
  // False makes the next OnEvent lay out puzzle g.index. Whoever clears it should have hidden the
  // old pieces first.
  bool setUp = false;
  bool resetHeld = false;
  lockout::Board board;
  int selected = lockout::kMainSlot;
  ObjectId moving = 0;
  int32_t spriteOffset = lockout::kMainOffsetX;
  // The cell the moving piece is heading for. The board still has the piece on its old cell until
  // the slide ends.
  int destination = 0;
  lockout::Slide slide;
  int stepNumber = 0;
  bool sliding = false;
  uint32_t stepPeriod = 15;
};
LockoutState g;

ObjectId MainPiece(int index) { return kMainFirst + static_cast<ObjectId>(index); }
// Blocker slots count from 1, hence the - 1: slot 1 has the first id. Slot numbers index the
// board; these ids name the sprites.
ObjectId Blocker(int slot) { return kBlockerFirst + static_cast<ObjectId>(slot - 1); }
// The argument is a position in lockout::kArrowOrder, not a Direction value.
ObjectId Arrow(int i) { return kArrowFirst + static_cast<ObjectId>(i); }
ObjectId Tile(int cell) { return kTileFirst + static_cast<ObjectId>(cell); }

}  // namespace

void CLockout::ResetState() { g = LockoutState{}; }

int CLockout::OnRegister() {
  DeclareVar(kVarWon, 0);
  DeclareVar(kVarPuzzle, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  if (State()) State()->DeclareItem(kPrize, kPrizePicture);
  return 1;
}

int CLockout::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K06", GetDisc());
  // Read once per Start: SetUpPuzzle and Input work from these copies, so difficulty is not looked
  // up again while playing.
  g.puzzles = lockout::Puzzles(Difficulty());
  g.blockersMovable = lockout::BlockersMovable(Difficulty());

  for (int c = 0; c < lockout::kCells; ++c) {
    AddObject(kTileDataFirst + c, Tile(c));
    const lockout::Point at = lockout::TilePosition(c);
    Place(Tile(c), at.x, at.y);
    SetDrawOrder(Tile(c), 10);
    // Blended away entirely: unseen, but still hit pixel by pixel.
    if (auto* s = Find<CSprite>(Tile(c))) {
      s->SetTranslucent(1);
      s->SetForceTranslucent(1);
      s->SetAlpha(100);
    }
  }
  for (int k = 0; k < lockout::kPuzzles; ++k) {
    AddObject(kMainDataFirst + k, MainPiece(k));
    Show(MainPiece(k), 0);
    SetDrawOrder(MainPiece(k), 3000);
  }
  // Sprites exist for the largest number of blockers; SetUpPuzzle shows only as many as the board
  // uses.
  for (int slot = 1; slot < lockout::kSlots; ++slot) {
    AddObject(kBlockerData, Blocker(slot));
    Show(Blocker(slot), 0);
    SetDrawOrder(Blocker(slot), 2000);
  }
  AddObject(0x40625, kSolvedMark);
  Place(kSolvedMark, 269, 277);
  Show(kSolvedMark, 0);
  SetDrawOrder(kSolvedMark, 1000);
  for (int i = 0; i < 4; ++i) {
    AddObject(kArrowDataFirst + i, Arrow(i));
    Show(Arrow(i), 0);
    SetDrawOrder(Arrow(i), 4000);
    // Hit anywhere in their rectangle.
    if (auto* s = Find<CSprite>(Arrow(i))) s->pixelExact = 0;
  }
  AddObject(0x80605, kProgress);
  Place(kProgress, 162, 105);
  SetDrawOrder(kProgress, 5000);
  AddObject(0x80606, kResetButton);
  Place(kResetButton, 577, 373);
  SetDrawOrder(kResetButton, 5000);

  auto* box = dynamic_cast<CContainer*>(AddObject(0, kSpeakerBox));
  // The speaker reuses the first arrow's picture data and is put in the box only if both objects
  // were created.
  CObject* speaker = AddObject(kArrowDataFirst, kSpeaker);
  if (box && speaker) {
    box->AddChild(speaker);
    box->SetMainMemberId(kSpeaker);
  }
  if (auto* a = Find<CAnimation>(kSpeaker)) a->SetLinkedId(kSpeaker);
  Place(kSpeakerBox, -100, 0);

  AddObject(0x800601, kSoundReset);
  AddObject(0x800603, kSoundSolved);
  AddObject(0x800604, kSoundSlide);
  // A count of 1 plays the sound once; 0 would loop it for ever, as PlayMusic does.
  for (ObjectId s : {kSoundReset, kSoundSolved, kSoundSlide}) SetLoopCount(s, 1);
  AddTimer(kTimer);
  return CScene::Start();
}

int CLockout::Enter() {
  PlayMusic(kMusic, 0);
  g.stepPeriod = static_cast<uint32_t>(StepPeriodMs());
  if (StoryMode()) {
    ShowHud(0, 1, 1);
    // A savegame is outside data: keep the index on the table.
    const int32_t saved = Var(kVarPuzzle);
    // The index goes into g.puzzles without a further check, so -1 becomes 0 and anything past
    // kLastPuzzle becomes kLastPuzzle.
    g.index = saved < 0 ? 0 : (saved > kLastPuzzle ? kLastPuzzle : saved);
  } else {
    ShowHud(1, 0, 0);
    if (CDialogEngine* d = DialogEngine()) {
      d->SetNodeEnabled(109, 0);
      d->SetNodeEnabled(112, 0);
    }
    g.index = 0;
  }
  // g outlives a visit, so a slide or a held button left from the last one is dropped here, and
  // the first message lays out the board.
  g.setUp = false;
  g.resetHeld = false;
  g.sliding = false;
  ShowStrip(0);
  ShowHero(0);
  if (Engine()) Engine()->PlayDialogLine(Difficulty() <= 2 ? 109 : 112);
  return CScene::Enter();
}

int CLockout::OnEvent(const SceneMessage& m) {
  // Runs first because a word may clear setUp or start a slide, and the rest of this same message
  // must already act on that.
  CheatWords();
  if (!g.setUp) {
    SetUpPuzzle();
    // The message that lays out the board is used up by it and does not also count as pointer
    // input.
    return 1;
  }
  // While a piece slides, Input is not reached, so clicks cannot choose a second move.
  if (g.sliding) return SlideStep();
  return Input(m);
}

// Works on the current g.index, so call it before changing the index, or the old main piece stays
// on screen. Blockers are hidden for all slots, used or not.
void CLockout::HidePieces() const {
  Show(MainPiece(g.index), 0);
  for (int i = 0; i < 4; ++i) Show(Arrow(i), 0);
  for (int slot = 1; slot < lockout::kSlots; ++slot) Show(Blocker(slot), 0);
}

void CLockout::ShowProgress() const {
  if (g.index < kLastPuzzle) {
    // Puzzle 0 shows frame 2, puzzle 1 frame 3 and so on; the last puzzle has no frame and hides
    // the display instead.
    SetFrame(kProgress, static_cast<uint32_t>(g.index + 2));
    Show(kProgress, 1);
  } else {
    Show(kProgress, 0);
  }
}

void CLockout::CheatWords() {
  CGameEngine* e = Engine();
  // Words are ignored until a board is laid out, so a second word cannot act between a skip and
  // its new board.
  if (!e || !g.setUp) return;
  // A word typed while a piece slides ends the slide where it is: the next
  // puzzle's board must not take the old piece's move.
  if (g.index < kLastPuzzle && e->TestCheatWord("hupskarov")) {
    g.sliding = false;
    HidePieces();
    ++g.index;
    if (StoryMode()) SetVar(kVarPuzzle, g.index);
    ShowProgress();
    g.setUp = false;
  } else if (g.index < kLastPuzzle && e->TestCheatWord("yarblicket")) {
    g.sliding = false;
    HidePieces();
    g.index = kLastPuzzle;
    if (StoryMode()) SetVar(kVarPuzzle, g.index);
    ShowProgress();
    g.setUp = false;
  } else if (e->TestCheatWord("zimpoqu")) {
    HidePieces();
    Show(kProgress, 0);
    g.index = kLastPuzzle;
    if (StoryMode()) SetVar(kVarPuzzle, g.index);
    // The slide is the main piece's, from its cell on the tenth board (the
    // set-up in this same message puts it there), whatever was selected.
    g.selected = lockout::kMainSlot;
    g.moving = MainPiece(kLastPuzzle);
    g.spriteOffset = lockout::kMainOffsetX;
    g.destination = lockout::kTargetCell;
    const lockout::Point target = lockout::SpritePosition(lockout::kMainSlot, lockout::kTargetCell);
    // Start and end are the same point, so there is no way to travel. SlideStep then lands the
    // piece, moves it on the board and reaches Solved by the usual path.
    g.slide = lockout::PlanSlide(target, target);
    g.stepNumber = 0;
    g.setUp = false;
    g.sliding = true;
    // The timer of an interrupted slide may still run, and a running timer would ignore a plain
    // start.
    RestartTimer(kTimer, 1);
  }
}

void CLockout::SetUpPuzzle() {
  g.board.SetUp(g.puzzles[g.index]);
  for (int slot = 1; slot < g.board.count; ++slot) {
    const lockout::Point at = lockout::SpritePosition(slot, g.board.slotCell[slot]);
    Show(Blocker(slot), 1);
    Place(Blocker(slot), at.x, at.y);
  }
  const lockout::Point at = lockout::SpritePosition(lockout::kMainSlot, g.board.slotCell[lockout::kMainSlot]);
  Show(MainPiece(g.index), 1);
  Place(MainPiece(g.index), at.x, at.y);
  ShowProgress();
  g.setUp = true;
}

// Moves one step per timer expiry and ignores messages in between. With a count of 3, the first
// three expiries show steps 1 to 3 and restart the timer; the fourth lands the piece.
int CLockout::SlideStep() {
  if (!TimerExpired(kTimer)) return 1;
  if (g.stepNumber < g.slide.count) {
    ++g.stepNumber;
    const lockout::Point at = g.slide.At(g.stepNumber);
    Place(g.moving, at.x, at.y);
    StartTimer(kTimer, g.stepPeriod);
    return 1;
  }
  // Puts the piece exactly on its target, whatever position the last step gave.
  Place(g.moving, g.slide.target.x, g.slide.target.y);
  g.sliding = false;
  // Only now does the board learn of the move. A slide cut short by a cheat word therefore leaves
  // the board as it was.
  g.board.Move(g.selected, g.destination);
  if (g.selected == lockout::kMainSlot && g.destination == lockout::kTargetCell) return Solved();
  return 1;
}

// Must run on the worker, since it sleeps and waits. The two blinks take 4 x 100 ms and leave the
// mark shown.
int CLockout::Solved() {
  PlaySound(kSoundSolved);
  Show(kSolvedMark, 1);
  for (int blink = 0; blink < 2; ++blink) {
    SleepDetached(100);
    Show(kSolvedMark, 0);
    SleepDetached(100);
    Show(kSolvedMark, 1);
  }
  const bool last = g.index >= kLastPuzzle;
  CGameEngine* e = Engine();
  if (!last) {
    if (e) e->PlayDialogLine(116);
  } else {
    if (CDialogEngine* d = DialogEngine()) {
      d->SetNodeEnabled(67, 0);
      d->SetNodeEnabled(69, 0);
    }
    if (StoryMode()) {
      ShowStrip(1);
      if (e) e->PlayDialogLine(121);
    } else if (e) {
      e->PlayDialogLine(123);
    }
  }
  // The line is heard to its end before the pieces are swapped or the scene is left.
  WaitDialogIdle();
  g.resetHeld = false;
  if (!last) {
    Show(kSolvedMark, 0);
    HidePieces();
    ++g.index;
    if (StoryMode()) SetVar(kVarPuzzle, g.index);
    g.setUp = false;
    return 1;
  }
  // Both calls return 0, which ends the worker. The index stays on the last puzzle.
  return StoryMode() ? LeaveTo(SCENE_DART_THROWING) : EndFreePlay();
}

int CLockout::Input(const SceneMessage& m) {
  const bool inventory = IsInventoryCode(m.code);
  // An inventory message never hits anything, so the tests below need no check of their own.
  auto over = [&](ObjectId id) {
    auto* s = Find<CSprite>(id);
    return !inventory && s && s->HitTest(m.worldX, m.worldY, 1);
  };

  // The reset button restarts the puzzle only when released over it.
  auto* button = Find<CSprite>(kResetButton);
  if (g.resetHeld) {
    if (IsRelease(m.code)) {
      g.resetHeld = false;
      SetFrame(kResetButton, 1);
      if (over(kResetButton)) {
        HidePieces();
        g.setUp = false;
      }
    }
  } else if (IsPress(m.code) && over(kResetButton)) {
    g.resetHeld = true;
    PlaySound(kSoundReset);
    // The sheet's last frame is the pressed or lit picture and frame 1 the idle one, for the
    // button and the arrows alike.
    if (button) SetFrame(kResetButton, button->FrameCount());
  }

  // The last piece under the pointer is selected: the blockers in play
  // first, then the main piece, which so wins where both are hit.
  bool selectedNow = false;
  if (!inventory) {
    for (int slot : lockout::SelectableSlots(g.board, g.blockersMovable)) {
      // The test is made on the tile of the piece's cell, not on the piece's own sprite; this is
      // what the invisible tiles are for.
      if (over(Tile(g.board.slotCell[slot]))) {
        g.selected = slot;
        selectedNow = true;
      }
    }
  }
  // Pointing is enough to select, without a click. When no piece is hit the old selection and its
  // arrows stay, so the pointer can leave the piece to reach an arrow.
  if (selectedNow) {
    const int cell = g.board.slotCell[g.selected];
    for (int i = 0; i < 4; ++i) {
      const Direction d = lockout::kArrowOrder[i];
      const lockout::Point at = lockout::ArrowPosition(d, g.selected, cell);
      Place(Arrow(i), at.x, at.y);
      Show(Arrow(i), 0);
    }
    for (int i = 0; i < 4; ++i)
      if (g.board.Offered(g.selected, lockout::kArrowOrder[i])) Show(Arrow(i), 1);
  }

  int chosen = -1;
  for (int i = 0; i < 4; ++i) {
    SetFrame(Arrow(i), 1);
    auto* arrow = Find<CSprite>(Arrow(i));
    if (!arrow || !arrow->visible || !over(Arrow(i))) continue;
    SetFrame(Arrow(i), arrow->FrameCount());
    if (IsClick(m.code) && chosen < 0) {
      // Uses up the click here, so the engine's button latch does not carry it further.
      if (Engine()) Engine()->SetButtonPressed(0);
      chosen = i;
    }
  }
  // Done after the loop, so that hiding the arrows does not interfere with giving each its frame.
  // If arrows overlap, the first in order wins.
  if (chosen >= 0) StartSlide(lockout::kArrowOrder[chosen]);
  return 1;
}

void CLockout::StartSlide(int direction) {
  const Direction d = static_cast<Direction>(direction);
  const bool main = g.selected == lockout::kMainSlot;
  g.moving = main ? MainPiece(g.index) : Blocker(g.selected);
  g.spriteOffset = main ? lockout::kMainOffsetX : lockout::kBlockerOffsetX;
  lockout::Point start;
  if (auto* s = Find<CSprite>(g.moving)) start = {s->x, s->y};
  // Only asks where the piece would end up; SlideStep makes the move later with the same slot and
  // cell.
  g.destination = g.board.Destination(g.selected, d);
  const lockout::Point anchor = lockout::Anchor(g.destination);
  g.slide = lockout::PlanSlide(start, {anchor.x + g.spriteOffset, anchor.y + lockout::kPieceOffsetY});
  g.stepNumber = 0;
  StartTimer(kTimer, g.stepPeriod);
  g.sliding = true;
  for (int i = 0; i < 4; ++i) Show(Arrow(i), 0);
  PlaySound(kSoundSlide);
}

int CLockout::OnDialogLine(uint8_t, int32_t node, int32_t) {
  if (node == 122) {
    SetVar(kVarWon, 1);
    if (Engine()) Engine()->GiveItem(kPrize);
    // g.moving is the main piece here when the line follows Solved, which is reached only after
    // that piece has slid home. It vanishes as the prize is handed over.
    Show(g.moving, 0);
  }
  return 1;
}
