// The main-menu book in the running game on the placeholder data, played
// through the pointer as a player plays it: a new story, the savegames (all
// used, a gap, a damaged file, one that cannot be loaded), free play and
// quitting. Scenes the book leads to are recording stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure/CDialogEngine.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/SceneId.h"
#include "engine/CSprite.h"
#include "scenes/CGameScene.h"
#include "platform/File.h"
#include "scenes/rules/BookRules.h"
#include "tests/fixtures/SavegameWriter.h"
#include "tests/fixtures/SceneHarness.h"

using namespace book;

namespace {

constexpr DataId kStartItemPicture = 0x42201;
// Frames of the virtual clock (1000/60 ms each) a detached pause lasts.
constexpr int kFramesPer250Ms = 15;

// Where the player points at an object: the middle of its rectangle (the
// placeholder sheets are opaque all over).
struct Size {
  int32_t w, h;
};
Size SizeOf(ObjectId id) {
  if (id >= kFirstMark && id < kFirstMark + kSlots) return {70, 60};
  if (id >= kFirstEntry && id < kFirstEntry + kMiniGames) return {90, 60};
  if (id == kBackButton) return {66, 50};
  return {80, 50};
}
std::pair<int32_t, int32_t> Middle(ObjectId id) {
  for (const BookObject& o : Objects())
    if (o.id == id) return {o.x + SizeOf(id).w / 2, o.y + SizeOf(id).h / 2};
  ADD_FAILURE() << "no book object " << std::hex << id;
  return {0, 0};
}
fixtures::SceneStep ClickOn(ObjectId id) {
  const auto [x, y] = Middle(id);
  auto step = fixtures::ClickAt(x, y);
  step.name = "click on 0x" + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "%X", id);
    return std::string(b);
  }();
  return step;
}
ObjectId Mark(int slot) { return kFirstMark + static_cast<ObjectId>(slot); }
ObjectId Entry(int i) { return kFirstEntry + static_cast<ObjectId>(i); }

// A game saved in the scene, named after its slot.
fixtures::Bytes SavedGame(int slot, SceneId scene = SCENE_BROKELS_PLACE) {
  fixtures::Savegame s = fixtures::MinimalSavegame();
  char name[16];
  std::snprintf(name, sizeof name, "Savegame%02d", slot);
  s.Name(name);
  s.currentScene = scene;
  return fixtures::SavegameFile(s);
}
fixtures::Bytes DamagedGame() {
  fixtures::Savegame s = fixtures::MinimalSavegame();
  s.tag = 0x1234;
  return fixtures::SavegameFile(s);
}

std::unique_ptr<CGame> ReadSaved(const fixtures::SceneRun& r, int slot) {
  char path[40];
  std::snprintf(path, sizeof path, "SaveGame/Savegame%02d.gam", slot);
  auto it = r.files.find(path);
  if (it == r.files.end()) return nullptr;
  plat::MemoryFile file(it->second);
  std::unique_ptr<CGame> game(CGAMLoader::ReadGame(file));
  if (!game || !game->Unpack()) return nullptr;
  return game;
}

// Every object the tests look at, in this order in each tick record.
std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v = {kStoryButton, kMiniGamesButton, kQuitButton,  kBackButton, kNewGameButton,
                             kOverwriteButton, kCancelButton, kQuestionText, kTitlePage1, kTitlePage2,
                             kTitlePage3, kTitlePage4,   kTitleReplace, kOpenBook};
  for (int i = 0; i < kSlots; ++i) v.push_back(Mark(i));
  for (int i = 0; i < kSlots; ++i) v.push_back(kFirstSlotFrame + static_cast<ObjectId>(i));
  for (ObjectId id : kDifficultyButtons) v.push_back(id);
  for (int i = 0; i < kMiniGames; ++i) v.push_back(Entry(i));
  for (int r = 0; r < kLeafRows; ++r)
    for (int c = 0; c < kLeafColumns; ++c) v.push_back(LeafId(r, c));
  return v;
}
size_t IndexOf(ObjectId id) {
  const auto w = Watched();
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] == id) return i;
  ADD_FAILURE() << "not watched: " << std::hex << id;
  return 0;
}
const fixtures::ObjectRecord& Rec(const fixtures::TickRecord& t, ObjectId id) { return t.objects[IndexOf(id)]; }
bool Visible(const fixtures::TickRecord& t, ObjectId id) { return Rec(t, id).visible != 0; }

