// The options page in the running game on the placeholder data: reached
// with command 40005, its four switches, both sliders and a volume step
// changed by the pointer, a savegame named by typing into the save panel, the page left
// with Escape, and the settings written at the exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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
#include "engine/CCursor.h"
#include "engine/ClientFactories.h"
#include "platform/Backend.h"
#include "platform/File.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/SavegameWriter.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/StoryGame.h"

namespace fs = std::filesystem;

namespace {

plat::HeadlessBackend* g_backend = nullptr;

// What the game looked like to its scene after the page was asked for.
struct AfterPage {
  CHarfellFrame* frame = nullptr;
  std::thread::id mainThread;  // the game's (the test's) thread, set before the game starts
  int32_t input = -1;
  int32_t cursor = -1;
  int inputCodes = 0;  // messages that carried the player's input
};
AfterPage g_after;

// A location that asks for the options page at its first message.
class PageScene : public CScene {
 public:
  int Start() override {
    g_after.frame = GetOwner()->GetEngine()->frame;
    GetOwner()->GetEngine()->frame->SetGameProgress(GAME_PROGRESS_RUNNING);
    return CScene::Start();
  }
  int OnEvent(const SceneMessage& message) override {
    CGameEngine* engine = GetOwner()->GetEngine();
    if (!asked_) {
      asked_ = true;
      engine->frame->FindClient(1)->OnCommand(CWndOptions::CMD_OPTIONS, 0);
      return 1;
    }
    g_after.input = engine->userInputEnabled;
    g_after.cursor = engine->cursor ? engine->cursor->visible : -1;
    if (message.code != 0) ++g_after.inputCodes;
    return 1;
  }

 private:
  bool asked_ = false;
};

// The place a loaded savegame goes to.
int g_loadedEntries = 0;
class LoadedScene : public CScene {
 public:
  int Enter() override {
    ++g_loadedEntries;
    return CScene::Enter();
  }
};

// The pointer starts at (400, 300) when the page is shown (the first motion
// only flushes the mouse) and goes to the shadows, speech text, transparency
// and sound quality switches (327, 207 / 263 / 234 / 180; the sound quality
// question is answered with Enter, keeping the change), along the text speed
// knob's track (knob at 477, 306) past its right end, to the effect volume's
// step up (342, 435), the save button right of the back button (46 + 90 + 5,
// 409), the panel's first line (82, 106) where a name is typed, and at last
// (the busy cursor of the write flushed the mouse) along the mouse speed
// knob's track (477, 348) past its left end. Each box's closing animation
// holds the page's input for a while.
const char* kScript = R"(
25 move 0 1
30 move -65 -85
34 down left
35 up left
45 move 0 56
49 down left
50 up left
52 move 0 -29
54 down left
55 up left
57 move 0 -54
59 down left
60 up left
110 key enter
150 move 148 128
154 down left
156 move 57 0
160 up left
162 move -190 128
166 down left
167 up left
170 move -170 -24
174 down left
175 up left
200 move -80 -308
204 down left
205 up left
215 key h
216 key i
217 key space
218 key 1 shift
219 key backspace
220 key 7
230 key enter
260 move 0 1
265 move 383 244
269 down left
271 move -100 0
275 up left
285 key escape
310 close
)";

class OptionsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    g_backend = &run.backend;
    ::setenv("BROKEL_DATA", (game.root / "data").c_str(), 1);
    ASSERT_TRUE(game.WriteSettings("Shadows=1\nSpeechText=0\nTextSpeed=5\n"));
    RegisterAllBuilders();
    ClearSceneFactories();
    RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new PageScene); });
    RegisterSceneFactory(SCENE_BROKELS_PLACE, [] { return static_cast<CScene*>(new LoadedScene); });
    g_after = AfterPage{};
    g_loadedEntries = 0;
    ClearClientFactories();
    CWndOptions::Register();
    CWndGame::Register();
    CWndCutscene::Register();
    Script(kScript);
  }
  void Script(const char* text) {
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(text, &events, &error)) << error;
    run.backend.SetScript(events);
    run.backend.SetFrameLimit(550);
  }
  void TearDown() override {
    ClearClientFactories();
    ClearSceneFactories();
    ::unsetenv("BROKEL_DATA");
    g_backend = nullptr;
  }
  std::map<std::string, std::string> Settings() const {
    std::map<std::string, std::string> out;
    std::ifstream in(game.SettingsFile());
    for (std::string line; std::getline(in, line);)
      if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
  }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(OptionsPage, EverySettingChangedOnThePageIsWrittenAtExitAndThePanelSavesATypedName) {
  ASSERT_EQ(fixtures::RunStoryGame(), 0);
  const auto settings = Settings();
  EXPECT_EQ(settings.at("Shadows"), "0") << "switched off";
  EXPECT_EQ(settings.at("SpeechText"), "1") << "switched on";
  EXPECT_EQ(settings.at("Transparency"), "0") << "switched off";
  EXPECT_EQ(settings.at("SoundHigh"), "0") << "switched off, kept with Enter";
  EXPECT_EQ(settings.at("TextSpeed"), "9") << "knob dragged to the far right";
  EXPECT_EQ(settings.at("MouseSpeed"), "0") << "knob dragged to the far left";
  EXPECT_EQ(settings.at("EffectVolume"), "96") << "one step up from 80";

  auto file = plat::OpenRead((game.root / "SaveGame" / "Savegame00.gam").string());
  ASSERT_TRUE(file) << "the panel wrote slot 0";
  std::unique_ptr<CGame> saved(CGAMLoader::ReadGame(*file));
  ASSERT_TRUE(saved && saved->Unpack());
  // Shift+1 has no key of its own; Backspace took the blank back.
  EXPECT_EQ(saved->GetName(), "hi7");
}

// Saving over slot 0 asks first: Escape answers no and closes the panel;
// then the quit button's question answered with Enter ends the game.
const char* kReplaceAndQuit = R"(
25 move 0 1
30 move -220 120
34 down left
35 up left
60 move -80 -308
64 down left
65 up left
70 key x
75 key enter
110 key escape
140 move 300 308
144 down left
145 up left
175 key enter
)";

TEST_F(OptionsPage, ReplacingASavegameIsAskedFirstAndTheQuitQuestionEndsTheGame) {
  const fs::path slot0 = game.root / "SaveGame" / "Savegame00.gam";
  fixtures::Savegame old = fixtures::MinimalSavegame();
  old.Name("Old");
  ASSERT_TRUE(fixtures::WriteFile(slot0.string(), fixtures::SavegameFile(old)));
  std::vector<uint8_t> before;
  ASSERT_TRUE(plat::ReadWholeFile(slot0.string(), before));
  Script(kReplaceAndQuit);
  // The middle of the screen while the question should be up.
  static uint16_t asked = 0;
  plat::SetFrameSink([](const uint16_t* px, int, int, int pitch, bool, uint64_t) {
    if (g_backend->Frames() == 105) asked = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(px) + 300 * pitch)[400];
  });
  ASSERT_EQ(fixtures::RunStoryGame(), 0);
  plat::SetFrameSink(nullptr);
  EXPECT_GT((asked >> 11) << 3, 150) << "the replace question's light box covers the page's dark blue";
  EXPECT_LT(run.backend.Frames(), 300u) << "the quit question ended the game";
  std::vector<uint8_t> after;
  ASSERT_TRUE(plat::ReadWholeFile(slot0.string(), after));
  EXPECT_EQ(after, before) << "the answer no keeps the old savegame";
}

// The save button, the first line (a name is being typed: the caret must
// blink), Escape to cancel the panel, Escape to leave the page, then clicks
// on the scene.
const char* kCaretAndEscape = R"(
25 move 0 1
30 move -220 120
34 down left
35 up left
60 move -80 -308
64 down left
65 up left
140 key escape
170 key escape
200 move 300 200
204 down left
205 up left
214 down left
215 up left
260 close
)";

