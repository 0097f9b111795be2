// Dialogue in the running game: the real frame, game engine, game client and
// dialogue controls on the placeholder data, with a dialogue archive and
// voices of the test's own and a scene that speaks its lines and answers the
// controls' records on its dialogue worker. The scene's frame hook (main
// thread) writes down what the main control shows in every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CDialogControl.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CWndGame.h"
#include "adventure/GameEventCode.h"
#include "adventure/SceneFactories.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFont.h"
#include "engine/CMDClient.h"
#include "engine/CQelSound.h"
#include "engine/ClientFactories.h"
#include "engine/WinMain.h"
#include "platform/Input.h"
#include "platform/sound/Beep.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/StoryGame.h"
#include "tests/fixtures/K41Writer.h"
#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

constexpr DataId kBackground = 0x20301;
constexpr DataId kSpriteSheet = 0x40301;
constexpr ObjectId kSprite = 0x10301;
constexpr ObjectId kCharacter = 0x100401, kIdle = 0x20400, kTalk = 0x20401, kQuiet = 0x20402;
constexpr int kEscapeAfterFrames = 10;

// What the main control showed when a frame's scene hook ran (before that
// frame's own update of the control).
struct Shown {
  uint64_t frame;
  int32_t state;
  std::string text;
  int32_t voiceStarted;
  bool voiceFinished;
  uint64_t beeps;
  int32_t lastCode;
  int32_t talkVisible, quietVisible;
};
struct Seen {
  std::mutex mutex;
  std::vector<Shown> frames;
  std::vector<std::string> dialog;  // what worker B was handed, in order
};
Seen* g_seen = nullptr;
plat::HeadlessBackend* g_backend = nullptr;

// Object 101 (scene line 1) opens node 40, two lines; its options 41 and 42;
// 41 leads to the hero's event line 43, whose voice is missing. Object 102
// (line 2) is one long line to be skipped with Escape.
fixtures::K41Content TestDialogue() {
  fixtures::K41Content c;
  auto node = [&c](uint32_t id, std::vector<uint32_t> links, std::string text, std::string key,
                   std::vector<std::pair<uint8_t, uint32_t>> commands) {
    fixtures::DlgNode n;
    n.id = id;
    n.links = std::move(links);
    n.text = std::move(text);
    n.speechKey = std::move(key);
    n.commands = std::move(commands);
    c.nodes.push_back(std::move(n));
  };
  // Line 0 of node 40 is the scene character's (stored command 0: its
  // talking animation), line 1 the hero's.
  node(40, {41, 42}, "Hello there.|How are you?", "BROKEL_L01_0040", {{0, kTalk}, {2, 0}});
  node(41, {43}, "Tell me more.", "BROKEL_L01_0041", {{2, 0}});
  node(42, {}, "Bye.", "BROKEL_L01_0042", {{2, 0}});
  node(43, {}, "Look at this!", "BROKEL_L01_0043", {{7, 0}});
  node(44, {}, "A very long line that nobody wants to hear to its end.", "BROKEL_L01_0044", {{2, 0}});
  c.objects = {{101, {"first"}, 0}, {102, {"second"}, 0}};
  c.responses = {{2, 101, {40}, "", ""}, {2, 102, {44}, "", ""}};
  return c;
}

