// The scene harness on scenes of its own: the launcher's set-up, stand-ins
// that record and leave, every kind of step reaching a probe scene as the
// player's input, a step that fails naming itself, missing objects, the
// check that two runs agree, and a looped sound whose data are released
// while it plays.
#include "tests/fixtures/SceneHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndOptions.h"
#include "adventure/SceneId.h"
#include "engine/CQelDraw.h"
#include "engine/CQelSound.h"
#include "platform/Input.h"
#include "scenes/CGameScene.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/K41Writer.h"
#include "tests/fixtures/SavegameWriter.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

using fixtures::SceneScenario;

// The probe runs under the id of an existing scene. ProbeScenario maps that id to a factory for
// ProbeScene and also names it as the scene to enter, so the two must stay the same.
constexpr SceneId kProbeId = SCENE_BOP_IT;
// Data ids name entries of the K03 archive that ProbeScenario builds; object ids name what the
// scene makes from them. AddObject joins one of each, so a data id and its object id are not
// interchangeable.
constexpr DataId kBackground = 0x20301, kSheet = 0x40301, kLoopData = 0x800301;
constexpr ObjectId kSprite = 0x10301, kLoop = 0xD0301;
// The sprite covers x 300 to 363 and y 200 to 263. Steps meant for the floor, such as the point
// (600, 300), and the pixel read back at (700, 100) must stay outside that square.
constexpr int32_t kSpriteX = 300, kSpriteY = 200;  // 64 x 64
constexpr fixtures::Rgb kBackgroundColour{10, 200, 30};
constexpr ItemId kItem = 0xA2201;
constexpr DataId kItemPicture = 0x42201;
// What the probe saw, in variables of its own.
constexpr StateVarId kClicks = 0x10E01, kRightClicks = 0x10E02, kPresses = 0x10E03, kReleases = 0x10E04,
                     kAction = 0x10E05, kUsed = 0x10E06, kTyped = 0x10E07, kLooping = 0x10E08;

// The probe's variant for one scenario (read by the scene on its worker,
// written by the test before the run).
struct ProbeOptions {
  // Makes Start add an object whose data id is in none of the probe's archives, which the harness
  // must report as a miss.
  bool missingObject = false;
  // Makes every OnEvent call run ReleaseLoop, which moves on by at most one stage per call.
  bool releaseLoopWhilePlaying = false;
};
// Shared by the tests and the scene, since the factory in ProbeScenario takes no arguments. The
// fixture resets it around each test, so one test's variant can't leak into the next; set it
// before the run starts, because Start reads it only once.
ProbeOptions g_probe;

// A location: background, one hot sprite, a looped sound; it counts what
// the player does in variables.
class ProbeScene : public CGameScene {
 public:
  // Declares every counter at 0. ProbeScenario watches the same variables, so a new counter has to
  // be added to both lists.
  int OnRegister() override {
    for (StateVarId v : {kClicks, kRightClicks, kPresses, kReleases, kAction, kUsed, kTyped, kLooping})
      DeclareVar(v, 0);
    return 1;
  }
  // The archive is loaded first because the objects are built from its entries, and the base
  // class's Start runs last, once the scene's own objects are in place.
  int Start() override {
    Engine()->LoadSceneArchive("K03", 3);
    AddObject(kSheet, kSprite);
    Place(kSprite, kSpriteX, kSpriteY);
    MakeHot(kSprite);
    AddObject(kLoopData, kLoop);
    // A loop count of 0 stands for repeating, not for silence; ReleaseLoop needs the sound to be
    // still going when it lets the data go.
    SetLoopCount(kLoop, 0);
    if (g_probe.missingObject) AddObject(0x4FFFF, 0x1FFFF);
    return CScene::Start();
  }
  // Turns on input, cursor and strip, which the pointing, clicking and item steps work through.
  // ArmSeed is the first half of a pair: SeedIfArmed at the top of OnEvent is the second.
  int Enter() override {
    SetInput(1);
    ShowCursor(1);
    ShowStrip(1);
    ShowHud(0, 0, 0);
    ArmSeed();
    return CScene::Enter();
  }
  // Turns each message into a change of a state variable, so that steps can wait on it and the
  // tick records can show it. The tests are independent ifs, not an else chain, so one message may
  // count in several ways.
  int OnEvent(const SceneMessage& m) override {
    SeedIfArmed();
    auto bump = [this](StateVarId v) { SetVar(v, Var(v) + 1); };
    if (IsClick(m.code)) bump(kClicks);
    // There is no helper for right clicks here; the three codes lie four apart, like the
    // left-click codes 6, 10 and 14.
    if (m.code == 18 || m.code == 22 || m.code == 26) bump(kRightClicks);
    if (IsPress(m.code)) bump(kPresses);
    if (IsRelease(m.code)) bump(kReleases);
    // IsActionChosen holds for code 32 alone, so 33 and 34 are tested by hand. Subtracting 31
    // gives the action's number: code 33 stores 2, which is what ChooseAction(cx, cy, 2) is
    // expected to leave in kAction.
    if (IsActionChosen(m.code) || m.code == 33 || m.code == 34) SetVar(kAction, m.code - 31);
    if (IsItemUse(m, kItem, kSprite)) bump(kUsed);
    // The typed words are looked for on every message, whatever its code. The whole word stores 1
    // and the single letter 2, so a test can tell which of its two typing steps arrived last.
    if (Engine()->TestCheatWord("plonk")) SetVar(kTyped, 1);
    if (Engine()->TestCheatWord("z")) SetVar(kTyped, 2);
    if (g_probe.releaseLoopWhilePlaying) ReleaseLoop();
    return 1;
  }

