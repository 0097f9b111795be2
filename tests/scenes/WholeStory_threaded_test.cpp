// The whole story in the running game on the placeholder data, from the
// first start of a fresh installation to the outro and the book again,
// played only through the pointer and the keys as a player plays it: the
// intro's films, a new story from the book, the machine's demonstration,
// every mini-game reached from its place on the map and played to its
// prize, the window closed halfway and the game started again in the same
// folder with the savegame loaded from the book, the prizes brought home
// and fitted, the launch to the top, the ending and the outro. The whole
// story runs twice, in two installations, and must come out the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CGameEngine.h"
#include "adventure/SceneId.h"
#include "adventure/CHarfellFrame.h"
#include "engine/CQelDraw.h"
#include "engine/CSprite.h"
#include "adventure/CStateMachine.h"
#include "platform/File.h"
#include "scenes/rules/BookRules.h"
#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/RandomPlay.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"
#include "tests/scenes/MiniGameSteps.h"

namespace {

using namespace story_places;
using fixtures::SceneStep;
using Steps = std::vector<SceneStep>;

constexpr int kDifficulty = 2;

// Where the player drops things at home and in the machine (world points).
constexpr int32_t kHouseX = 740, kHouseY = 350, kGardenX = 57, kGardenY = 330;
constexpr int32_t kHomeMachineX = 421, kHomeMachineY = 150;
constexpr int32_t kMachineRegionX = 250, kMachineRegionY = 1000, kPressX = 600, kPressY = 1100;
constexpr ObjectId kFirstSegment = 0x10303;
// A corner of the book with nothing to point at.
constexpr int32_t kAsideX = 6, kAsideY = 592;
// The gauge's target at difficulty 2.
constexpr int32_t kGaugeTarget = 38;

constexpr ItemId kBalloonPrize = 0xA2B01;
constexpr ObjectId kOnlookerIdle = 0x20501;
constexpr StateVarId kWallBuilt = 0x10A01, kMachineDone = 0x10305, kHomeDone = 0x10205;

// A mini-game of the story: the scene its place leads to (the map's place
// or another place of the story), and the prize it gives.
struct Game {
  SceneId scene;
  ItemId prize;
  const char* name;
};

// The first half is played before the window is closed, the second after
// the game was started again. The balloon prize opens the lockout at the
// dart place, the brick wall is Drumlet's.
const std::vector<Game> kFirstHalf = {
    {SCENE_BALLOON_HELP, kBalloonPrize, "balloon help"},
    {SCENE_BOP_IT, kBopItPrize, "bop-it"},
    {SCENE_CRYSTAL_BALL, kCrystalPrize, "crystal ball"},
    {SCENE_DUCK_RACE, kDuckPrize, "duck race"},
};
const std::vector<Game> kSecondHalf = {
    {SCENE_TIRRICK, kBoardRacePrize, "board race"},
    {SCENE_LOCKOUT, kLockoutPrize, "lockout"},
    {SCENE_DART_THROWING, kDartsPrize, "dart throwing"},
    {SCENE_BRICK_BY_BRICK, kBrickPrize, "brick by brick"},
};

Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool HeldNow(fixtures::StepContext& c, ItemId item) { return c.Object(item) != nullptr; }

fixtures::SceneStep ClickOnBook(ObjectId id) { return minigames::ClickOnRow("K00", id); }

// The main control offering options.
SceneStep WaitChoosing(uint64_t budget = 1500) {
  return fixtures::WaitUntil("the main control offering options",
                             [](fixtures::StepContext& c) {
                               auto* d = c.engine ? dynamic_cast<CDialogControl*>(c.engine->MainDialog()) : nullptr;
                               return d && d->state == DIALOG_STATE_CHOOSING;
                             },
                             budget);
}

// On the map, by the map button from wherever the story is, unless there.
SceneStep ToTheMap() {
  return {"to the map", 1500, [](fixtures::StepContext& c) {
            if (c.CurrentScene() == SCENE_MAP) return c.tick > 0;
            if (!c.scratch["clicked"]) {
              if (HudButton(true).run(c)) c.scratch["clicked"] = 1;
            }
            return false;
          }};
}

SceneStep WaitHeld(ItemId item, bool held, uint64_t budget = 1200) {
  return fixtures::WaitUntil(minigames::HexId(item) + (held ? " held" : " gone"),
                             [item, held](fixtures::StepContext& c) { return HeldNow(c, item) == held; }, budget);
}

// What the player sees of the game at a moment of the story.
struct Moment {
  SceneId scene = 0;
  std::vector<ItemId> held;
  std::map<StateVarId, int32_t> vars;
  int32_t progress = -1, difficulty = -1;
  bool operator==(const Moment&) const = default;
};
using Moments = std::map<std::string, Moment>;

const std::vector<StateVarId> kStoryVars = {
    kStage,  0x10101, 0x10102, 0x10103, 0x10104, 0x10105, 0x10106, 0x10107, 0x10108, 0x10201, 0x10202, 0x10203,
    0x10204, 0x10205, 0x10301, 0x10302, 0x10304, 0x10305, 0x10501, 0x10504, 0x10601, 0x10A01, 0x10B02};

SceneStep Note(Moments& moments, const std::string& name) {
  return fixtures::Do("note " + name, [&moments, name](fixtures::StepContext& c) {
    Moment m;
    m.scene = c.CurrentScene();
    if (c.frame && c.frame->stateMachine) m.held = c.frame->stateMachine->GetHeldList();
    for (StateVarId v : kStoryVars) m.vars[v] = c.Var(v);
    m.progress = c.frame ? c.frame->GetGameProgress() : -1;
    m.difficulty = c.frame ? c.frame->GetDifficulty() : -1;
    moments[name] = m;
  });
}

// ---- the story, part by part

Steps TheOpening() {
  return {
      // The intro's films run to the book's title page.
      fixtures::WaitScene(SCENE_MAIN_MENU, 2400),
      fixtures::WaitVisible(book::kStoryButton, 1, 900),
      // The pointer where it is again when the book comes back at the end.
      fixtures::WaitScreenState(0, 600),
      fixtures::PointAt(kAsideX, kAsideY),
      fixtures::WaitFrames(5),
      fixtures::Capture("title"),
      ClickOnBook(book::kStoryButton),
      fixtures::WaitVisible(book::kNewGameButton, 1, 900),
      ClickOnBook(book::kNewGameButton),
      fixtures::WaitVisible(book::kDifficultyButtons[kDifficulty - 1], 1, 900),
      ClickOnBook(book::kDifficultyButtons[kDifficulty - 1]),
      // Home at stage 0, the machine shows what it can do, home again, the map.
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
      fixtures::WaitScene(SCENE_BROKELS_MACHINE, 3000),
      fixtures::WaitVisible(kTargetMark, 1, 1200),
      fixtures::WaitFrames(2),
      fixtures::Capture("demonstration"),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 3000),
      fixtures::WaitScene(SCENE_MAP, 3000),
      fixtures::WaitVar(kStage, 3, 300),
      // The map's question: looking at the map again keeps the stage (the
      // other answer starts the opening over at the next visit home).
      fixtures::ChooseOption(0),
      fixtures::WaitUntil("faded out", [](fixtures::StepContext& c) { return c.frame->Display()->GetScreenState() == 1; }, 600),
      fixtures::WaitScreenState(0, 600),
      fixtures::WaitFrames(10),
      fixtures::Capture("map"),
  };
}