const std::vector<StateVarId> kVars = {kStoryStage, kStoryRunning, kFreePlayRunning};

fixtures::SceneScenario BookScenario() {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.watch.variables = kVars;
  s.watch.objects = Watched();
  s.frameLimit = 8000;
  return s;
}

// What a scene the book led to found when it was entered.
struct Arrival {
  SceneId id = 0;
  int32_t storyMode = 0, progress = 0, difficulty = 0;
  std::vector<int32_t> variables;  // kVars, in order
  std::vector<ItemId> held;
  int32_t node19 = -1, node20 = -1;
  bool operator==(const Arrival&) const = default;
};
std::vector<Arrival> g_arrivals;

// Stands in for a scene the book starts: declares the story's start item as
// the story's first place does, writes down what it found and, for a
// free-play game, goes back to the menu at its first message. It notes no
// frame number: when it is entered the switch's busy frame may or may not
// have been presented yet, and only what the book left behind matters here.
class Arrivals : public CGameScene {
 public:
  explicit Arrivals(bool endFreePlay) : endFreePlay_(endFreePlay) {}
  int OnRegister() override {
    if (State()) State()->DeclareItem(kStartItem, kStartItemPicture);
    return 1;
  }
  int Enter() override {
    Arrival a;
    a.id = id;
    a.storyMode = StoryMode();
    a.progress = GameProgress();
    a.difficulty = Difficulty();
    for (StateVarId v : kVars) a.variables.push_back(Var(v));
    if (State()) a.held = State()->GetHeldList();
    if (DialogEngine()) {
      a.node19 = DialogEngine()->IsNodeEnabled(19);
      a.node20 = DialogEngine()->IsNodeEnabled(20);
    }
    g_arrivals.push_back(a);
    left_ = false;
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage&) override {
    if (!endFreePlay_ || left_) return 1;
    left_ = true;
    return EndFreePlay();
  }

 private:
  bool endFreePlay_;
  bool left_ = false;
};

void AddArrivals(fixtures::SceneScenario& s, SceneId id, bool endFreePlay = false) {
  s.scenes.push_back({id, [endFreePlay]() -> CScene* { return new Arrivals(endFreePlay); }});
}

// The arrivals of one run (the two runs must agree).
std::vector<Arrival> ArrivalsOfOneRun() {
  EXPECT_EQ(g_arrivals.size() % 2, 0u);
  const size_t half = g_arrivals.size() / 2;
  std::vector<Arrival> first(g_arrivals.begin(), g_arrivals.begin() + static_cast<long>(half));
  std::vector<Arrival> second(g_arrivals.begin() + static_cast<long>(half), g_arrivals.end());
  EXPECT_TRUE(first == second) << "the two runs arrived differently";
  return first;
}

class Book : public ::testing::Test {
 protected:
  void SetUp() override { g_arrivals.clear(); }
  void TearDown() override { g_arrivals.clear(); }
};

// Runs of one object's visibility from a tick on: (visible, ticks).
std::vector<std::pair<bool, int>> VisibilityRuns(const fixtures::SceneRun& r, ObjectId id, size_t from, size_t to) {
  std::vector<std::pair<bool, int>> runs;
  for (size_t i = from; i < to && i < r.ticks.size(); ++i) {
    const bool v = Visible(r.ticks[i], id);
    if (runs.empty() || runs.back().first != v)
      runs.push_back({v, 1});
    else
      ++runs.back().second;
  }
  return runs;
}

// The ticks a detached pause of n quarter seconds lasts: the worker goes on
// at the first frame after it, so one frame more at most.
void ExpectQuarters(int ticks, int quarters, const std::string& what) {
  EXPECT_GE(ticks, quarters * kFramesPer250Ms - 1) << what;
  EXPECT_LE(ticks, quarters * kFramesPer250Ms + 2) << what;
}

// The leaves shown: exactly the given rows of one column. A forward turn
// leaves the column it played standing; a backward turn and an opening show
// the page's column without the page's own row.
bool LeavesShown(const fixtures::TickRecord& t, int column, std::vector<int> rows) {
  for (int r = 0; r < kLeafRows; ++r)
    for (int c = 0; c < kLeafColumns; ++c) {
      const bool want = c == column && std::find(rows.begin(), rows.end(), r) != rows.end();
      if (Visible(t, LeafId(r, c)) != want) return false;
    }
  return true;
}