 private:
  // Starts the loop, and once it sounds lets its data go while it plays.
  void ReleaseLoop() {
    CQelSound* sound = Sound();
    // kLooping holds the stage: 0 not started, 1 started, 2 released and silent, 3 released but
    // still playing. Stages 2 and 3 are final, since neither branch matches them, so a step
    // waiting for 2 runs out of its budget if the sound goes on.
    if (Var(kLooping) == 0) {
      PlaySound(kLoop);
      SetVar(kLooping, 1);
    } else if (Var(kLooping) == 1 && sound && sound->IsSoundPlaying(kLoopData)) {
      // The object goes before its data, so that no scene object is left referring to data already
      // released. The wait for IsSoundPlaying above makes sure the release meets a sound that is
      // really playing.
      Engine()->RemoveSceneObject(kLoop, 0);
      Engine()->ReleaseSceneData(kLoopData, 0);
      SetVar(kLooping, sound->IsSoundPlaying(kLoopData) ? 3 : 2);
    }
  }
};

// Node 40 (object 101's line): two lines, then options 41 and 42.
fixtures::K41Content Dialogue() {
  fixtures::K41Content c;
  // Appends one node to the content. The lambda holds c by reference, so nodes are stored in the
  // order of the calls below.
  auto node = [&c](uint32_t id, std::vector<uint32_t> links, std::string text, std::string key) {
    fixtures::DlgNode n;
    n.id = id;
    n.links = std::move(links);
    n.text = std::move(text);
    n.speechKey = std::move(key);
    n.commands = {{2, 0}};
    c.nodes.push_back(std::move(n));
  };
  // The order of the links is the order of the options. ChooseOption counts from 0, so
  // ChooseOption(1) picks the second link, node 42.
  node(40, {41, 42}, "Hello there.|How are you?", "BROKEL_L01_0040");
  node(41, {}, "Tell me more.", "BROKEL_L01_0041");
  node(42, {}, "Bye.", "BROKEL_L01_0042");
  c.objects = {{101, {"first"}, 0}};
  c.responses = {{2, 101, {40}, "", ""}};
  return c;
}