// A started game in the book: the title page, the story's savegames, the
// first slot loaded.
Steps TheRestart() {
  return {
      fixtures::WaitScene(SCENE_MAIN_MENU, 2400),
      fixtures::WaitVisible(book::kStoryButton, 1, 900),
      ClickOnBook(book::kStoryButton),
      fixtures::WaitVisible(book::kFirstMark, 1, 900),
      fixtures::WaitFrames(5),
      fixtures::Capture("savegames"),
      ClickOnBook(book::kFirstMark),
      fixtures::WaitUntil("the book left", [](fixtures::StepContext& c) { return c.CurrentScene() != SCENE_MAIN_MENU; },
                          900),
      fixtures::WaitFrames(10),
  };
}

// The game's own steps, played as the story reaches it (nullopt: no player).
std::optional<Steps> Played(const Game& g) {
  players::Steps play = players::Play({g.scene, players::Mode::Story, kDifficulty});
  if (!play) return std::nullopt;
  return *play;
}

// From the map to the game's place, through the game to its prize, and back
// on the map.
std::optional<Steps> Leg(const Game& g) {
  std::optional<Steps> play = Played(g);
  if (!play) return std::nullopt;
  Steps way;
  if (g.scene == SCENE_LOCKOUT) {
    // The dart place's onlooker takes the balloon prize and then leads on.
    way = minigames::OnTheMapTo(SCENE_DART_THROWING) +
          Steps{fixtures::WaitScene(SCENE_DART_THROWING), fixtures::WaitFrames(5), fixtures::WaitDialogIdle(0, 1500),
                fixtures::DragItemOnObject(kBalloonPrize, kOnlookerIdle), fixtures::WaitVar(0x10501, 1, 300),
                fixtures::WaitDialogIdle(0, 1500), fixtures::ChooseActionOn(kOnlookerIdle, 1),
                fixtures::WaitScene(SCENE_LOCKOUT, 1200)};
  } else if (g.scene == SCENE_BRICK_BY_BRICK) {
    way = minigames::OnTheMapTo(SCENE_DRUMLETS_PLACE) +
          Steps{fixtures::WaitScene(SCENE_DRUMLETS_PLACE), WaitDialogNode(443), fixtures::WaitDialogIdle(),
                fixtures::ClickAt(500, 400), fixtures::WaitScene(SCENE_BRICK_BY_BRICK)};
  } else {
    way = minigames::OnTheMapTo(g.scene) + Steps{fixtures::WaitScene(g.scene)};
  }
  Steps after;
  if (g.scene == SCENE_BRICK_BY_BRICK) {
    // The wall built, Drumlet swaps the start item for the strong launcher.
    after = Steps{fixtures::WaitScene(SCENE_DRUMLETS_PLACE, 1200), fixtures::WaitVar(kWallBuilt, 1),
                  WaitDialogNode(455, 600), fixtures::WaitScreenState(0), fixtures::WaitDialogIdle(),
                  fixtures::ChooseAction(300, 320, 3), fixtures::ChooseOption(0), WaitChoosing(),
                  fixtures::ChooseOption(0), WaitHeld(kStartItem, false), fixtures::WaitDialogIdle()};
  }
  const std::string name = g.name;
  return way + *play + after +
         Steps{WaitHeld(g.prize, true), fixtures::WaitFrames(5), fixtures::Capture("after " + name), ToTheMap()};
}

