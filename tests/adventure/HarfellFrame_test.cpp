/*
 * Runs the frame through whole game lifetimes and checks what it leaves behind: the order of
 * client events, the exit code, the window, the instance lock and the stored settings. Stub
 * clients registered in the client factories replace the real ones and write to a shared event
 * list, and the game client ends the run itself from its idle handler. A second fixture uses the
 * frame without the main loop, to check how settings are loaded, limited and saved. State outside
 * the frame, such as factories, lock, exit hook and injected failures, has to be put back by the
 * tests.
 */
#include "adventure/CHarfellFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CClipper.h"
#include "engine/CLocalisation.h"
#include "engine/CMDClient.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/ClientFactories.h"
#include "engine/ObjectId.h"
#include "engine/WinMain.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/Window.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

// One list for the whole process, because the clients that write to it are created and destroyed
// inside WinMain. Tests clear it before each run they want to examine.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// What the running game showed of itself, seen from the game client's idle
// handler.
struct Seen {
  int idlePasses = 0;
  bool sharedObjects = false;
  size_t dialogueNodes = 0;
  std::string localisedQuit;
};
// Filled while the game runs and read after WinMain has returned, when g_frame is null and the
// frame can no longer be asked.
Seen g_seen;

// A minimal client: records its life; the game client (id 1) also
// initialises the options client, as the real one does, and after a few
// idle passes closes the game the way the player would.
class StubClient : public CMDClient {
 public:
  explicit StubClient(int32_t id) : id_(id) {}
  ~StubClient() override { Events().push_back("deleted " + std::to_string(id_)); }
  int32_t OnInit() override {
    // A repeated call succeeds without a second "init" entry, so the list shows one entry per real
    // initialisation.
    if (IsInitialized()) return 1;
    CMDClient::OnInit();
    Events().push_back("init " + std::to_string(id_));
    // Comes after the entry for client 1 has been written, which is why "init 1" stands before
    // "init 0" in the expected order.
    if (id_ == 1) frame->InitClient(0);
    return 1;
  }
  int32_t OnExit() override {
    // Has to be asked before CMDClient::OnExit runs. A client that was never initialised leaves no
    // "exit" entry.
    if (IsInitialized()) Events().push_back("exit " + std::to_string(id_));
    CMDClient::OnExit();
    return 1;
  }
  int32_t OnActivate(bool on) override {
    // Only showing is recorded; being hidden leaves no trace, so the expected lists hold no entry
    // for it.
    if (on) Events().push_back("shown " + std::to_string(id_));
    return 1;
  }
  int32_t OnIdle() override {
    auto* f = static_cast<CHarfellFrame*>(frame);
    // Equality makes this happen in one pass only. The count also shows whether idle passes go on
    // after Quit, as the test expects it to stay at 3.
    if (++g_seen.idlePasses == 3) {
      g_seen.sharedObjects = f->interfaceResources && f->stateMachine && f->dialogEngine;
      // A missing object gives 0 nodes here, or an empty text below, so the test fails on its
      // expectation instead of crashing in the idle handler.
      g_seen.dialogueNodes = f->dialogEngine ? f->dialogEngine->Nodes().size() : 0;
      g_seen.localisedQuit = f->localisation ? f->localisation->GetText(5) : "";
      frame->Quit();
    }
    return 1;
  }

 private:
  int32_t id_;
};

void RegisterStubClients(std::initializer_list<int32_t> ids) {
  ClearClientFactories();
  // The id is captured by value because the factory is called long after this loop has ended.
  for (int32_t id : ids) RegisterClientFactory(id, [id] { return static_cast<CMDClient*>(new StubClient(id)); });
}

// Plays one complete game and returns WinMain's code. The optional prepare gets the new frame
// before WinMain does, which is the moment to arrange device failures.
int RunGame(const std::function<void(CHarfellFrame*)>& prepare = nullptr) {
  FrameFactory factory;
  factory.create = [&]() -> CMDFrame* {
    auto* frame = new CHarfellFrame;
    if (prepare) prepare(frame);
    return frame;
  };
  factory.resetProgress = [](CMDFrame* f) { static_cast<CHarfellFrame*>(f)->SetGameProgress(0); };
  return WinMain(factory, nullptr, 0, "", 1);
}

class HarfellFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    Events().clear();
    g_seen = Seen{};
    RegisterAllBuilders();
    RegisterStubClients({0, 1, 2});
  }
  void TearDown() override { ClearClientFactories(); }
  static bool Has(const std::string& e) { return std::find(Events().begin(), Events().end(), e) != Events().end(); }
  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(HarfellFrameTest, RunsEveryPhaseTheMainLoopAndTheWholeShutdown) {
  ASSERT_EQ(RunGame(), 0);
  // Clients start from 2 down to 0, client 0 being initialised from within client 1, but they exit
  // and are deleted from 0 upwards. All exits come before the first deletion.
  const std::vector<std::string> expected = {"init 2", "init 1", "init 0", "shown 1", "exit 0",
                                             "exit 1", "exit 2", "deleted 0", "deleted 1", "deleted 2"};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(g_seen.idlePasses, 3);
  EXPECT_TRUE(g_seen.sharedObjects);
  EXPECT_GT(g_seen.dialogueNodes, 0u) << "the dialogue engine loaded K41";
  EXPECT_EQ(g_seen.localisedQuit, "Do you want to quit the game?");
  EXPECT_EQ(g_frame, nullptr);
  // The regular exit wrote the settings of this first start.
  plat::SettingsStore stored;
  ASSERT_TRUE(stored.Open(kGameSettingsKey));
  EXPECT_EQ(stored.GetU32("Difficulty"), 2u);
  EXPECT_EQ(stored.GetU32("SpeechVolume"), 127u);
  EXPECT_FALSE(stored.GetString("Language").has_value());
  EXPECT_FALSE(plat::FindWindow(CHarfellFrame::kClassName));
  // The lock went with the game: a new start may take it.
  EXPECT_TRUE(plat::TakeInstanceLock(CHarfellFrame::kClassName));
  // The check above took the lock itself, so it is given back here; otherwise a later start in
  // this process would be refused.
  plat::ReleaseInstanceLock(CHarfellFrame::kClassName);
}

TEST_F(HarfellFrameTest, EachFailingStartUpPhaseEndsWithItsCode) {
  struct Case {
    const char* what;
    std::function<void(fixtures::GameFolder&)> arrange;
    int code;
  };
  // Ordered by code, from -2 to -5. Each arrange step breaks one thing, and the code tells which
  // phase gave up.
  const Case cases[] = {
      {"no localisation file", [](fixtures::GameFolder& g) { g.Remove("K60.LOC"); }, -2},
      {"another instance runs", [](fixtures::GameFolder&) { plat::TakeInstanceLock(CHarfellFrame::kClassName); },
       -3},
      {"a client is missing", [](fixtures::GameFolder&) { RegisterStubClients({0, 2}); }, -4},
      {"no interface archive", [](fixtures::GameFolder& g) { g.Remove("K39.KRF"); }, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder of its own for each case, named from the code (-2 gives "case2"), so a file removed
    // for one case is present again in the next.
    fixtures::GameFolder fresh(std::string("case") + std::to_string(-c.code));
    ASSERT_TRUE(fresh.error.empty()) << fresh.error;
    plat::ResetWindowSystem();
    // Restores the full set, since the missing client case leaves only 0 and 2 registered. It must
    // come before arrange, which may replace the set again.
    RegisterStubClients({0, 1, 2});
    Events().clear();
    c.arrange(fresh);
    EXPECT_EQ(RunGame(), c.code);
    EXPECT_EQ(g_frame, nullptr);
    EXPECT_FALSE(Has("init 1")) << "no client ran";
    // A refused second start opens no window; the others are gone again.
    EXPECT_FALSE(plat::FindWindow(CHarfellFrame::kClassName));
    // Needed after the second case, which took the lock by hand to play the other instance.
    plat::ReleaseInstanceLock(CHarfellFrame::kClassName);
  }
}

TEST_F(HarfellFrameTest, AScreenModeThatCannotBeSetIsAFailureNotAHang) {
  // Full screen fails: the window is taken instead and the game runs.
  ASSERT_EQ(RunGame([](CHarfellFrame* f) { f->Display()->Device().FailSurfaceCreations(1); }), 0);
  EXPECT_TRUE(Has("shown 1"));

  // Neither works: the windowed mode's error ends the process with 1; where
  // that exit returns (a hook), start-up fails at the window phase.
  int exitCode = 0;
  // With the hook set, the exit request returns to the caller instead of ending the test process,
  // so start-up carries on to its own failure code. The hook refers to the local exitCode and is
  // therefore removed before the test ends.
  plat::SetExitHook([&](int code) { exitCode = code; });
  plat::ResetWindowSystem();
  Events().clear();
  // 1000 failures are enough to cover the windowed attempt too, whereas the single failure above
  // hit full screen only.
  EXPECT_EQ(RunGame([](CHarfellFrame* f) { f->Display()->Device().FailSurfaceCreations(1000); }), -3);
  plat::SetExitHook(nullptr);
  EXPECT_EQ(exitCode, 1);
  EXPECT_FALSE(Has("init 1"));
}

TEST_F(HarfellFrameTest, NoSoundDeviceLeavesTheGameSilentAndRunning) {
  struct Case {
    const char* audio;
    const char* soundHigh;
    int32_t available;
    uint32_t rate;
  };
  // Only a SoundHigh of exactly 1 selects 44100 Hz; 0 and 7 both give 22050. Without a device the
  // rate stays 0, and Create still succeeds.
  const Case cases[] = {{"virtual", "1", 1, 44100}, {"virtual", "0", 1, 22050}, {"virtual", "7", 1, 22050},
                        {"none", "1", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.audio) + " SoundHigh=" + c.soundHigh);
    ::setenv("BROKEL_AUDIO", c.audio, 1);
    // Written before Create, because the rate expected below depends on the stored value.
    ASSERT_TRUE(game.WriteSettings(std::string("SoundHigh=") + c.soundHigh + "\n"));
    plat::ResetWindowSystem();
    CHarfellFrame frame;
    ASSERT_EQ(frame.Create(nullptr, 0, 1, CHarfellFrame::kClassName), 1);
    EXPECT_EQ(frame.soundAvailable, c.available);
    EXPECT_EQ(frame.Sound()->rate, c.rate);
    EXPECT_EQ(frame.ShutdownDevices(), 1);
  }
}

class HarfellSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(game.error.empty()); }
  // Opens the store anew on each call, so the tests compare with what was really saved and not
  // with values held by the frame.
  static plat::SettingsStore Stored() {
    plat::SettingsStore store;
    store.Open(kGameSettingsKey);
    return store;
  }
  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name(), false};
};

// The order matches the defaults array in the first test, which is compared index by index.
// Language is left out because saving does not write it.
const char* const kWritten[12] = {"Shadows",     "SpeechText",   "Transparency", "SoundHigh",
                                  "TextSpeed",   "MouseSpeed",   "EffectVolume", "MusicVolume",
                                  "SpeechVolume", "ShowBonus",   "Difficulty",   "FastRendering"};

TEST_F(HarfellSettingsTest, AFirstStartRunsWithTheDefaultsAndTheExitWritesAllTwelve) {
  CHarfellFrame frame;
  ASSERT_EQ(frame.LoadSettings(), 1);
  EXPECT_EQ(frame.GetShadows(), 1);
  EXPECT_EQ(frame.GetSpeechText(), 0);
  EXPECT_EQ(frame.GetTransparency(), 1);
  EXPECT_EQ(frame.GetSoundHigh(), 1);
  EXPECT_EQ(frame.GetTextSpeed(), 5);
  EXPECT_EQ(frame.input->GetMouseSpeed(), 5);
  EXPECT_EQ(frame.Sound()->GetEffectVolume(), 80);
  EXPECT_EQ(frame.Sound()->GetMusicVolume(), 80);
  EXPECT_EQ(frame.Sound()->GetSpeechVolume(), 127);
  EXPECT_EQ(frame.GetShowBonus(), 0);
  EXPECT_EQ(frame.GetLanguage(), "English");
  EXPECT_EQ(frame.GetDifficulty(), 2);
  EXPECT_EQ(frame.GetFastRendering(), 0);
  EXPECT_EQ(frame.IsStoryMode(), 0);

  ASSERT_EQ(frame.SaveSettings(), 1);
  plat::SettingsStore stored = Stored();
  // The same values the getters returned above, in the order of kWritten: the ninth, 127, belongs
  // to SpeechVolume.
  const uint32_t defaults[12] = {1, 0, 1, 1, 5, 5, 80, 80, 127, 0, 2, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(stored.GetU32(kWritten[i]), defaults[i]) << kWritten[i];
  EXPECT_FALSE(stored.GetString("Language").has_value()) << "Language is never written";
}

TEST_F(HarfellSettingsTest, StoredValuesAreReadBackWithTheirRulesAndChangesAreWrittenBack) {
  ASSERT_TRUE(game.WriteSettings(
      "# kept\nShadows=0\nSpeechText=1\nTransparency=0\nSoundHigh=0\nTextSpeed=25\nMouseSpeed=8\n"
      "EffectVolume=10\nMusicVolume=20\nSpeechVolume=30\nShowBonus=1\nLanguage=Svenska\nDifficulty=9\n"
      "FastRendering=1\nInstallMethod=3\n"));
  // The file holds two values beyond the setters' ranges, and they are treated differently:
  // TextSpeed 25 is loaded as it is, while Difficulty 9 becomes 4.
  CHarfellFrame frame;
  ASSERT_EQ(frame.LoadSettings(), 1);
  EXPECT_EQ(frame.GetShadows(), 0);
  EXPECT_EQ(frame.GetSpeechText(), 1);
  EXPECT_EQ(frame.GetTransparency(), 0);
  EXPECT_EQ(frame.GetSoundHigh(), 0);
  EXPECT_EQ(frame.GetTextSpeed(), 25) << "the load keeps TextSpeed as stored";
  EXPECT_EQ(frame.input->GetMouseSpeed(), 8);
  EXPECT_EQ(frame.Sound()->GetEffectVolume(), 10);
  EXPECT_EQ(frame.Sound()->GetMusicVolume(), 20);
  EXPECT_EQ(frame.Sound()->GetSpeechVolume(), 30);
  EXPECT_EQ(frame.GetShowBonus(), 1);
  EXPECT_EQ(frame.GetLanguage(), "Svenska");
  EXPECT_EQ(frame.GetDifficulty(), 4) << "Difficulty is kept within 1..4";
  EXPECT_EQ(frame.GetFastRendering(), 1);

  frame.SetShowBonus(0);
  frame.SetTextSpeed(7);
  frame.SetDifficulty(3);
  frame.Sound()->SetMusicVolume(99);
  ASSERT_EQ(frame.SaveSettings(), 1);
  plat::SettingsStore stored = Stored();
  EXPECT_EQ(stored.GetU32("ShowBonus"), 0u);
  EXPECT_EQ(stored.GetU32("TextSpeed"), 7u);
  EXPECT_EQ(stored.GetU32("Difficulty"), 3u);
  EXPECT_EQ(stored.GetU32("MusicVolume"), 99u);
  EXPECT_EQ(stored.GetString("Language"), "Svenska") << "kept as it was, not written";
  // The frame does not write this key, so its survival, like that of the comment line, shows that
  // saving updates the existing file and does not replace it with the twelve keys.
  EXPECT_EQ(stored.GetU32("InstallMethod"), 3u);
  EXPECT_NE(stored.Serialise().find("# kept"), std::string::npos);
}

TEST_F(HarfellSettingsTest, TextSpeedAndDifficultyKeepTheirRanges) {
  struct Case {
    int32_t given, textSpeed, difficulty;
  };
  // The setters limit TextSpeed to 0..10 and Difficulty to 1..4. So -3 gives 0 and 1, while 25
  // gives 10 and 4.
  const Case cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 1, 1}, {4, 4, 4}, {10, 10, 4}, {25, 10, 4}};
  CHarfellFrame frame;
  for (const Case& c : cases) {
    frame.SetTextSpeed(c.given);
    frame.SetDifficulty(c.given);
    EXPECT_EQ(frame.GetTextSpeed(), c.textSpeed) << c.given;
    EXPECT_EQ(frame.GetDifficulty(), c.difficulty) << c.given;
  }
  // Loading limits Difficulty as the setter does: 0 and -7 become 1, and 1000 becomes 4. One frame
  // is reused, so each load must also replace the previous value.
  const Case stored[] = {{0, 5, 1}, {-7, 5, 1}, {3, 5, 3}, {1000, 5, 4}};
  for (const Case& c : stored) {
    ASSERT_TRUE(game.WriteSettings("Difficulty=" + std::to_string(c.given) + "\n"));
    ASSERT_EQ(frame.LoadSettings(), 1);
    EXPECT_EQ(frame.GetDifficulty(), c.difficulty) << c.given;
  }
}