// Gives a full scenario except for its steps. It is returned by value, so a test may change its
// set-up, archives or expected misses without touching another test's scenario.
SceneScenario ProbeScenario() {
  SceneScenario s;
  s.setup.enter = kProbeId;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.declareItems = {{kItem, kItemPicture}};
  s.setup.heldItems = {kItem};
  // Each entry pairs a data id with its parts. The sheet needs three: an 8-bit picture, a hot
  // strip for the mouse and a colour table, here with all 256 colours the same.
  s.setup.resources["K03.KRF"] = fixtures::KrfArchive(
      {{kBackground, {fixtures::Bmp24Solid(800, 600, kBackgroundColour)}},
       {kSheet,
        {fixtures::Bmp8Pattern(64, 64), fixtures::HotStrip(1, 64, 64),
         fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {250, 250, 0}))}},
       {kLoopData, {fixtures::Wav(22050, 16, 1, fixtures::Tone(22050, 1, 440, 1000))}}});
  s.setup.resources["K41.KRF"] = fixtures::K41Archive(Dialogue());
  s.scenes = {{kProbeId, [] { return static_cast<CScene*>(new ProbeScene); }}};
  // The order matters: a tick record lists the values in this order, and tests read them by index,
  // with 0 for kClicks and 2 for kPresses.
  s.watch.variables = {kClicks, kRightClicks, kPresses, kReleases, kAction, kUsed, kTyped, kLooping};
  s.watch.objects = {kSprite};
  return s;
}

class SceneHarnessTest : public ::testing::Test {
 protected:
  void SetUp() override { g_probe = {}; }
  void TearDown() override { g_probe = {}; }
};

TEST_F(SceneHarnessTest, TheLauncherAppliesTheSetUpAndStandInsRecordTheirEntryAndLeave) {
  SceneScenario s;
  s.setup.enter = SCENE_BROKELS_PLACE;
  s.setup.storyMode = 0;
  s.setup.difficulty = 3;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.variables = {{0x10A01, 1}, {0x10E09, 7}};
  s.setup.heldItems = {kItem};
  // Switches off node 41 only; node 42 is left alone so that the look step can compare the two.
  s.setup.nodes = {{41, 0}};
  s.setup.cheatMode = true;
  s.setup.refreshRate = 85;
  s.setup.settings = {{"TextSpeed", "3"}};
  s.setup.resources["K41.KRF"] = fixtures::K41Archive(Dialogue());
  fixtures::Savegame saved = fixtures::MinimalSavegame();
  saved.Name("Kept");
  s.setup.savegames[0] = fixtures::SavegameFile(saved);
  // Bytes that form no savegame: the slot has a file but must be listed as unreadable, and the
  // file must survive the run unchanged.
  s.setup.savegames[1] = fixtures::Bytes(200, 0x5A);
  // The home place's stand-in declares the start item and its variable,
  // goes on to the map's, which ends free play.
  fixtures::StandIn home(SCENE_BROKELS_PLACE, SCENE_MAP);
  home.declareVariables = {{0x10A01, 0}};
  home.declareItems = {{kItem, kItemPicture}};
  s.standIns = {home, {SCENE_MAP, SCENE_MAIN_MENU}, {SCENE_MAIN_MENU}};
  s.watch.variables = {0x10A01, 0x10E09};
  struct Looked {
    // The fields start at -1, an answer none of the checks expects, so a look step that never ran
    // can't pass for one that read 0.
    int32_t cheat = -1, node41 = -1, node42 = -1, rate = -1, step = -1, readable0 = -1, readable1 = -1;
    int64_t ms0 = 0, ms1 = 0;
    uint64_t f0 = 0, f1 = 0;
  } looked;
  s.steps = {fixtures::WaitScene(SCENE_MAIN_MENU),
             fixtures::Do("look",
                          [&looked](fixtures::StepContext& c) {
                            looked.cheat = c.engine->cheatMode;
                            looked.node41 = c.frame->dialogEngine->IsNodeEnabled(41);
                            looked.node42 = c.frame->dialogEngine->IsNodeEnabled(42);
                            looked.rate = static_cast<int32_t>(c.frame->Display()->GetRefreshRate());
                            looked.step = StepPeriodForRate(looked.rate);
                            auto* options = dynamic_cast<CWndOptions*>(c.frame->FindClient(0));
                            options->RefreshSavegameList();
                            looked.readable0 = options->IsSlotReadable(0);
                            looked.readable1 = options->IsSlotReadable(1);
                            // Clock and frame counter are read in the same step, here and in the
                            // second look, so both differences cover the same stretch of the run.
                            looked.ms0 = c.NowMs();
                            looked.f0 = c.Frames();
                          }),
             fixtures::WaitFrames(60), fixtures::Do("look again", [&looked](fixtures::StepContext& c) {
               looked.ms1 = c.NowMs();
               looked.f1 = c.Frames();
             })};
  // Both runs execute the Do steps and write to the same struct, so the checks below see the
  // values of the second run.
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.exitCode, 0);

  const std::vector<SceneId> order{SCENE_BROKELS_PLACE, SCENE_MAP, SCENE_MAIN_MENU};
  ASSERT_EQ(r.standInEntries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.standInEntries[i].id, order[i]);
  const fixtures::StandInEntry& entered = r.standInEntries[0];
  EXPECT_EQ(entered.storyMode, 0);
  EXPECT_EQ(entered.progress, GAME_PROGRESS_RUNNING);
  EXPECT_EQ(entered.difficulty, 3);
  EXPECT_EQ(entered.variables, (std::vector<int32_t>{1, 7})) << "set after the stand-in declared 0x10A01";
  EXPECT_EQ(entered.held, std::vector<ItemId>{kItem});
  EXPECT_EQ(looked.cheat, 1);
  EXPECT_EQ(looked.node41, 0);
  EXPECT_EQ(looked.node42, 1);
  EXPECT_EQ(looked.rate, 85);
  // The refresh rate sets the scene's step period: 1000 / 85 is 11 in whole milliseconds, less one
  // gives 10. It doesn't change the pace of the frames, which is checked separately below.
  EXPECT_EQ(looked.step, 10);
  // More than 60 frames may pass between the two looks, so the time is compared with the frames
  // actually counted: 60 frames call for 1000 ms, 61 for about 1016.7 ms. The tolerance takes up
  // the rounding to whole milliseconds.
  EXPECT_GE(looked.f1 - looked.f0, 60u);
  EXPECT_NEAR(static_cast<double>(looked.ms1 - looked.ms0), static_cast<double>(looked.f1 - looked.f0) * 1000.0 / 60.0,
              1.0)
      << "frames stay 1000/60 ms apart";
  EXPECT_EQ(looked.readable0, 1);
  EXPECT_EQ(looked.readable1, 0) << "the damaged slot";

  // The savegames stay as they were; the settings were written at exit.
  ASSERT_TRUE(r.files.count("SaveGame/Savegame00.gam"));
  EXPECT_EQ(r.files.at("SaveGame/Savegame00.gam"), fixtures::SavegameFile(saved));
  EXPECT_EQ(r.files.at("SaveGame/Savegame01.gam"), fixtures::Bytes(200, 0x5A));
  // The settings file is searched for by folder, not by name: rfind with position 0 is a prefix
  // test, and one matching file is enough.
  bool settings = false;
  for (const auto& [path, bytes] : r.files)
    if (path.rfind("config/", 0) == 0) settings |= std::string(bytes.begin(), bytes.end()).find("TextSpeed=3") != std::string::npos;
  EXPECT_TRUE(settings);
}