// Whether a book object shows now (main thread, in a step).
bool ShownNow(fixtures::StepContext& c, ObjectId id) {
  auto* s = dynamic_cast<CSprite*>(c.Object(id));
  return s && s->visible;
}

}  // namespace

// Title, story, new game, difficulty 3: the story starts in its first place
// with the cleared game saved to the first slot and the start values set.
TEST_F(Book, NewStoryFromAnEmptySaveFolder) {
  fixtures::SceneScenario s = BookScenario();
  AddArrivals(s, SCENE_BROKELS_PLACE);
  s.steps = {
      fixtures::WaitScene(SCENE_MAIN_MENU),
      fixtures::WaitVisible(kStoryButton),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(kNewGameButton),
      ClickOn(kNewGameButton),
      fixtures::WaitVisible(kDifficultyButtons[2], 1, 900),
      ClickOn(kDifficultyButtons[2]),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 900),
  };
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  const auto entries = ArrivalsOfOneRun();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, SCENE_BROKELS_PLACE);
  EXPECT_EQ(entries[0].difficulty, 3);
  EXPECT_EQ(entries[0].storyMode, 1);
  EXPECT_EQ(entries[0].progress, GAME_PROGRESS_RUNNING);
  EXPECT_EQ(entries[0].variables, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(entries[0].held, (std::vector<ItemId>{kStartItem}));
  EXPECT_EQ(entries[0].node19, 0);
  EXPECT_EQ(entries[0].node20, 0);
  // The place's autosave rewrote slot 0 with the place in it.
  auto saved = ReadSaved(r, 0);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetCurrentScene(), SCENE_BROKELS_PLACE);
  EXPECT_EQ(saved->GetName(), "Savegame00");
  EXPECT_EQ(r.files.count("SaveGame/Savegame01.gam"), 0u);

  // The free slot's mark blinked twice (shown half a second, hidden a
  // quarter), then showed its last frame for a second.
  const long click = r.Find([](const fixtures::TickRecord& t) { return Visible(t, Mark(0)); });
  ASSERT_GE(click, 0);
  const long page4 = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage4); }, click);
  ASSERT_GT(page4, click);
  const auto runs = VisibilityRuns(r, Mark(0), static_cast<size_t>(click), static_cast<size_t>(page4));
  ASSERT_EQ(runs.size(), 6u);
  ExpectQuarters(runs[0].second, 2, "shown");
  ExpectQuarters(runs[1].second, 1, "hidden");
  ExpectQuarters(runs[2].second, 2, "shown again");
  ExpectQuarters(runs[3].second, 1, "hidden again");
  ExpectQuarters(runs[4].second, 4, "last frame");
  const size_t lastFrameAt = static_cast<size_t>(click) + runs[0].second + runs[1].second + runs[2].second + runs[3].second;
  EXPECT_EQ(Rec(r.ticks[lastFrameAt], Mark(0)).frame, 5u);
  EXPECT_FALSE(runs[5].first);

  // Page 4 rested at position 2 with the story's leaves.
  const long rest = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kDifficultyButtons[0]); }, page4);
  ASSERT_GE(rest, 0);
  EXPECT_TRUE(LeavesShown(r.ticks[static_cast<size_t>(rest)], 1, {0, 1, 3, 4}));
}

// Without the story's first place the book starts again, faded in, and
// takes clicks.
TEST_F(Book, NewStoryWithoutItsFirstPlaceComesBackToTheBook) {
  fixtures::SceneScenario s = BookScenario();
  s.scenes.push_back({SCENE_BROKELS_PLACE, []() -> CScene* { return nullptr; }});
  s.steps = {
      fixtures::WaitVisible(kStoryButton),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(kNewGameButton),
      ClickOn(kNewGameButton),
      fixtures::WaitVisible(kDifficultyButtons[0], 1, 900),
      ClickOn(kDifficultyButtons[0]),
      fixtures::WaitVisible(kStoryButton, 1, 900),
      fixtures::WaitScreenState(0),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(kNewGameButton),
  };
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  for (const auto& t : r.ticks) EXPECT_EQ(t.scene, SCENE_MAIN_MENU);
  // The screen faded out before the book started again, and in after.
  const long start = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kDifficultyButtons[0]); });
  const long out = r.Find(
      [](const fixtures::TickRecord& t) { return t.screenState == 1 || t.transitionMode == 2; }, start);
  ASSERT_GT(out, start);
  const long again = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kStoryButton); }, out);
  ASSERT_GT(again, out);
  EXPECT_EQ(r.ticks.back().screenState, 0);
}

