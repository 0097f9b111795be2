// The intro and the outro in the running game on the placeholder data: the
// real frame, clients and scenes, with films of their own in K44 (each its
// own size, so a captured frame tells which film it shows) and a recording
// stand-in for the main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScriptManager.h"
#include "adventure/GameClients.h"
#include "adventure/SceneFactories.h"
#include "engine/CMusic.h"
#include "engine/ClientFactories.h"
#include "platform/Backend.h"
#include "platform/File.h"
#include "scenes/CGameScene.h"
#include "scenes/CIntro.h"
#include "scenes/COutro.h"
#include "scenes/GameScenes.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/Films.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/StoryGame.h"

namespace {

constexpr int kFilmFrames = 4;
constexpr MusicId kTune = 0xC0002;

// Film n (1..4) is 32n x 24n pixels: the film on screen is the largest
// whose bottom-right pixel shows film colours.
int FilmOnScreen(const uint16_t* px, int pitchPixels) {
  int shown = 0;
  for (int n = 1; n <= 4; ++n) {
    const uint16_t p = px[(24 * n - 2) * pitchPixels + 32 * n - 2];
    const int g = ((p >> 5) & 0x3F) << 2, b = (p & 0x1F) << 3;
    if (std::abs(g - 100) <= 6 && std::abs(b - 200) <= 9) shown = n;
  }
  return shown;
}
int FilmFrameOf(const uint16_t* px) {
  const int r = (px[0] >> 11) << 3;
  return (r + 10) / 20 + 1;
}

struct Record {
  std::mutex mutex;
  // Per presented frame: the film on screen (0 none) and its frame.
  std::vector<std::pair<int, int>> films;
  // Per intro message: latch before, handler result.
  std::vector<std::pair<int32_t, int>> introMessages;
  uint64_t menuAt = 0;
  int32_t menuProgress = -1;
  int32_t musicPlayingAtMenu = -1;
  int32_t musicPlayedBefore = 0;
  int menuEntries = 0;
};
Record* g_rec = nullptr;
plat::HeadlessBackend* g_backend = nullptr;
bool g_setLatch = false;

// The real intro, with the latch set at its first message as a click the
// game client saw would set it, and each message's outcome written down.
class ObservedIntro : public CIntro {
 public:
  int OnEvent(const SceneMessage& m) override {
    if (g_setLatch && first_) Engine()->SetButtonPressed(1);
    first_ = false;
    const int32_t latch = Engine()->WasButtonPressed();
    const int result = CIntro::OnEvent(m);
    std::lock_guard<std::mutex> g(g_rec->mutex);
    g_rec->introMessages.emplace_back(latch, result);
    return result;
  }

 private:
  bool first_ = true;
};

// Leaves for the outro at once, a tune playing.
class OutroLauncher : public CGameScene {
 public:
  int OnRegister() override {
    Engine()->RegisterMusic(kTune, 0x2000002);
    return 1;
  }
  int Stop() override { return CScene::Stop(); }
  int Enter() override {
    PlayMusic(kTune, 0);
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage&) override {
    // Once the tune really plays.
    CMusic* tune = Engine()->FindMusic(kTune);
    if (!tune || tune->state != SOUND_STATE_PLAYING) return 1;
    g_rec->musicPlayedBefore = 1;
    return LeaveTo(SCENE_OUTRO);
  }
};

// The main menu's stand-in: notes when and how it was entered, then closes
// the game after a few frames.
class MenuStandIn : public CGameScene {
 public:
  int Stop() override { return CScene::Stop(); }
  int Enter() override {
    std::lock_guard<std::mutex> g(g_rec->mutex);
    ++g_rec->menuEntries;
    g_rec->menuProgress = GameProgress();
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage&) override {
    std::lock_guard<std::mutex> g(g_rec->mutex);
    if (g_rec->musicPlayingAtMenu < 0) {
      // Counted at the first message, not at Enter: the switch's busy frame
      // is presented by the cursor thread while the scene is entered.
      g_rec->menuAt = g_backend->Frames();
      CMusic* tune = Engine()->FindMusic(kTune);
      g_rec->musicPlayingAtMenu = tune ? tune->state == SOUND_STATE_PLAYING : 0;
    }
    return 1;
  }
};

struct Scenario {
  std::vector<DataId> films{0x400001, 0x400002, 0x400003, 0x400005};
  bool latch = false;
  bool outro = false;
};

class IntroRun : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::SetFrameSink(nullptr);
    ClearClientFactories();
    ClearSceneFactories();
    g_rec = nullptr;
    g_backend = nullptr;
  }

  // One run of the game: exit code and what was seen.
  int Run(const Scenario& s, Record& rec, fixtures::GameFolder& game) {
    fixtures::HeadlessRun run;
    g_rec = &rec;
    g_backend = &run.backend;
    g_setLatch = s.latch;
    std::vector<fixtures::KrfEntry> films;
    for (DataId id : s.films) {
      const int n = id == 0x400005 ? 4 : static_cast<int>(id & 0xF);
      fixtures::FilmSpec spec;
      spec.width = 32 * n;
      spec.height = 24 * n;
      spec.frames = kFilmFrames;
      spec.sound = false;
      auto film = fixtures::TestFilm(spec);
      if (!film) return -100;
      films.push_back(fixtures::KrfEntry{id, {*film}});
    }
    if (!fixtures::WriteFile(game.Resources() + "/K44.KRF", fixtures::KrfArchive(films))) return -101;
    RegisterAllBuilders();
    ClearClientFactories();
    RegisterGameClients();
    ClearSceneFactories();
    RegisterGameScenes();
    ResetSceneStates();
    if (s.outro)
      RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new OutroLauncher); });
    else
      RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new ObservedIntro); });
    RegisterSceneFactory(SCENE_MAIN_MENU, [] { return static_cast<CScene*>(new MenuStandIn); });
    run.backend.SetFrameLimit(200);
    plat::SetFrameSink([](const uint16_t* px, int, int, int pitch, bool, uint64_t) {
      const int film = FilmOnScreen(px, pitch / 2);
      std::lock_guard<std::mutex> g(g_rec->mutex);
      g_rec->films.emplace_back(film, film ? FilmFrameOf(px) : 0);
    });
    FrameFactory factory;
    factory.create = [] { return static_cast<CMDFrame*>(new CHarfellFrame); };
    factory.resetProgress = [](CMDFrame* f) { static_cast<CHarfellFrame*>(f)->SetGameProgress(0); };
    const int code = WinMain(factory, nullptr, 0, "", 1);
    plat::SetFrameSink(nullptr);
    return code;
  }

  // The films in the order they were on screen, each with the frames seen.
  static std::vector<std::pair<int, std::vector<int>>> FilmsShown(const Record& rec) {
    std::vector<std::pair<int, std::vector<int>>> shown;
    for (const auto& [film, frame] : rec.films) {
      if (!film) continue;
      if (shown.empty() || shown.back().first != film) shown.push_back({film, {}});
      if (shown.back().second.empty() || shown.back().second.back() != frame) shown.back().second.push_back(frame);
    }
    return shown;
  }

  // Runs twice: both runs must see the same.
  void RunTwice(const Scenario& s, Record& first, fixtures::GameFolder& game) {
    ASSERT_TRUE(game.error.empty()) << game.error;
    ASSERT_EQ(Run(s, first, game), 0);
    Record second;
    ASSERT_EQ(Run(s, second, game), 0);
    EXPECT_EQ(first.films, second.films);
    EXPECT_EQ(first.introMessages, second.introMessages);
    EXPECT_EQ(first.menuAt, second.menuAt);
  }
};

