// The real options and cutscene clients in the running game on the
// placeholder data: a scene asks for films packed into K44 with the archive
// tool, watches them end, is paused and skipped, saves a new game, and the
// next scene's autosave and a load of that slot go through the real slots.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CWndCutscene.h"
#include "adventure/CWndGame.h"
#include "adventure/CWndOptions.h"
#include "adventure/SceneFactories.h"
#include "adventure/SceneId.h"
#include "engine/ClientFactories.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/sound/AudioFormat.h"
#include "platform/sound/WavDecoder.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/Films.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/SoundFiles.h"
#include "tests/fixtures/StoryGame.h"

namespace fs = std::filesystem;

namespace {

constexpr DataId kBackground = 0x20301;
constexpr fixtures::Rgb kBackgroundColour{10, 200, 30};
constexpr DataId kShortFilm = 0x400001, kLongFilm = 0x400002, kMissingFilm = 0x400003;

struct Seen {
  std::mutex mutex;
  std::vector<std::string> events;
  // Per presented frame: the clock and the pixel at (10, 10).
  std::vector<std::pair<int64_t, uint16_t>> pixels;
  int32_t saved = -1, loaded = -1;
  int mapStarts = 0;
};
Seen* g_seen = nullptr;
plat::HeadlessBackend* g_backend = nullptr;

void Note(const std::string& e) {
  std::lock_guard<std::mutex> g(g_seen->mutex);
  g_seen->events.push_back(e + " @" + std::to_string(g_backend->Frames()));
}

class FilmScene : public CScene {
 public:
  CGameEngine* Engine() const { return GetOwner()->GetEngine(); }
  CMDFrame* Frame() const { return Engine()->frame; }
  int Start() override {
    Engine()->LoadSceneArchive("K03", 3);
    Engine()->frame->SetGameProgress(GAME_PROGRESS_RUNNING);
    if (id == SCENE_MAP) {
      std::lock_guard<std::mutex> g(g_seen->mutex);
      ++g_seen->mapStarts;
    }
    return CScene::Start();
  }
  // Asks for a film and waits detached until it has ended.
  void Film(DataId film) {
    auto* cutscene = dynamic_cast<CWndCutscene*>(Frame()->FindClient(2));
    cutscene->SetFinished(0);
    cutscene->SetMovie(film);
    cutscene->SetDisc(1);
    cutscene->SetFade(0);
    cutscene->PlayCutscene();
    GetOwner()->RequestCutscene(0);
    Note("film " + std::to_string(film & 0xF));
    Detach();
    while (!cutscene->IsFinished()) Sleep(10);
    Rejoin();
    Note("ended " + std::to_string(film & 0xF));
  }
  int OnEvent(const SceneMessage&) override {
    if (done_) return 1;
    done_ = true;
    auto* options = dynamic_cast<CWndOptions*>(Frame()->FindClient(0));
    if (id == SCENE_INTRO) {
      Film(kShortFilm);
      Film(kLongFilm);
      Film(kMissingFilm);
      g_seen->saved = options->SaveNewGame();
      GetOwner()->RequestScene(SCENE_MAP);
      return 0;
    }
    if (id == SCENE_MAP && g_seen->loaded < 0) {
      g_seen->loaded = options->LoadSlot(0);
      return 0;
    }
    return 1;
  }

 private:
  bool done_ = false;
};

// Film 1 (10 frames at 10 per second) is paused by a switch away from the
// game and resumed; film 2 (50 frames) is cut short by Escape.
const char* kScript = R"(
5 deactivate
35 activate
60 key escape
)";

class FilmAndSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    g_seen = &seen;
    g_backend = &run.backend;
    ::setenv("BROKEL_DATA", (game.root / "data").c_str(), 1);
    ::setenv("BROKEL_AUDIO", "file", 1);
    ::setenv("BROKEL_AUDIO_FILE", (game.root / "mix.wav").c_str(), 1);
    RegisterAllBuilders();
    ClearSceneFactories();
    for (SceneId id : {SCENE_INTRO, SCENE_MAP})
      RegisterSceneFactory(id, [] { return static_cast<CScene*>(new FilmScene); });
    ClearClientFactories();
    CWndOptions::Register();
    CWndGame::Register();
    CWndCutscene::Register();
    ASSERT_TRUE(fixtures::WriteFile(game.Resources() + "/K03.KRF",
                                    fixtures::KrfArchive({{kBackground, {fixtures::Bmp24Solid(800, 600, kBackgroundColour)}}})));
    PackFilms();
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(kScript, &events, &error)) << error;
    run.backend.SetScript(events);
    run.backend.SetFrameLimit(420);
    plat::SetFrameSink([](const uint16_t* px, int, int, int, bool, uint64_t) {
      std::lock_guard<std::mutex> g(g_seen->mutex);
      g_seen->pixels.emplace_back(plat::NowNs(), px[10 * 800 + 10]);
    });
  }
  void TearDown() override {
    plat::SetFrameSink(nullptr);
    ClearClientFactories();
    ClearSceneFactories();
    ::unsetenv("BROKEL_DATA");
    ::unsetenv("BROKEL_AUDIO_FILE");
    g_seen = nullptr;
    g_backend = nullptr;
  }
  // Two test films as the single parts of entries 1 and 2 of K44, packed
  // with the archive tool.
  void PackFilms() {
    auto shortFilm = fixtures::TestFilm({});
    fixtures::FilmSpec longSpec;
    longSpec.frames = 50;
    auto longFilm = fixtures::TestFilm(longSpec);
    ASSERT_TRUE(shortFilm && longFilm) << "ffmpeg could not make the test films";
    const fs::path a = game.root / "short.avi", b = game.root / "long.avi";
    ASSERT_TRUE(fixtures::WriteFile(a.string(), *shortFilm));
    ASSERT_TRUE(fixtures::WriteFile(b.string(), *longFilm));
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin" / "krf";
    const std::string cmd = "'" + tool.string() + "' pack '" + game.Resources() + "/K44.KRF' 0x400001='" +
                            a.string() + "' 0x400002='" + b.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  uint64_t At(const std::string& prefix) const {
    for (const std::string& e : seen.events)
      if (e.rfind(prefix + " @", 0) == 0) return std::stoull(e.substr(prefix.size() + 2));
    return 0;
  }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  Seen seen;
};

// The film frame a pixel shows (1-based), 0 when it is not a film's pixel.
int FilmFrameOf(uint16_t px) {
  const int r = (px >> 11) << 3, g = ((px >> 5) & 0x3F) << 2, b = (px & 0x1F) << 3;
  if (std::abs(g - 100) > 6 || std::abs(b - 200) > 9) return 0;
  return (r + 10) / 20 + 1;
}

TEST_F(FilmAndSlots, FilmsPlayAtTheirRatePauseSkipAndTheGameGoesOnToTheSavedSlot) {
  ASSERT_EQ(fixtures::RunStoryGame(), 0);

  // Film 1: every one of its ten frames reached the screen, one per 100 ms
  // of the clock, with the 30 frames of the pause left out.
  std::vector<std::pair<int, int64_t>> shown;  // film frame, clock when first seen
  const uint64_t begin1 = At("film 1"), end1 = At("ended 1");
  ASSERT_GT(end1, begin1);
  for (size_t i = 0; i < seen.pixels.size(); ++i) {
    const int f = FilmFrameOf(seen.pixels[i].second);
    if (f && (shown.empty() || shown.back().first != f)) shown.emplace_back(f, seen.pixels[i].first);
    if (shown.size() == 10) break;
  }
  ASSERT_GE(shown.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(shown[i].first, i + 1);
  int paused = 0;
  for (int i = 1; i < 10; ++i) {
    const int64_t gap = (shown[i].second - shown[i - 1].second) / plat::kNsPerMs;
    if (gap > 200) {
      ++paused;
      continue;
    }
    EXPECT_NEAR(gap, 100, 17) << "frame " << i + 1;
  }
  EXPECT_EQ(paused, 1) << "the switch away from the game paused the film once";

  // Film 2 was cut short by Escape; the missing film ended at once.
  const uint64_t begin2 = At("film 2"), end2 = At("ended 2");
  EXPECT_GT(end2, begin2);
  EXPECT_LT(end2 - begin2, 40u) << "all fifty frames take more than 80";
  EXPECT_LE(At("ended 3") - At("film 3"), 5u);

  // The game went on: a new game in slot 0, the map's autosave there, and
  // the load of that slot took the game to the saved scene again.
  EXPECT_EQ(seen.saved, 1);
  EXPECT_EQ(seen.loaded, 1);
  EXPECT_EQ(seen.mapStarts, 2);
  auto file = plat::OpenRead((game.root / "SaveGame" / "Savegame00.gam").string());
  ASSERT_TRUE(file);
  std::unique_ptr<CGame> saved(CGAMLoader::ReadGame(*file));
  ASSERT_TRUE(saved && saved->Unpack());
  EXPECT_EQ(saved->GetCurrentScene(), SCENE_MAP);
  EXPECT_EQ(saved->GetName(), "Savegame00");

  // The film's 440 Hz tone reached the mix.
  std::vector<uint8_t> mix;
  ASSERT_TRUE(plat::ReadWholeFile((game.root / "mix.wav").string(), mix));
  auto pcm = plat::DecodeWav(mix, plat::AudioFormat{22050, 16, 2});
  ASSERT_TRUE(pcm);
  const auto sounding = fixtures::SoundingFrames(pcm->samples, 2, 2000, 0, -1);
  ASSERT_GE(sounding.first, 0);
  EXPECT_NEAR(fixtures::PitchHz(pcm->samples, 2, 22050, sounding.first, sounding.first + 4000), 440.0, 10.0);
}

}  // namespace