// All eight slots used: the question, quit inert under it, cancel, then the
// new game over slot 5 leaving every other file as it was.
TEST_F(Book, EightSavegamesOverwriteSlotFive) {
  fixtures::SceneScenario s = BookScenario();
  for (int i = 0; i < kSlots; ++i) s.setup.savegames[i] = SavedGame(i);
  AddArrivals(s, SCENE_BROKELS_PLACE);
  s.steps = {
      fixtures::WaitVisible(kStoryButton),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(Mark(7)),
      ClickOn(kNewGameButton),
      fixtures::WaitVisible(kQuestionText),
      ClickOn(kQuitButton),
      fixtures::WaitFrames(60),
      fixtures::WaitUntil("question still up",
                          [](fixtures::StepContext& c) {
                            return c.CurrentScene() == SCENE_MAIN_MENU && ShownNow(c, kQuestionText);
                          }),
      ClickOn(kCancelButton),
      fixtures::WaitVisible(kQuestionText, 0),
      fixtures::WaitVisible(Mark(5)),
      ClickOn(kNewGameButton),
      fixtures::WaitVisible(kOverwriteButton),
      ClickOn(kOverwriteButton),
      fixtures::WaitVisible(kTitleReplace),
      fixtures::WaitVisible(Mark(5)),
      ClickOn(Mark(5)),
      fixtures::WaitVisible(kDifficultyButtons[1], 1, 900),
      ClickOn(kDifficultyButtons[1]),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 900),
  };
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // The question: its text and answers up, slots and new game gone, quit
  // and back on their last frame; the quit click closed nothing.
  const long asked = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kQuestionText); });
  ASSERT_GE(asked, 0);
  const long answered = r.Find([](const fixtures::TickRecord& t) { return !Visible(t, kQuestionText); }, asked);
  ASSERT_GT(answered, asked);
  for (long i = asked + 1; i < answered; ++i) {
    const auto& t = r.ticks[static_cast<size_t>(i)];
    EXPECT_TRUE(Visible(t, kOverwriteButton) && Visible(t, kCancelButton) && Visible(t, kTitleReplace));
    EXPECT_FALSE(Visible(t, kNewGameButton) || Visible(t, Mark(3)) || Visible(t, kFirstSlotFrame + 3));
    EXPECT_EQ(Rec(t, kQuitButton).frame, 3u);
    EXPECT_EQ(Rec(t, kBackButton).frame, 3u);
  }
  // Cancel gave the plain page back.
  const auto& plain = r.ticks[static_cast<size_t>(answered) + 1];
  EXPECT_TRUE(Visible(plain, kTitlePage2));
  EXPECT_FALSE(Visible(plain, kTitleReplace));

  const auto entries = ArrivalsOfOneRun();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].difficulty, 2);
  EXPECT_EQ(entries[0].held, (std::vector<ItemId>{kStartItem}));
  auto saved = ReadSaved(r, 5);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetName(), "Savegame05");
  EXPECT_EQ(saved->GetCurrentScene(), SCENE_BROKELS_PLACE);
  EXPECT_EQ(saved->HeldList(), (std::vector<ItemId>{kStartItem}));
  for (int i = 0; i < kSlots; ++i) {
    if (i == 5) continue;
    char path[40];
    std::snprintf(path, sizeof path, "SaveGame/Savegame%02d.gam", i);
    ASSERT_TRUE(r.files.count(path)) << path;
    EXPECT_EQ(r.files.at(path), SavedGame(i)) << path;
  }

  // The chosen mark blinked three times, then showed its last frame.
  const long chosen = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitleReplace) && !Visible(t, kQuestionText); }, answered);
  const long hidden = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitleReplace) && !Visible(t, Mark(5)); }, chosen);
  ASSERT_GT(hidden, chosen);
  const long page4 = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage4); }, hidden);
  const auto runs = VisibilityRuns(r, Mark(5), static_cast<size_t>(hidden), static_cast<size_t>(page4));
  ASSERT_GE(runs.size(), 7u);
  ExpectQuarters(runs[0].second, 1, "hidden 1");
  ExpectQuarters(runs[1].second, 2, "shown 1");
  ExpectQuarters(runs[2].second, 1, "hidden 2");
  ExpectQuarters(runs[3].second, 2, "shown 2");
  ExpectQuarters(runs[4].second, 1, "hidden 3");
  ExpectQuarters(runs[5].second, 4, "shown 3, then on its last frame");
}