TEST_F(SceneHarnessTest, EveryStepKindReachesTheSceneAsThePlayersInput) {
  SceneScenario s = ProbeScenario();
  // The centre of the 64 x 64 sprite, (332, 232).
  const int32_t cx = kSpriteX + 32, cy = kSpriteY + 32;
  s.steps = {
      fixtures::WaitScene(kProbeId),
      fixtures::WaitVisible(kSprite),
      // On the floor: a left press on a hot object opens the selector at once.
      fixtures::PointAt(600, 300),
      fixtures::Click(),
      fixtures::WaitVar(kClicks, 1),
      fixtures::RightClick(),
      fixtures::WaitVar(kRightClicks, 1),
      fixtures::Press(),
      fixtures::Hold(5),
      fixtures::Release(),
      fixtures::WaitVar(kReleases, 2),
      fixtures::WaitFrames(40),
      fixtures::ChooseAction(cx, cy, 2),
      fixtures::WaitVar(kAction, 2),
      fixtures::DragItem(kItem, cx, cy),
      fixtures::WaitVar(kUsed, 1),
      fixtures::TypeWord("plonk"),
      fixtures::WaitVar(kTyped, 1),
      fixtures::Key('Z'),
      fixtures::Key(plat::kKeyReturn),
      fixtures::WaitVar(kTyped, 2),
      fixtures::Do("talk", [](fixtures::StepContext& c) { c.engine->PlayDialogLine(1); }),
      fixtures::ChooseOption(1),
      fixtures::WaitDialogIdle(),
      fixtures::Capture("end"),
      fixtures::WaitFrames(3),
      fixtures::CloseWindow(),
  };
  // The probe reads the typed words through TestCheatWord, so this scenario turns cheat mode on.
  s.setup.cheatMode = true;
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stepsDone, s.steps.size());

  // Find returns the index of the first matching tick, or a negative number if there is none.
  auto seen = [&r](int32_t code) { return r.Find([code](const fixtures::TickRecord& t) { return t.code == code; }) >= 0; };
  EXPECT_TRUE(seen(6) || seen(10)) << "a confirmed click on the floor";
  EXPECT_TRUE(seen(33)) << "action 2 of the selector";
  EXPECT_TRUE(seen(38)) << "the item dropped on the sprite";
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[0], 2) << "the click, and the press held and let go on the floor";
  // Hold(5) alone gives five reports and the earlier click at least one more, hence the bound of
  // 6. It is a lower bound because the exact number of frames with the button down isn't fixed.
  EXPECT_GE(last.variables[2], 6) << "a press is reported in every frame the button is down";
  // The chosen option was the second, node 42.
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 42 && t.dialog[0].busy; }), 0);
  // The search for node 42 alone would also pass if both options were spoken, so node 41 must be
  // shown never to have been busy.
  EXPECT_LT(r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 41 && t.dialog[0].busy; }), 0);
  // The object record follows the sprite.
  EXPECT_EQ(last.objects[0].present, 1);
  EXPECT_EQ(last.objects[0].x, kSpriteX);
  // The captured frame shows the background away from the sprite.
  const fixtures::CapturedFrame* end = r.Frame("end");
  ASSERT_NE(end, nullptr);
  // The pixel has 5 bits of red, 6 of green and 5 of blue, so a channel comes back rounded down:
  // red 10 is stored as 1 and reads as 8, green 200 is stored as 50 and reads as 200. The
  // tolerances are one step of each channel.
  const uint16_t px = end->At(700, 100);
  EXPECT_NEAR((px >> 11) << 3, kBackgroundColour.r, 8);
  EXPECT_NEAR(((px >> 5) & 0x3F) << 2, kBackgroundColour.g, 4);
}