TEST_F(OptionsPage, TheCaretBlinksAndThePageLeftWithEscapeGivesTheGameItsInputAndCursorBack) {
  Script(kCaretAndEscape);
  static int flips = 0;
  static int last = -1;
  flips = 0;
  last = -1;
  plat::SetFrameSink([](const uint16_t*, int, int, int, bool, uint64_t) {
    if (std::this_thread::get_id() != g_after.mainThread || !g_after.frame) return;
    const uint64_t frame = g_backend->Frames();
    auto* page = dynamic_cast<CWndOptions*>(g_after.frame->FindClient(0));
    if (!page || frame < 70 || frame > 135) return;
    EXPECT_EQ(page->nameEntry, 1) << frame;
    if (last >= 0 && page->caretShown != last) ++flips;
    last = page->caretShown;
  });
  g_after.mainThread = std::this_thread::get_id();
  ASSERT_EQ(fixtures::RunStoryGame(), 0);
  plat::SetFrameSink(nullptr);
  // 65 frames are more than a second: three flips at 300 milliseconds.
  EXPECT_GE(flips, 3);
  EXPECT_LE(flips, 4);
  EXPECT_EQ(g_after.input, 1) << "the game takes input again";
  EXPECT_EQ(g_after.cursor, 1) << "and shows its cursor";
  EXPECT_GT(g_after.inputCodes, 0) << "the clicks reached the scene";
}

// The load button, a click on the first line, a click on the confirm button
// (which the list takes as its click too): the game
// goes to the savegame's scene, plays and saves at its difficulty, and the
// loaded slot is the story's slot, which the entry's autosave writes.
const char* kLoad = R"(
25 move 0 1
30 move -120 120
34 down left
35 up left
60 move -180 -308
64 down left
65 up left
80 move 0 308
84 down left
85 up left
200 close
)";

TEST_F(OptionsPage, APanelLoadGoesToTheSavedSceneAtTheSavedDifficultyAndKeepsTheSlotForTheStory) {
  ASSERT_TRUE(game.WriteSettings("Shadows=1\nSpeechText=0\nTextSpeed=5\nDifficulty=2\n"));
  const fs::path slot0 = game.root / "SaveGame" / "Savegame00.gam";
  fixtures::Savegame saved = fixtures::MinimalSavegame();
  saved.Name("Picked");
  saved.difficulty = 4;
  ASSERT_TRUE(fixtures::WriteFile(slot0.string(), fixtures::SavegameFile(saved)));
  Script(kLoad);
  ASSERT_EQ(fixtures::RunStoryGame(), 0);
  EXPECT_EQ(g_loadedEntries, 1) << "the saved scene was entered once";
  EXPECT_EQ(Settings().at("Difficulty"), "4");
  auto file = plat::OpenRead(slot0.string());
  ASSERT_TRUE(file);
  std::unique_ptr<CGame> written(CGAMLoader::ReadGame(*file));
  ASSERT_TRUE(written && written->Unpack());
  EXPECT_EQ(written->GetName(), "Savegame00") << "the entry's autosave wrote the loaded slot";
  EXPECT_EQ(written->GetCurrentScene(), SCENE_BROKELS_PLACE);
  EXPECT_EQ(written->GetDifficulty(), 4);
}

TEST(OptionsPageScales, KnobPositionsAndVolumeFramesRoundHalvesAwayFromZero) {
  const std::pair<int32_t, int32_t> knobs[] = {{0, 421}, {1, 432}, {5, 477}, {9, 521}};
  for (const auto& [value, x] : knobs) EXPECT_EQ(CWndOptions::KnobX(value), x) << value;
  // The thirteen frames stand for 0, 11, 21, ... 117, 127; 80 shows as 9.
  const std::pair<int32_t, int32_t> frames[] = {{-11, 1}, {0, 1}, {5, 1}, {6, 2}, {80, 9}, {91, 10}, {127, 13}, {138, 13}};
  for (const auto& [n, f] : frames) EXPECT_EQ(CWndOptions::VolumeToFrame(n), f) << n;
}

}  // namespace