// Scenes divide by the difficulty and index tables with it: a frame whose
// settings were never read, or could not be, holds the settings' default.
TEST_F(HarfellSettingsTest, DifficultyIsTheDefaultBeforeAndWithoutSettings) {
  CHarfellFrame fresh;
  EXPECT_EQ(fresh.GetDifficulty(), 2);
  // The first flag makes loading fail, the second saving. Both are static and outlive the frame,
  // so they are reset as soon as the call under test is done.
  plat::SettingsStore::InjectFailures(true, false);
  CHarfellFrame unread;
  EXPECT_EQ(unread.LoadSettings(), 0);
  plat::SettingsStore::InjectFailures(false, false);
  EXPECT_EQ(unread.GetDifficulty(), 2);
}

TEST_F(HarfellSettingsTest, AFailedWriteKeepsTheOldFileAndAnUnreadableStoreTheValues) {
  ASSERT_TRUE(game.WriteSettings("Difficulty=3\n"));
  CHarfellFrame frame;
  ASSERT_EQ(frame.LoadSettings(), 1);
  // Now the frame holds 1 and the file 3, which lets the checks below tell the two apart.
  frame.SetDifficulty(1);
  plat::SettingsStore::InjectFailures(false, true);
  EXPECT_EQ(frame.SaveSettings(), 0);
  plat::SettingsStore::InjectFailures(false, false);
  EXPECT_EQ(Stored().GetU32("Difficulty"), 3u);
  EXPECT_FALSE(Stored().GetU32("Shadows").has_value()) << "nothing of the failed save was written";

  plat::SettingsStore::InjectFailures(true, false);
  EXPECT_EQ(frame.LoadSettings(), 0);
  plat::SettingsStore::InjectFailures(false, false);
  // Still the 1 set above: a failed load brings back neither the stored 3 nor the default 2.
  EXPECT_EQ(frame.GetDifficulty(), 1) << "the values stay as they were";
}

}  // namespace