TEST_F(SceneHarnessTest, AStepThatRunsOutOfItsBudgetFailsNamingItselfAndEndsTheRun) {
  SceneScenario s = ProbeScenario();
  // Nothing clicks in this scenario, so the second step can't succeed. The long third step is
  // there to show that the run stops instead of going on to it.
  s.steps = {fixtures::WaitScene(kProbeId), fixtures::WaitVar(kClicks, 5, 30), fixtures::WaitFrames(1000)};
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.failure.find("step 2 \"wait for variable 0x10E01 = 5\" ran out of its 30 frames"), std::string::npos)
      << r.failure;
  // Failure messages number the steps from 1, while stepsDone counts finished ones: failing in
  // step 2 leaves 1 done.
  EXPECT_EQ(r.stepsDone, 1u);
  EXPECT_EQ(r.exitCode, 0) << "the window was closed";
  EXPECT_LT(r.ticks.back().frame, 300u);

  // The overall limit names the step it cut short.
  s.steps = {fixtures::WaitScene(kProbeId), fixtures::WaitFrames(1000)};
  // Well below the 1000 frames the step asks for, so the overall limit has to strike first.
  s.frameLimit = 200;
  r = fixtures::RunScene(s);
  EXPECT_NE(r.failure.find("the frame limit 200 was reached in step 2 \"wait 1000 frames\""), std::string::npos)
      << r.failure;
}