class DialogScene : public CScene {
 public:
  CGameEngine* Engine() const { return GetOwner()->GetEngine(); }
  CDialogControl* Main() const { return dynamic_cast<CDialogControl*>(Engine()->mainDialog); }
  int Start() override {
    CGameEngine* e = Engine();
    e->LoadSceneArchive("K03", 3);
    e->AddSceneObject(kSpriteSheet, kSprite);
    if (auto* s = dynamic_cast<CSprite*>(e->FindSceneObject(kSprite))) s->SetPosition(100, 100);
    e->AddHotObject(e->FindSceneObject(kSprite));
    // A character: idle, talking and quiet animations in one container.
    e->AddSceneObject(0, kCharacter);
    auto* character = dynamic_cast<CContainer*>(e->FindSceneObject(kCharacter));
    for (ObjectId a : {kIdle, kTalk, kQuiet}) {
      e->AddSceneObject(kSpriteSheet, a);
      if (auto* anim = dynamic_cast<CAnimation*>(e->FindSceneObject(a))) {
        anim->SetPosition(500, 300);
        anim->SetVisible(a == kIdle, 0);
        if (character) character->AddChild(anim);
      }
    }
    if (character) character->SetMainMemberId(kIdle);
    if (auto* talk = dynamic_cast<CAnimation*>(e->FindSceneObject(kTalk))) talk->SetLinkedId(kQuiet);
    e->frame->SetGameProgress(GAME_PROGRESS_RUNNING);
    said_ = 0;
    return CScene::Start();
  }
  int OnEvent(const SceneMessage& m) override {
    lastCode_ = m.code;
    CDialogControl* d = Main();
    // The first conversation once the pointer has left the sprite it was
    // over, the second when the first is over.
    if (said_ == 0 && m.code == EVENT_OVER_OBJECT) {
      hovered_ = 1;
    } else if (said_ == 0 && hovered_) {
      said_ = 1;
      Engine()->PlayDialogLine(1);
    } else if (said_ == 1 && d && !d->IsBusy()) {
      said_ = 2;
      Engine()->PlayDialogLine(2);
    }
    return 1;
  }
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override {
    Write("event " + std::to_string(node) + " " + std::to_string(choice) + " " + std::to_string(value));
    return 1;
  }
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override {
    Write("line " + std::to_string(node) + " " + std::to_string(choice) + " " + std::to_string(value));
    return 1;
  }
  int OnFrame(const SceneMessage&) override {
    CDialogControl* d = Main();
    CQelSound* sound = Engine()->frame->Sound();
    if (!d) return 1;
    auto visible = [this](ObjectId id) {
      auto* sprite = dynamic_cast<CSprite*>(Engine()->FindSceneObject(id));
      return sprite ? sprite->visible : -1;
    };
    Shown s{g_backend->Frames(),      d->state,          d->speechFont->GetText(), d->voiceStarted,
            sound->IsVoiceFinished(), plat::BeepCount(), lastCode_,                visible(kTalk),
            visible(kQuiet)};
    // Escape while the long line plays.
    if (said_ == 2 && s.text.rfind("A very long", 0) == 0 && ++longFrames_ == kEscapeAfterFrames)
      plat::InjectKey(plat::kKeyEscape, 0);
    std::lock_guard<std::mutex> g(g_seen->mutex);
    g_seen->frames.push_back(std::move(s));
    return 1;
  }

 private:
  static void Write(const std::string& line) {
    std::lock_guard<std::mutex> g(g_seen->mutex);
    g_seen->dialog.push_back(line);
  }
  int said_ = 0;
  int hovered_ = 0;
  int longFrames_ = 0;
  int32_t lastCode_ = 0;
};

class GameDialogRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    g_seen = &seen;
    g_backend = &run.backend;
    RegisterAllBuilders();
    ClearSceneFactories();
    RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new DialogScene); });
    ClearClientFactories();
    // Options and film clients that are never shown in these runs.
    RegisterClientFactory(0, [] { return new CMDClient; });
    CWndGame::Register();
    RegisterClientFactory(2, [] { return new CMDClient; });
    ASSERT_TRUE(fixtures::WriteFile(
        game.Resources() + "/K03.KRF",
        fixtures::KrfArchive({{kBackground, {fixtures::Bmp24Solid(800, 600, {10, 20, 30})}},
                              {kSpriteSheet,
                               {fixtures::Bmp8Pattern(64, 64), fixtures::HotStrip(1, 64, 64),
                                fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {250, 250, 0}))}}})));
    ASSERT_TRUE(fixtures::WriteFile(game.Resources() + "/K41.KRF", fixtures::K41Archive(TestDialogue())));
  }
  void TearDown() override {
    ClearClientFactories();
    ClearSceneFactories();
    g_seen = nullptr;
    g_backend = nullptr;
  }
  // Voices for lines 40/0 (900 ms, silent from 300 to 600 ms), 40/1, 41/0
  // and 44/0 (line 43's is missing).
  bool WriteVoices() {
    std::optional<std::vector<fixtures::Bytes>> tones = fixtures::ToneMp3Lengths(440, {400, 500, 3000}, 22050);
    std::optional<fixtures::Bytes> gap = fixtures::ToneMp3WithGap(440, 900, 300, 600, 22050);
    if (!tones || !gap) return false;
    const auto speech = [](uint16_t line) { return SpeechKey::Make(1, 1, line); };
    return fixtures::WriteFile(game.Resources() + "/K46.KRF",
                               fixtures::KrfArchive({{speech(40), {*gap, (*tones)[0]}},
                                                     {speech(41), {(*tones)[1]}},
                                                     {speech(44), {(*tones)[2]}}}));
  }
  // The pointer over the sprite, then over floor (the first conversation
  // starts), then parked on the first option, clicking now and then.
  void Script(uint64_t frames) {
    std::string text = "5 move 0 1\n20 move -260 -160\n30 move 200 200\n40 move -320 75\n";
    for (uint64_t f = 60; f + 1 < frames; f += 15)
      text += std::to_string(f) + " down left\n" + std::to_string(f + 1) + " up left\n";
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(text, &events, &error)) << error;
    run.backend.SetScript(events);
    run.backend.SetFrameLimit(frames);
  }
  int RunGame() { return fixtures::RunStoryGame(); }
  // Frames (as seen by the scene hook) in which the main control showed a
  // text starting with `prefix` while its voice was out or the line timed.
  std::vector<const Shown*> Showing(const std::string& prefix) const {
    std::vector<const Shown*> out;
    for (const Shown& s : seen.frames)
      if (s.text.rfind(prefix, 0) == 0 && s.state != DIALOG_STATE_CHOOSING && s.state != DIALOG_STATE_IDLE)
        out.push_back(&s);
    return out;
  }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  Seen seen;
};

