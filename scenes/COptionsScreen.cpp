/*
 * Runs a book-shaped menu as a state machine over one shared record, from the choice of a branch
 * to the start or load of a game. Enter picks the opening page and leaves its display to the first
 * event. After that, OnEvent does one thing per message: it shows a pending page, advances a
 * requested turn, or passes the message to PageLogic. PageLogic turns clicks into a target page
 * plus a turn, and DisplayPage makes that target current once the leaves have come to rest.
 * Reaching the start page runs StartChosenGame, which acts on the choices collected along the way.
 */
#include "scenes/COptionsScreen.h"

#include <algorithm>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndOptions.h"
#include "engine/CAnimation.h"
#include "platform/Window.h"

using namespace book;

namespace {

// The wParam the quit button closes the game client's window with.
constexpr uintptr_t kQuitCloseCode = 1234321;

// The book as the player left it. Only worker A changes it, in its turns,
// and the main thread in Start and Enter.
struct BookState {
  // Object ids by row and leaf column. Start fills them, and Enter and TurnStep rely on them.
  ObjectId leaves[kLeafRows][kLeafColumns] = {};
  // The page whose input PageLogic handles. With kNoPage no page's controls are handled.
  int32_t page = kNoPage;
  // Where a turn or a redisplay leads. It becomes the current page in DisplayPage, and only when
  // displaySwitch is set.
  int32_t targetPage = kNoPage;
  // The leaf column the book rests at, and the column ColumnDone is asked about during a turn.
  int32_t position = 0;
  Turn turn;
  int32_t chosenSlot = 0;
  int32_t chosenEntry = 0;
  bool turnRequested = false;
  bool displayPending = false;
  // True makes the next DisplayPage move on to targetPage; false keeps the current page, as at the
  // start of a turn.
  bool displaySwitch = false;
  bool newGame = false;
  bool storyBranch = false;
  bool load = false;
  // The savegames page is choosing a slot to replace, so a click on a mark starts a new game there
  // instead of loading it.
  bool overwritePick = false;
  // Set when a new game is asked for with no free slot. Quit and back do nothing until overwrite
  // or cancel clears it.
  bool question = false;
  // Makes StartChosenGame save the new game into chosenSlot instead of a new slot.
  bool overwriteNewGame = false;
};

BookState g_book;

// What a new story starts with, in this order; values the game state does
// not know yet are left out.
constexpr std::pair<StateVarId, int32_t> kStartValues[] = {
    {0x10B01, 1}, {0x10B03, 1}, {0x10401, 1}, {0x10402, 1}, {0x10505, 1}, {0x10801, 1},
    {0x10A02, 0}, {0x10A03, 1}, {0x10C01, 0}, {kStoryStage, 0},
};

}  // namespace

// This clears the leaf ids too, so Start has to fill them again before Enter or a turn uses them.
void COptionsScreen::ResetState() { g_book = BookState{}; }

int COptionsScreen::OnRegister() {
  for (StateVarId v : {kUnusedA, kUnusedB, kStoryStage, kStoryRunning, kFreePlayRunning}) DeclareVar(v, 0);
  SetVar(kStoryRunning, 0);
  SetVar(kFreePlayRunning, 0);
  if (Engine()) Engine()->RegisterMusic(kMusic, kMusicData);
  return 1;
}

int COptionsScreen::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K00", GetDisc());
  for (const BookObject& o : Objects()) {
    AddObject(o.data, o.id);
    Place(o.id, o.x, o.y);
    Show(o.id, 0);
    SetDrawOrder(o.id, o.order);
  }
  for (int r = 0; r < kLeafRows; ++r)
    for (int c = 0; c < kLeafColumns; ++c) {
      g_book.leaves[r][c] = LeafId(r, c);
      // A leaf plays once per start, and ColumnDone waits for its finished flag to end that part
      // of a turn.
      if (auto* leaf = Find<CAnimation>(g_book.leaves[r][c])) {
        leaf->SetPlayCount(1);
        leaf->SetFrameRate(kLeafRate);
      }
    }
  AddObject(kLoopSoundData, kLoopSound);
  AddObject(kTurnSoundData, kTurnSound);
  SetLoopCount(kLoopSound, 0);
  SetLoopCount(kTurnSound, 1);
  PlaySound(kLoopSound);
  return CScene::Start();
}