// The prizes that decorate the house and the garden, each dropped where it
// goes.
Steps HomePrizesPutInPlace() {
  struct Prize {
    ItemId item;
    int32_t x, y;
    StateVarId placed;
  };
  const Prize prizes[] = {{kDartsPrize, kHouseX, kHouseY, 0x10203},
                          {kBoardRacePrize, kHouseX, kHouseY, 0x10201},
                          {kCrystalPrize, kHouseX, kHouseY, 0x10202},
                          {kDuckPrize, kGardenX, kGardenY, 0x10204}};
  Steps steps;
  for (const Prize& p : prizes) steps = steps + Steps{fixtures::DragItem(p.item, p.x, p.y), fixtures::WaitVar(p.placed, 1)};
  return steps;
}

// Home with every prize: the house's and the garden's put in place, the
// machine's parts fitted, the launch to the top, the ending and the outro,
// the book's title page again.
Steps TheFinale() {
  const ObjectId lastSegment = kFirstSegment + kGaugeTarget;
  return minigames::OnTheMapTo(SCENE_BROKELS_PLACE) +
         Steps{
             fixtures::WaitScene(SCENE_BROKELS_PLACE),
             fixtures::WaitFrames(10),
             fixtures::Capture("home"),
         }
         + HomePrizesPutInPlace() +
         Steps{
             fixtures::WaitVar(kHomeDone, 1),
             fixtures::WaitFrames(10),
             fixtures::Capture("home decorated"),
             // The bop-it prize brought to the machine from home, the
             // lockout prize and the launcher fitted there.
             fixtures::DragItem(kBopItPrize, kHomeMachineX, kHomeMachineY),
             fixtures::WaitScene(SCENE_BROKELS_MACHINE),
             WaitDialogNode(17),
             WaitHeld(kBopItPrize, false),
             fixtures::WaitDialogIdle(),
             fixtures::DragItem(kLockoutPrize, kMachineRegionX, kMachineRegionY),
             fixtures::WaitVar(0x10301, 1),
             fixtures::WaitDialogIdle(),
             fixtures::DragItem(kBrickPrize, kMachineRegionX, kMachineRegionY),
             fixtures::WaitVar(0x10304, 1),
             fixtures::WaitFrames(5),
             fixtures::PointAt(kPressX, kPressY),
             fixtures::Press(),
             fixtures::WaitVisible(lastSegment, 1, 300),
             fixtures::Release(),
             fixtures::WaitVar(kMachineDone, 1, 600),
             WaitDialogNode(23),
             // Home for the ending: the walker, the music, the fade, the outro.
             fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
             WaitDialogNode(582, 1200),
             fixtures::WaitUntil("the walker halfway",
                                 [](fixtures::StepContext& c) {
                                   auto* w = dynamic_cast<CSprite*>(c.Object(0x20202));
                                   return w && w->visible && w->x == 500;
                                 },
                                 1200),
             fixtures::Capture("walker"),
             fixtures::WaitScene(SCENE_OUTRO, 1800),
             fixtures::WaitScene(SCENE_MAIN_MENU, 3000),
             fixtures::WaitVisible(book::kTitlePage1, 1, 900),
             fixtures::WaitVisible(book::kStoryButton, 1, 900),
             // The book fades in after the outro: the page is compared once
             // the fade is over, with the pointer where it was at the start.
             fixtures::WaitScreenState(0, 600),
             fixtures::PointAt(kAsideX, kAsideY),
             fixtures::WaitFrames(5),
             fixtures::Capture("the book again"),
         };
}