TEST_F(GameDialogRun, ConversationWithTheRealControlsOnTheVirtualOutput) {
  if (!WriteVoices()) GTEST_SKIP() << "no MP3 encoder";
  Script(900);
  const uint64_t beeps = plat::BeepCount();
  ASSERT_EQ(RunGame(), 0);
  ASSERT_FALSE(seen.frames.empty());

  // Hover label: the pointer over the hot sprite puts the main control into
  // its label state.
  bool hovered = false;
  for (const Shown& s : seen.frames)
    if (s.lastCode == EVENT_OVER_OBJECT && s.state == DIALOG_STATE_HOVER) hovered = true;
  EXPECT_TRUE(hovered);

  // The first line stays exactly as long as its voice plays, plus one frame
  // of grace: the first hook that finds the voice finished is followed by
  // one more frame of the line.
  std::vector<const Shown*> hello = Showing("Hello there.");
  ASSERT_FALSE(hello.empty());
  const Shown* done = nullptr;
  for (const Shown* s : hello)
    if (s->voiceFinished && s->voiceStarted) {
      done = s;
      break;
    }
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(hello.back()->frame, done->frame + 1) << "the grace spans exactly one frame";
  const double voiceMs = static_cast<double>(done->frame - hello.front()->frame) * 1000.0 / 60.0;
  EXPECT_GE(voiceMs, 900.0 - 17);
  EXPECT_LE(voiceMs, 900.0 + 120);
  EXPECT_FALSE(Showing("How are you?").empty());

  // Lip-sync: the talking animation while the voice sounds, its quiet
  // partner in the silent stretch.
  int sounding = 0, silent = 0, wrong = 0;
  for (const Shown* s : hello) {
    const double t = static_cast<double>(s->frame - hello.front()->frame) * 1000.0 / 60.0;
    if ((t >= 120 && t <= 260) || (t >= 700 && t <= 820)) {
      ++sounding;
      wrong += s->talkVisible != 1 || s->quietVisible != 0;
    }
    if (t >= 380 && t <= 560) {
      ++silent;
      wrong += s->talkVisible != 0 || s->quietVisible != 1;
    }
  }
  EXPECT_GT(sounding, 10);
  EXPECT_GT(silent, 8);
  EXPECT_EQ(wrong, 0);

  // The options came, the click chose the first, and its line was spoken.
  bool chose = false;
  for (const Shown& s : seen.frames) chose |= s.state == DIALOG_STATE_CHOOSING;
  EXPECT_TRUE(chose);
  EXPECT_FALSE(Showing("Tell me more.").empty());
  EXPECT_TRUE(Showing("Bye.").empty());

  // The event line: announced to worker B, spoken, reported; its voice is
  // missing, so it beeped once and ended at once.
  EXPECT_EQ(seen.dialog, (std::vector<std::string>{"event 43 0 0", "line 43 0 0"}));
  std::vector<const Shown*> look = Showing("Look at this!");
  ASSERT_FALSE(look.empty());
  int spoken = 0;
  for (const Shown* s : look) spoken += s->state == DIALOG_STATE_EVENT_LINE;
  EXPECT_GE(spoken, 1);
  EXPECT_LE(spoken, 3);
  EXPECT_EQ(look.back()->beeps - beeps, 1u);

  // Escape cut the long line after a few frames, far before its 3 s voice.
  std::vector<const Shown*> skipped = Showing("A very long");
  ASSERT_FALSE(skipped.empty());
  EXPECT_LE(skipped.size(), static_cast<size_t>(kEscapeAfterFrames + 4));
  EXPECT_EQ(seen.frames.back().state, DIALOG_STATE_IDLE);
}

TEST_F(GameDialogRun, WithoutASoundDeviceALineLastsTheTextSpeedTime) {
  ::setenv("BROKEL_AUDIO", "none", 1);
  ASSERT_TRUE(game.WriteSettings(fixtures::SettingsText({{"TextSpeed", "2"}})));
  Script(700);
  const uint64_t beeps = plat::BeepCount();
  ASSERT_EQ(RunGame(), 0);
  std::vector<const Shown*> hello = Showing("Hello there.");
  ASSERT_FALSE(hello.empty());
  // (2 + 1) x 1000 ms: 180 frames, the first one that reaches it included.
  const uint64_t frames = hello.back()->frame - hello.front()->frame + 1;
  EXPECT_GE(frames, 180u);
  EXPECT_LE(frames, 182u);
  EXPECT_EQ(seen.frames.back().beeps, beeps) << "no device: no beep either";
}

}  // namespace