int COptionsScreen::Enter() {
  PlayMusic(kMusic, 1);
  BookState& b = g_book;
  b.turnRequested = false;
  b.turn.running = false;
  b.turn.positionSet = false;
  b.overwritePick = false;
  b.question = false;
  b.overwriteNewGame = false;
  b.displayPending = true;
  b.displaySwitch = true;
  // No page is current until the first event runs DisplayPage, which takes over targetPage.
  b.page = kNoPage;

  const Opening opening = OpeningPage(Var(kStoryRunning), Var(kFreePlayRunning), GameProgress());
  b.targetPage = opening.page;
  b.position = opening.position;
  // A negative value leaves the branch as the last visit set it.
  if (opening.storyBranch >= 0) b.storyBranch = opening.storyBranch == 1;

  for (int r = 0; r < kLeafRows; ++r) {
    const ObjectId leaf = b.leaves[r][b.position];
    if (auto* a = Find<CAnimation>(leaf)) a->SetReverse(0);
    if (LeafRowUsed(r, b.storyBranch)) Show(leaf, 1);
  }
  // This has to follow the loop above, which would show the leaf again.
  if (auto hidden = LeafHiddenAt(b.targetPage, b.position)) Show(*hidden, 0);

  SetInput(1, 1);
  ShowCursor(1, 1);
  ShowStrip(0);
  ShowHud(0, 0, 0);
  SetCameraFollow(0);
  ShowHero(0, 1);
  FadeIn();
  return CScene::Enter();
}

// Display comes before turning and turning before input, so clicks are not handled while the book
// is still changing.
int COptionsScreen::OnEvent(const SceneMessage& message) {
  if (g_book.displayPending) {
    DisplayPage();
    return 1;
  }
  if (g_book.turnRequested) {
    TurnStep();
    return 1;
  }
  return PageLogic(message);
}

// Without an options window no slot counts as readable, and no mark can be clicked.
PageFlags COptionsScreen::Flags() {
  PageFlags f;
  f.question = g_book.question;
  f.overwritePick = g_book.overwritePick;
  CWndOptions* options = Options();
  for (int i = 0; i < kSlots; ++i) f.marks[static_cast<size_t>(i)] = options && options->IsSlotReadable(i);
  return f;
}

std::optional<int32_t> COptionsScreen::CurrentMark() {
  CWndOptions* options = Options();
  return CurrentMarkSlot(options ? options->GetCurrentSlot() : -1, Var(kStoryRunning), GameProgress());
}

// Shows or hides the objects PageDisplay lists for the current page. The flags are read here and
// not at the request, so a caller may still change question or overwritePick after asking for a
// redisplay.
void COptionsScreen::DisplayPage() {
  BookState& b = g_book;
  b.displayPending = false;
  const bool s = b.displaySwitch;
  if (s) {
    b.page = b.targetPage;
    b.targetPage = kNoPage;
  }
  for (const auto& [id, visible] : PageDisplay(b.page, s, Flags())) Show(id, visible ? 1 : 0);
  // Holds the start page for half a second before a later event starts the game.
  if (b.page == kStart) SleepDetached(500);
}

// Only records the turn, which begins with the next event. The caller also sets targetPage, or the
// turn would end on no page. Title is position 0, savegames and mini-games 1, difficulty 2 and
// start 3.
void COptionsScreen::RequestTurn(int32_t from, int32_t to) {
  g_book.turnRequested = true;
  g_book.turn.from = from;
  g_book.turn.to = to;
}