// The whole story as two runs of the game. A game without a player yet is
// passed over (with what only its prize opens), and then the ending is not
// reached.
struct Story {
  Steps first, second;
  std::vector<std::string> missing;
};

// The sanitizer builds play the whole story once: the second story only
// shows that two runs agree, which the plain build checks, and a checked
// story takes minutes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizerBuild = true;
#else
constexpr bool kAddressSanitizerBuild = false;
#endif
#else
constexpr bool kAddressSanitizerBuild = false;
#endif
constexpr int kStories = fixtures::kThreadSanitizerBuild || kAddressSanitizerBuild ? 1 : 2;

Story Plan(Moments& moments) {
  Story story;
  story.first = TheOpening() + Steps{Note(moments, "map")};
  Steps* steps = &story.first;
  for (const std::vector<Game>* half : {&kFirstHalf, &kSecondHalf}) {
    for (const Game& g : *half) {
      const bool opened = g.scene != SCENE_LOCKOUT || std::find(story.missing.begin(), story.missing.end(),
                                                                 "balloon help") == story.missing.end();
      std::optional<Steps> leg = opened ? Leg(g) : std::nullopt;
      if (!leg) {
        story.missing.push_back(g.name);
        continue;
      }
      *steps = *steps + *leg + Steps{Note(moments, std::string("after ") + g.name)};
    }
    if (half == &kFirstHalf) {
      story.first = story.first + Steps{Note(moments, "closed"), fixtures::CloseWindow()};
      story.second = TheRestart() + Steps{Note(moments, "loaded")};
      steps = &story.second;
    }
  }
  if (story.missing.empty())
    story.second = story.second + TheFinale() + Steps{Note(moments, "end")};
  return story;
}

struct StoryRuns {
  fixtures::SceneRun first, second;
  Moments moments;
  std::map<std::string, fixtures::Bytes> files;  // the folder after the second run
  std::vector<std::string> missing;
};

std::filesystem::path FolderOf(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("brokel-story-" + std::to_string(::getpid()) + "-" + name);
}

// One player's whole story in a fresh installation.
StoryRuns PlayTheStory(const std::string& name) {
  StoryRuns p;
  const std::filesystem::path folder = FolderOf(name);
  std::filesystem::remove_all(folder);
  const Story story = Plan(p.moments);
  p.missing = story.missing;
  fixtures::SceneScenario s;
  s.folder = folder.string();
  s.tag = "story-" + name;
  s.watch.variables = kStoryVars;
  s.frameLimit = 400000;
  s.steps = story.first;
  p.first = fixtures::RunScene(s);
  if (p.first.ok()) {
    s.steps = story.second;
    p.second = fixtures::RunScene(s);
    p.files = p.second.files;
  }
  std::filesystem::remove_all(folder);
  return p;
}

std::unique_ptr<CGame> Saved(const std::map<std::string, fixtures::Bytes>& files, int slot) {
  char path[40];
  std::snprintf(path, sizeof path, "SaveGame/Savegame%02d.gam", slot);
  auto it = files.find(path);
  if (it == files.end()) return nullptr;
  plat::MemoryFile file(it->second);
  std::unique_ptr<CGame> game(CGAMLoader::ReadGame(file));
  if (!game || !game->Unpack()) return nullptr;
  return game;
}