std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST_F(IntroRun, TheThreeFilmsPlayInOrderEachToItsEndThenTheMainMenuWithTheGameRunning) {
  const std::vector<int> all{1, 2, 3, 4};
  const struct {
    bool latch;
    const char* what;
  } cases[] = {{false, "plain"}, {true, "latch set before the films ended"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::GameFolder game(Name() + (c.latch ? "-latch" : ""));
    Record rec;
    Scenario s;
    s.latch = c.latch;
    RunTwice(s, rec, game);
    const auto shown = FilmsShown(rec);
    ASSERT_EQ(shown.size(), 3u);
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(shown[n].first, n + 1);
      EXPECT_EQ(shown[n].second, all) << "film " << n + 1 << " shown whole before the next";
    }
    EXPECT_EQ(rec.menuEntries, 1);
    EXPECT_EQ(rec.menuProgress, GAME_PROGRESS_RUNNING);
    ASSERT_FALSE(rec.introMessages.empty());
    if (!c.latch) {
      // The films and the leave in one handling.
      ASSERT_EQ(rec.introMessages.size(), 1u);
      EXPECT_EQ(rec.introMessages[0].second, 0);
    } else {
      // The latch found set is used up; the next message leaves.
      ASSERT_EQ(rec.introMessages.size(), 2u);
      EXPECT_EQ(rec.introMessages[0], std::make_pair(int32_t{1}, 1));
      EXPECT_EQ(rec.introMessages[1], std::make_pair(int32_t{0}, 0));
    }
  }
}

TEST_F(IntroRun, AFilmMissingFromTheArchiveEndsAtOnceAndTheOthersStillPlay) {
  fixtures::GameFolder game(Name());
  Record rec;
  Scenario s;
  s.films = {0x400001, 0x400003, 0x400005};
  RunTwice(s, rec, game);
  const auto shown = FilmsShown(rec);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, 1);
  EXPECT_EQ(shown[1].first, 3);
  EXPECT_EQ(shown[1].second.back(), kFilmFrames);
  EXPECT_EQ(rec.menuEntries, 1);
  EXPECT_EQ(rec.menuProgress, GAME_PROGRESS_RUNNING);
}

TEST_F(IntroRun, TheOutroStopsTheMusicPlaysItsFilmAndUnlocksTheBonusForLaterRuns) {
  fixtures::GameFolder game(Name());
  Record rec;
  Scenario s;
  s.outro = true;
  RunTwice(s, rec, game);
  const auto shown = FilmsShown(rec);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 4);
  EXPECT_EQ(shown[0].second.back(), kFilmFrames);
  EXPECT_EQ(rec.menuEntries, 1);
  EXPECT_EQ(rec.menuProgress, GAME_PROGRESS_FINISHED);
  EXPECT_EQ(rec.musicPlayedBefore, 1);
  EXPECT_EQ(rec.musicPlayingAtMenu, 0);
  auto bonus = [&game] {
    std::vector<uint8_t> settings;
    if (!plat::ReadWholeFile(game.SettingsFile(), settings)) return std::string("no settings file");
    const std::string text(settings.begin(), settings.end());
    return text.find("ShowBonus=1") != std::string::npos ? std::string("1") : text;
  };
  EXPECT_EQ(bonus(), "1");
  // A later run through the intro keeps it.
  Record later;
  ASSERT_EQ(Run(Scenario{}, later, game), 0);
  EXPECT_EQ(later.menuEntries, 1);
  EXPECT_EQ(bonus(), "1");
}

}  // namespace