bool COptionsScreen::ColumnDone(int32_t column) const {
  // A leaf the archive lacks has nothing left to play.
  for (int r = 0; r < kLeafRows; ++r) {
    const auto* a = Find<CAnimation>(g_book.leaves[r][column]);
    if (a && !a->finished) return false;
  }
  return true;
}

// Works across several events. The first call starts a column of leaves and returns; later calls
// return at once until that column has finished. While ColumnFinished reports false the request
// stays set, so the next event comes back here.
void COptionsScreen::TurnStep() {
  BookState& b = g_book;
  if (!b.turn.running) {
    const ColumnPlay play = BeginColumn(b.turn, b.position);
    for (const auto& row : b.leaves)
      for (ObjectId leaf : row) Show(leaf, 0);
    // The old page stays current during the turn; the switch to targetPage waits until the leaves
    // are done.
    b.displaySwitch = false;
    DisplayPage();
    PlaySound(kTurnSound);
    for (int r = 0; r < kLeafRows; ++r) {
      const ObjectId leaf = b.leaves[r][play.column];
      auto* a = Find<CAnimation>(leaf);
      if (!a) continue;
      a->SetReverse(play.reversed ? 1 : 0);
      if (LeafRowUsed(r, b.storyBranch)) Show(leaf, 1);
      // Hidden leaves play too (they step while drawn): the turn waits for
      // all five.
      a->SetPlayState(ANIM_PLAYING);
    }
    return;
  }
  if (!ColumnDone(b.position)) return;
  if (!ColumnFinished(b.turn, b.position)) return;
  b.turnRequested = false;
  b.displaySwitch = true;
  DisplayPage();
  if (auto hidden = LeafHiddenAt(b.page, b.position)) Show(*hidden, 0);
}

void COptionsScreen::SetLook(ObjectId id, uint32_t frame) const {
  auto* s = Find<CSprite>(id);
  if (!s) return;
  // kLastFrame stands for the sprite's own frame count, at least 1: a sprite with 5 frames gets 5,
  // one with none gets 1.
  s->SetFrame(frame == kLastFrame ? std::max<uint32_t>(1, s->FrameCount()) : frame);
}

void COptionsScreen::ApplyRestingLooks() {
  for (const auto& [id, frame] : RestingLooks(Flags(), CurrentMark())) SetLook(id, frame);
}

bool COptionsScreen::Hit(ObjectId id, const SceneMessage& m) const {
  auto* s = Find<CSprite>(id);
  return s && s->HitTest(m.worldX, m.worldY, 1);
}

bool COptionsScreen::Clicked(ObjectId id, const SceneMessage& m) const {
  if (!IsClick(m.code) || !Hit(id, m)) return false;
  if (Engine()) Engine()->SetButtonPressed(0);
  return true;
}

// Redisplays the savegames page without turning a leaf; the work is done at the next event.
void COptionsScreen::ShowPageAgain() {
  g_book.targetPage = kSavegames;
  g_book.displayPending = true;
  g_book.displaySwitch = true;
}

// Runs through all steps and pauses inside the click's own message, so a turn requested beforehand
// starts after the blinking.
void COptionsScreen::Blink(ObjectId mark, const std::vector<BlinkStep>& steps) {
  for (const BlinkStep& step : steps) {
    switch (step.action) {
      case BlinkAction::Show:
        Show(mark, 1);
        break;
      case BlinkAction::Hide:
        Show(mark, 0);
        break;
      case BlinkAction::ResetCurrentMark:
        if (auto current = CurrentMark()) SetLook(kFirstMark + static_cast<ObjectId>(*current), 1);
        break;
      case BlinkAction::ShowLastFrame:
        SetLook(mark, kLastFrame);
        Show(mark, 1);
        break;
    }
    if (step.pauseMs) SleepDetached(step.pauseMs);
  }
}