std::string Setting(const std::map<std::string, fixtures::Bytes>& files, const std::string& key) {
  auto it = files.find("config/Wendmarch/Feldharrow.conf");
  if (it == files.end()) return "(no settings file)";
  const std::string text(it->second.begin(), it->second.end());
  const size_t at = text.find(key + "=");
  if (at == std::string::npos) return "(no " + key + ")";
  const size_t from = at + key.size() + 1;
  return text.substr(from, text.find('\n', from) - from);
}

// How many pixels of a rectangle differ between two captures.
int Changed(const fixtures::CapturedFrame& a, const fixtures::CapturedFrame& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

int Lit(const fixtures::CapturedFrame& f) {
  int n = 0;
  for (uint16_t p : f.pixels) n += p != 0;
  return n;
}

// Where two runs of one part of the story first part ways (empty: nowhere).
std::string Differs(const fixtures::SceneRun& a, const fixtures::SceneRun& b) {
  if (a.ticks.size() != b.ticks.size() || a.ticks != b.ticks) {
    size_t i = 0;
    while (i < a.ticks.size() && i < b.ticks.size() && a.ticks[i] == b.ticks[i]) ++i;
    return "tick " + std::to_string(i) + " of " + std::to_string(a.ticks.size()) + "/" + std::to_string(b.ticks.size());
  }
  if (a.frameHashes != b.frameHashes) {
    size_t i = 0;
    while (i < a.frameHashes.size() && i < b.frameHashes.size() && a.frameHashes[i] == b.frameHashes[i]) ++i;
    return "presented frame " + std::to_string(i + 1) + " of " + std::to_string(a.frameHashes.size()) + "/" +
           std::to_string(b.frameHashes.size());
  }
  if (a.captured.size() != b.captured.size()) return "the number of captures";
  for (size_t i = 0; i < a.captured.size(); ++i)
    if (a.captured[i].name != b.captured[i].name || a.captured[i].pixels != b.captured[i].pixels)
      return "the capture " + a.captured[i].name;
  if (a.files != b.files) return "the files left";
  if (a.exitCode != b.exitCode) return "the exit codes";
  return {};
}

}  // namespace