TEST_F(SceneHarnessTest, AMissingObjectFailsTheRunUnlessItIsExpected) {
  g_probe.missingObject = true;
  SceneScenario s = ProbeScenario();
  s.steps = {fixtures::WaitScene(kProbeId), fixtures::WaitFrames(5)};
  fixtures::SceneRun r = fixtures::RunScene(s);
  EXPECT_NE(r.failure.find("unexpected miss: scene object missing: data 0x4FFFF object 0x1FFFF"), std::string::npos)
      << r.failure;
  // An expected miss is matched as a part of the reported text, so the object id is enough without
  // the data id before it.
  s.expectedMisses = {"object 0x1FFFF"};
  r = fixtures::RunScene(s);
  EXPECT_TRUE(r.ok()) << r.failure;

  // An archive written without a named entry: the object is missing.
  g_probe.missingObject = false;
  s.expectedMisses.clear();
  s.setup.resources.erase("K03.KRF");
  s.setup.resources["K03.KRF"] = ProbeScenario().setup.resources["K03.KRF"];
  // Left-out entries are listed under the archive's name without its extension. Without the
  // sheet's data the sprite can't be made, so this miss names the probe's own object, 0x10301.
  s.setup.leftOut["K03"] = {kSheet};
  r = fixtures::RunScene(s);
  EXPECT_NE(r.failure.find("object 0x10301"), std::string::npos) << r.failure;
  s.expectedMisses = {"data 0x40301"};
  r = fixtures::RunScene(s);
  EXPECT_TRUE(r.ok()) << r.failure;
  // An expected miss doesn't stop the scene: the run goes on with the watched sprite recorded as
  // absent.
  EXPECT_EQ(r.ticks.back().objects[0].present, 0);
}

TEST_F(SceneHarnessTest, TwoRunsThatDifferAreCaught) {
  SceneScenario s = ProbeScenario();
  static std::atomic<int> runs{0};
  // The counter is static so that the step's lambda can reach it without a capture, and it
  // outlives the test; the reset makes a repeated test start from 0. The step then stores 1 in the
  // first run and 2 in the second, and the tick records differ.
  runs = 0;
  s.steps = {fixtures::WaitScene(kProbeId),
             fixtures::Do("differ", [](fixtures::StepContext& c) { c.frame->stateMachine->SetVariable(kClicks, ++runs); }),
             fixtures::WaitFrames(2)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  EXPECT_NE(r.failure.find("the two runs differ: tick"), std::string::npos) << r.failure;
}

TEST_F(SceneHarnessTest, WithoutASceneToEnterTheRealIntroRunsFirst) {
  SceneScenario s;
  s.standIns = {fixtures::StandIn(SCENE_MAIN_MENU)};
  // The larger budget leaves time for the intro to play through to the main menu.
  s.steps = {fixtures::WaitScene(SCENE_MAIN_MENU, 3000)};
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  ASSERT_EQ(r.EntriesOf(SCENE_MAIN_MENU).size(), 1u);
  EXPECT_EQ(r.EntriesOf(SCENE_MAIN_MENU)[0].progress, GAME_PROGRESS_RUNNING);
  EXPECT_EQ(r.ticks.front().scene, SCENE_INTRO);
}

// The sound layer plays from the sound's data: data released while their
// loop plays must take the sound out of the layer first (the sanitizer run
// reads freed memory otherwise).
TEST_F(SceneHarnessTest, ALoopedSoundWhoseDataAreReleasedWhileItPlaysLeavesTheSoundLayer) {
  g_probe.releaseLoopWhilePlaying = true;
  SceneScenario s = ProbeScenario();
  // ProbeScenario uses no audio; this test needs a sound that really counts as playing, or
  // ReleaseLoop would never leave stage 1.
  s.setup.audio = "virtual";
  s.standIns = {fixtures::StandIn(SCENE_MAP)};
  // The 30 frames after the release give the sound layer time to go wrong if it still held the
  // data. The scene change further down then checks that leaving works too.
  s.steps = {fixtures::WaitScene(kProbeId), fixtures::WaitVar(kLooping, 2, 120), fixtures::WaitFrames(30),
             fixtures::Do("gone",
                          [](fixtures::StepContext& c) {
                            if (c.frame->Sound()->effectTable.count(kLoopData)) c.Fail("the released sound is registered");
                            c.engine->scripts->RequestScene(SCENE_MAP);
                          }),
             fixtures::WaitScene(SCENE_MAP), fixtures::WaitFrames(30)};
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
}

}  // namespace