// Returns a value when the scene is being left, and nothing when PageLogic should carry on. A new
// story is tested before a load, so choosing a savegame has to clear newGame.
std::optional<int> COptionsScreen::StartChosenGame() {
  BookState& b = g_book;
  SetHudNavigation(1);
  CGameEngine* e = Engine();
  CWndOptions* options = Options();
  if (b.storyBranch && b.newGame) {
    if (e) e->TakeItem(0, 1);
    if (State()) State()->ClearVariables();
    if (DialogEngine()) DialogEngine()->EnableAllNodes();
    SetGameProgress(GAME_PROGRESS_RUNNING);
    // The cleared game is saved first; entering the story's first place
    // saves it again with the start values.
    if (b.overwriteNewGame) {
      b.overwriteNewGame = false;
      if (options) options->SaveGameInSlot(b.chosenSlot);
    } else if (options) {
      options->SaveNewGame();
    }
    // The start values follow ClearVariables, so the clearing cannot undo them.
    for (const auto& [var, value] : kStartValues) SetVar(var, value);
    for (uint32_t node : kStoryNodesOff)
      if (DialogEngine()) DialogEngine()->SetNodeEnabled(node, 0);
    if (e) e->GiveItem(kStartItem);
    FadeOutAndWait();
    b.page = kNoPage;
    return LeaveTo(SceneOfEntry(b.chosenEntry));
  }
  if (b.storyBranch && b.load) {
    const int32_t progress = GameProgress();
    SetGameProgress(GAME_PROGRESS_RUNNING);
    // Leaves the start page before loading, so that a later event does not load the slot a second
    // time.
    b.page = kNoPage;
    if (options && options->LoadSlot(b.chosenSlot)) return std::nullopt;
    // Nothing was restored: the book turns back to the savegames, the game
    // as it was.
    SetGameProgress(progress);
    b.load = false;
    const BackTurn back = FailedLoadTurn();
    b.targetPage = back.page;
    RequestTurn(back.from, back.to);
    return std::nullopt;
  }
  if (!b.storyBranch) {
    if (e) e->TakeItem(0, 1);
    if (State()) State()->ClearVariables();
    if (DialogEngine()) DialogEngine()->EnableAllNodes();
    // The running flags are written after the variables are cleared, so they outlast the clearing.
    SetVar(kFreePlayRunning, 1);
    SetVar(kStoryRunning, 0);
    b.page = kNoPage;
    return LeaveTo(SceneOfEntry(b.chosenEntry));
  }
  return std::nullopt;
}