TEST(WholeStory, FromTheFirstStartToTheOutroWithARestartHalfway) {
  const StoryRuns a = PlayTheStory("a");
  ASSERT_TRUE(a.first.ok()) << "before the restart: " << a.first.failure;
  ASSERT_TRUE(a.second.ok()) << "after the restart: " << a.second.failure;
  if (kStories == 2) {
    const StoryRuns b = PlayTheStory("b");
    ASSERT_TRUE(b.first.ok() && b.second.ok()) << "the second story: " << b.first.failure << b.second.failure;
    EXPECT_EQ(Differs(a.first, b.first), "") << "the two stories part before the restart";
    EXPECT_EQ(Differs(a.second, b.second), "") << "the two stories part after the restart";
  }
  const Moments& m = a.moments;

  // The first start: the films, the book, a new story, home, the machine's
  // demonstration, home again and the map.
  const std::vector<SceneId> first = SceneTrace(a.first);
  const std::vector<SceneId> opening = {SCENE_INTRO,           SCENE_MAIN_MENU,     SCENE_BROKELS_PLACE,
                                        SCENE_BROKELS_MACHINE, SCENE_BROKELS_PLACE, SCENE_MAP};
  ASSERT_GE(first.size(), opening.size());
  EXPECT_EQ(std::vector<SceneId>(first.begin(), first.begin() + static_cast<long>(opening.size())), opening);
  const fixtures::CapturedFrame *title = a.first.Frame("title"), *demo = a.first.Frame("demonstration"),
                                *map = a.first.Frame("map");
  ASSERT_TRUE(title && demo && map);
  EXPECT_GT(Lit(*title), 400 * 300) << "the book's title page shows";
  // The demonstration's gauge marks the target of difficulty 2: x 313 + 2 x 38.
  EXPECT_TRUE(IsRed(demo->At(389, 1033 - 800 + 8)));
  EXPECT_FALSE(IsRed(demo->At(387, 1033 - 800 + 8)));
  EXPECT_GT(Lit(*map), 400 * 300) << "the map is on screen after its question";
  const Moment& onTheMap = m.at("map");
  EXPECT_EQ(onTheMap.scene, SCENE_MAP);
  EXPECT_EQ(onTheMap.held, std::vector<ItemId>{kStartItem});
  EXPECT_EQ(onTheMap.vars.at(kStage), 3);
  EXPECT_EQ(onTheMap.difficulty, kDifficulty);
  EXPECT_EQ(onTheMap.progress, GAME_PROGRESS_RUNNING);

  // Closed and started again: the first run left the story's savegame and
  // the settings; the book loads it and the story goes on where it was.
  EXPECT_EQ(Setting(a.first.files, "Difficulty"), "2");
  std::unique_ptr<CGame> closed = Saved(a.first.files, 0);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->GetCurrentScene(), SCENE_MAP);
  EXPECT_EQ(closed->HeldList(), m.at("closed").held);
  EXPECT_EQ(a.first.exitCode, 0);
  const std::vector<SceneId> second = SceneTrace(a.second);
  ASSERT_GE(second.size(), 3u);
  EXPECT_EQ(std::vector<SceneId>(second.begin(), second.begin() + 3),
            (std::vector<SceneId>{SCENE_INTRO, SCENE_MAIN_MENU, SCENE_MAP}));
  EXPECT_EQ(m.at("loaded"), m.at("closed"));

  // Every game played gave its prize where the story reached it.
  for (const std::vector<Game>* half : {&kFirstHalf, &kSecondHalf})
    for (const Game& g : *half) {
      if (!m.count(std::string("after ") + g.name)) continue;
      const Moment& after = m.at(std::string("after ") + g.name);
      EXPECT_NE(std::find(after.held.begin(), after.held.end(), g.prize), after.held.end()) << g.name;
      EXPECT_TRUE((half == &kFirstHalf ? a.first : a.second).Frame(std::string("after ") + g.name)) << g.name;
    }

  if (!a.missing.empty()) {
    std::string names;
    for (const std::string& n : a.missing) names += (names.empty() ? "" : ", ") + n;
    GTEST_SKIP() << "passed over, so no ending: " << names << " (no player yet, or its way opened by one without)";
  }

  // The ending: home decorated, the machine completed, the outro, the book.
  const std::vector<SceneId> tail = {SCENE_BROKELS_PLACE, SCENE_BROKELS_MACHINE, SCENE_BROKELS_PLACE, SCENE_OUTRO,
                                     SCENE_MAIN_MENU};
  ASSERT_GE(second.size(), tail.size());
  EXPECT_EQ(std::vector<SceneId>(second.end() - static_cast<long>(tail.size()), second.end()), tail);
  const Moment& end = m.at("end");
  EXPECT_EQ(end.held, std::vector<ItemId>{kBrickPrize}) << "every other prize was used up";
  EXPECT_EQ(end.progress, GAME_PROGRESS_FINISHED);
  for (StateVarId v : kStoryVars) {
    if (v == kStage) continue;
    EXPECT_EQ(end.vars.at(v), 1) << minigames::HexId(v);
  }
  const fixtures::CapturedFrame *home = a.second.Frame("home"), *decorated = a.second.Frame("home decorated"),
                                *walker = a.second.Frame("walker"), *again = a.second.Frame("the book again");
  ASSERT_TRUE(home && decorated && walker && again);
  EXPECT_GT(Changed(*home, *decorated, 636, 198, 40, 28), 500);
  EXPECT_GT(Changed(*home, *decorated, 572, 231, 40, 28), 500);
  EXPECT_GT(Changed(*home, *decorated, 701, 278, 40, 28), 500);
  EXPECT_GT(Changed(*home, *decorated, 14, 225, 40, 40), 500) << "the garden";
  EXPECT_GT(Changed(*decorated, *walker, 505, 240, 50, 80), 3000) << "the walker in the open";
  // The same title page as at the first start (the leaves beside it stay
  // as the last turn left them).
  EXPECT_EQ(Changed(*title, *again, 258, 124, 330, 340), 0);
  EXPECT_EQ(a.second.exitCode, 0);

  // The files: the story's savegame of the finished game, the settings with
  // the bonus unlocked.
  std::unique_ptr<CGame> last = Saved(a.files, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Variables().at(kMachineDone), 1);
  EXPECT_EQ(last->Variables().at(kHomeDone), 1);
  EXPECT_EQ(a.files.count("SaveGame/Savegame01.gam"), 0u);
  EXPECT_EQ(Setting(a.files, "ShowBonus"), "1");
  EXPECT_EQ(Setting(a.files, "Difficulty"), "2");
}