// A gap and a damaged file have no marks and take no clicks; a savegame
// that cannot be loaded turns the book back to the savegames, which still
// lead on; a good one loads.
TEST_F(Book, SlotsWithoutReadableSavegamesAndAFailedLoad) {
  fixtures::SceneScenario s = BookScenario();
  s.setup.savegames[0] = SavedGame(0);
  s.setup.savegames[1] = DamagedGame();
  s.setup.savegames[3] = SavedGame(3, 0x1FFFF);  // no such scene
  AddArrivals(s, SCENE_BROKELS_PLACE);
  s.steps = {
      fixtures::WaitVisible(kStoryButton),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(Mark(3)),
      ClickOn(Mark(1)),
      ClickOn(Mark(2)),
      fixtures::WaitFrames(30),
      fixtures::WaitUntil("still on page 2",
                          [](fixtures::StepContext& c) { return ShownNow(c, kTitlePage2); }),
      ClickOn(Mark(3)),
      fixtures::WaitVisible(kTitlePage2, 0, 300),
      fixtures::WaitVisible(kTitlePage2, 1, 900),
      fixtures::WaitVisible(kBackButton),
      ClickOn(kBackButton),
      fixtures::WaitVisible(kStoryButton, 1, 300),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(Mark(0)),
      ClickOn(Mark(0)),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 900),
  };
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  const long page2 = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage2); });
  ASSERT_GE(page2, 0);
  const long chosen = r.Find([](const fixtures::TickRecord& t) { return !Visible(t, Mark(3)); }, page2 + 1);
  ASSERT_GT(chosen, page2);
  for (long i = page2; i < chosen; ++i) {
    const auto& t = r.ticks[static_cast<size_t>(i)];
    EXPECT_TRUE(Visible(t, Mark(0)) && Visible(t, kFirstSlotFrame + 1) && Visible(t, kFirstSlotFrame + 2));
    EXPECT_FALSE(Visible(t, Mark(1)) || Visible(t, Mark(2)) || Visible(t, Mark(4)));
  }
  // The failed load: the book went on to the start page (every page object
  // hidden) and turned back to page 2 at its own column, with quit and back.
  const long gone = r.Find([](const fixtures::TickRecord& t) { return !Visible(t, kTitlePage2); }, chosen);
  ASSERT_GT(gone, chosen);
  const long back = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage2); }, gone);
  ASSERT_GT(back, gone);
  const auto& t = r.ticks[static_cast<size_t>(back)];
  EXPECT_EQ(t.scene, SCENE_MAIN_MENU);
  EXPECT_TRUE(Visible(t, kQuitButton) && Visible(t, kBackButton) && Visible(t, Mark(3)));
  EXPECT_TRUE(LeavesShown(t, 1, {0, 3, 4}));
  // Back from there reached the title at position 0.
  const long title = r.Find([](const fixtures::TickRecord& x) { return Visible(x, kTitlePage1); }, back);
  ASSERT_GT(title, back);
  EXPECT_TRUE(LeavesShown(r.ticks[static_cast<size_t>(title)], 0, {1, 3, 4}));

  // The good savegame loaded: its place entered with nothing held.
  const auto entries = ArrivalsOfOneRun();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, SCENE_BROKELS_PLACE);
  EXPECT_EQ(entries[0].progress, GAME_PROGRESS_RUNNING);
  EXPECT_TRUE(entries[0].held.empty());
  // Nothing was written over the slots.
  EXPECT_EQ(r.files.at("SaveGame/Savegame01.gam"), DamagedGame());
  EXPECT_EQ(r.files.at("SaveGame/Savegame03.gam"), SavedGame(3, 0x1FFFF));
}