int COptionsScreen::PageLogic(const SceneMessage& m) {
  BookState& b = g_book;
  // Resting looks come first and hover looks are laid over them below, so a button drops its hover
  // frame once the pointer leaves, with no hover state to keep.
  ApplyRestingLooks();
  if (b.page >= kTitle && b.page <= kDifficultyPage && IsInventoryCode(m.code)) return 1;

  switch (b.page) {
    case kTitle:
      if (Hit(kStoryButton, m)) SetLook(kStoryButton, kHoverFrame);
      if (Clicked(kStoryButton, m)) {
        b.targetPage = kSavegames;
        RequestTurn(0, 1);
        b.storyBranch = true;
        b.load = false;
        if (Frame()) Frame()->SetStoryMode(1);
        b.chosenEntry = kStoryEntry;
      }
      if (Hit(kMiniGamesButton, m)) SetLook(kMiniGamesButton, kLastFrame);
      if (Clicked(kMiniGamesButton, m)) {
        b.targetPage = kMiniGamePage;
        RequestTurn(0, 1);
        b.storyBranch = false;
        b.load = false;
        if (Frame()) Frame()->SetStoryMode(0);
      }
      break;

    case kSavegames: {
      CWndOptions* options = Options();
      if (!b.overwritePick) {
        if (Hit(kNewGameButton, m)) SetLook(kNewGameButton, kHoverFrame);
        if (Clicked(kNewGameButton, m)) {
          if (options && options->HasFreeSlot()) {
            b.targetPage = kDifficultyPage;
            RequestTurn(1, 2);
            b.newGame = true;
            b.load = false;
            b.question = false;
            // The blinking mark is the one at the index of the savegame count: with 3 savegames it
            // is kFirstMark + 3.
            Blink(kFirstMark + static_cast<ObjectId>(options->GetSavegameCount()), NewGameBlink());
          } else {
            ShowPageAgain();
            b.question = true;
          }
        }
      }
      if (Hit(kOverwriteButton, m)) SetLook(kOverwriteButton, kLastFrame);
      if (Clicked(kOverwriteButton, m)) {
        b.load = false;
        ShowPageAgain();
        b.question = false;
        b.overwritePick = true;
      }
      if (Hit(kCancelButton, m)) SetLook(kCancelButton, kLastFrame);
      if (Clicked(kCancelButton, m)) {
        b.load = false;
        ShowPageAgain();
        b.question = false;
        b.overwritePick = false;
      }
      const auto readable = Flags().marks;
      for (int i = 0; i < kSlots; ++i) {
        const ObjectId mark = kFirstMark + static_cast<ObjectId>(i);
        // A slot without a readable savegame has nothing to load or replace.
        if (!HasMark(i, readable)) continue;
        if (Hit(mark, m)) SetLook(mark, b.overwritePick ? kReplaceHoverFrame : kHoverFrame);
        if (!Clicked(mark, m)) continue;
        b.chosenSlot = i;
        if (b.overwritePick) {
          b.targetPage = kDifficultyPage;
          RequestTurn(1, 2);
          b.newGame = true;
          b.overwriteNewGame = true;
          b.load = false;
          b.question = false;
          b.overwritePick = false;
        } else {
          b.targetPage = kStart;
          // A loaded game already has its difficulty, so the turn runs from 1 to 3, past the
          // difficulty page at 2.
          RequestTurn(1, 3);
          b.newGame = false;
          b.load = true;
        }
        Blink(mark, ChosenSlotBlink());
      }
      break;
    }

    case kMiniGamePage:
      for (int i = 0; i < kMiniGames; ++i) {
        const ObjectId entry = kFirstEntry + static_cast<ObjectId>(i);
        if (Hit(entry, m)) SetLook(entry, kHoverFrame);
        if (Clicked(entry, m)) {
          b.chosenEntry = i;
          b.targetPage = kDifficultyPage;
          RequestTurn(1, 2);
        }
      }
      break;

    case kDifficultyPage:
      for (ObjectId button : kDifficultyButtons) {
        if (Hit(button, m)) SetLook(button, kLastFrame);
        if (Clicked(button, m)) {
          b.targetPage = kStart;
          RequestTurn(2, 3);
          if (Frame()) Frame()->SetDifficulty(DifficultyOfButton(button));
        }
      }
      break;

    case kStart:
      if (auto leave = StartChosenGame()) return *leave;
      break;

    default:
      break;
  }

  if (!b.question) {
    if (Hit(kQuitButton, m)) SetLook(kQuitButton, kHoverFrame);
    if (Clicked(kQuitButton, m)) {
      b.overwritePick = false;
      plat::PostMessage(GameWindow(), plat::kMsgClose, kQuitCloseCode, 0);
    }
    if (Hit(kBackButton, m)) SetLook(kBackButton, kHoverFrame);
    if (Clicked(kBackButton, m)) {
      b.overwritePick = false;
      // The difficulty page is reached from the savegames and from the mini-games, so the way back
      // depends on the branch as well as the page.
      if (auto back = BackTarget(b.page, b.storyBranch, b.position)) {
        b.targetPage = back->page;
        RequestTurn(back->from, back->to);
      }
    }
  }
  return 1;
}
