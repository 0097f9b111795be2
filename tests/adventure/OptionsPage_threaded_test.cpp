// The options page in the running game on the placeholder data: reached
// with command 40005, its switches and the text speed slider changed by the
// pointer, a savegame named by typing into the save panel, the page left
// with Escape, and the settings written at the exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "adventure/AllBuilders.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CGameEngine.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CWndCutscene.h"
#include "adventure/CWndGame.h"
#include "adventure/CWndOptions.h"
#include "adventure/SceneFactories.h"
#include "adventure/SceneId.h"
#include "engine/CHarfellFrame.h"
#include "engine/ClientFactories.h"
#include "platform/Backend.h"
#include "platform/File.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/StoryGame.h"

namespace fs = std::filesystem;

namespace {

plat::HeadlessBackend* g_backend = nullptr;

// A location that asks for the options page at its first message.
class PageScene : public CScene {
 public:
  int Start() override {
    GetOwner()->GetEngine()->frame->SetGameProgress(GAME_PROGRESS_RUNNING);
    return CScene::Start();
  }
  int OnEvent(const SceneMessage&) override {
    if (!asked_) {
      asked_ = true;
      GetOwner()->GetEngine()->frame->FindClient(1)->OnCommand(CWndOptions::CMD_OPTIONS, 0);
    }
    return 1;
  }

 private:
  bool asked_ = false;
};

// The pointer starts at (400, 300) when the page is shown (the first motion
// only flushes the mouse) and goes to the shadows switch (327, 207), the
// speech text switch (327, 263), the text speed knob (477, 306) and along
// its track past its right end, the save button right of the back button
// (46 + 90 + 5, 409) and the panel's first line (82, 106).
const char* kScript = R"(
25 move 0 1
30 move -65 -85
34 down left
35 up left
45 move 0 56
49 down left
50 up left
60 move 148 45
64 down left
66 move 57 0
70 up left
80 move -360 104
84 down left
85 up left
110 move -80 -308
114 down left
115 up left
125 key h
126 key i
127 key space
128 key 1 shift
129 key backspace
130 key 7
140 key enter
170 key escape
200 close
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
    ClearClientFactories();
    CWndOptions::Register();
    CWndGame::Register();
    CWndCutscene::Register();
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(kScript, &events, &error)) << error;
    run.backend.SetScript(events);
    run.backend.SetFrameLimit(400);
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

TEST_F(OptionsPage, SwitchesAndSliderAreWrittenAtExitAndThePanelSavesATypedName) {
  ASSERT_EQ(fixtures::RunStoryGame(), 0);
  const auto settings = Settings();
  EXPECT_EQ(settings.at("Shadows"), "0") << "switched off";
  EXPECT_EQ(settings.at("SpeechText"), "1") << "switched on";
  EXPECT_EQ(settings.at("TextSpeed"), "9") << "knob dragged to the far right";

  auto file = plat::OpenRead((game.root / "SaveGame" / "Savegame00.gam").string());
  ASSERT_TRUE(file) << "the panel wrote slot 0";
  std::unique_ptr<CGame> saved(CGAMLoader::ReadGame(*file));
  ASSERT_TRUE(saved && saved->Unpack());
  // Shift+1 has no key of its own; Backspace took the blank back.
  EXPECT_EQ(saved->GetName(), "hi7");
}

TEST(OptionsPageScales, KnobPositionsAndVolumeFramesRoundHalvesAwayFromZero) {
  const std::pair<int32_t, int32_t> knobs[] = {{0, 421}, {1, 432}, {5, 477}, {9, 521}};
  for (const auto& [value, x] : knobs) EXPECT_EQ(CWndOptions::KnobX(value), x) << value;
  // The thirteen frames stand for 0, 11, 21, ... 117, 127; 80 shows as 9.
  const std::pair<int32_t, int32_t> frames[] = {{-11, 1}, {0, 1}, {5, 1}, {6, 2}, {80, 9}, {91, 10}, {127, 13}, {138, 13}};
  for (const auto& [n, f] : frames) EXPECT_EQ(CWndOptions::VolumeToFrame(n), f) << n;
}

}  // namespace