// Free play: a mini-game and a difficulty start it; its end brings the book
// back on the mini-games. Back from page 4 goes to the branch's page.
TEST_F(Book, FreePlayAndTheBackButton) {
  fixtures::SceneScenario s = BookScenario();
  AddArrivals(s, SCENE_DUCK_RACE, true);
  s.steps = {
      fixtures::WaitVisible(kMiniGamesButton),
      ClickOn(kMiniGamesButton),
      fixtures::WaitVisible(Entry(0)),
      ClickOn(Entry(0)),
      fixtures::WaitVisible(kDifficultyButtons[1], 1, 900),
      ClickOn(kDifficultyButtons[1]),
      fixtures::WaitScene(SCENE_DUCK_RACE, 900),
      fixtures::WaitScene(SCENE_MAIN_MENU, 900),
      fixtures::WaitVisible(Entry(1), 1, 900),
      // Mini-game branch: page 4, back to page 3.
      ClickOn(Entry(1)),
      fixtures::WaitVisible(kDifficultyButtons[0], 1, 900),
      ClickOn(kBackButton),
      fixtures::WaitVisible(Entry(1), 1, 900),
      // Back to the title, then the story branch: page 4, back to page 2.
      ClickOn(kBackButton),
      fixtures::WaitVisible(kStoryButton, 1, 900),
      ClickOn(kStoryButton),
      fixtures::WaitVisible(kNewGameButton, 1, 900),
      ClickOn(kNewGameButton),
      fixtures::WaitVisible(kDifficultyButtons[0], 1, 900),
      ClickOn(kBackButton),
      fixtures::WaitVisible(kNewGameButton, 1, 900),
  };
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  const auto entries = ArrivalsOfOneRun();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, SCENE_DUCK_RACE);
  EXPECT_EQ(entries[0].storyMode, 0);
  EXPECT_EQ(entries[0].difficulty, 2);
  EXPECT_EQ(entries[0].variables, (std::vector<int32_t>{0, 0, 1}));

  // The book came back on page 3 at position 1, mini-game leaves.
  const long race = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_DUCK_RACE; });
  const long book = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_MAIN_MENU && Visible(t, kTitlePage3); }, race);
  ASSERT_GT(book, race);
  EXPECT_TRUE(LeavesShown(r.ticks[static_cast<size_t>(book)], 1, {0, 3, 4}));
  EXPECT_FALSE(Visible(r.ticks[static_cast<size_t>(book)], kStoryButton));

  // The two backs from page 4: page 3 in the mini-games, page 2 in the story.
  const long four = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage4); }, book);
  const long three = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage3); }, four);
  ASSERT_GT(three, four);
  EXPECT_TRUE(LeavesShown(r.ticks[static_cast<size_t>(three)], 1, {0, 3, 4}));
  const long four2 = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage4); }, three);
  const long two = r.Find([](const fixtures::TickRecord& t) { return Visible(t, kTitlePage2); }, four2);
  ASSERT_GT(two, four2);
  EXPECT_TRUE(LeavesShown(r.ticks[static_cast<size_t>(two)], 1, {0, 3, 4}));
}

// Quit ends the game with exit code 0 and the settings written.
TEST_F(Book, QuitEndsTheGame) {
  fixtures::SceneScenario s = BookScenario();
  s.setup.difficulty = 4;
  s.closeWhenDone = false;
  // The game ends once the click is confirmed, after the steps.
  const auto [x, y] = Middle(kQuitButton);
  s.steps = {fixtures::WaitVisible(kQuitButton), fixtures::PointAt(x, y),
             fixtures::Do("down", [](fixtures::StepContext& c) { c.Button(false, true); }),
             fixtures::Do("up", [](fixtures::StepContext& c) { c.Button(false, false); })};
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.exitCode, 0);
  bool settings = false;
  for (const auto& [path, bytes] : r.files)
    if (path.rfind("config/", 0) == 0) {
      settings = true;
      const std::string text(bytes.begin(), bytes.end());
      EXPECT_NE(text.find("Difficulty"), std::string::npos) << text;
    }
  EXPECT_TRUE(settings);
  EXPECT_LT(r.ticks.size(), 400u) << "the game ended when quit was clicked";
}
