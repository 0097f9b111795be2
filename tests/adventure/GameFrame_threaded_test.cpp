// One game frame after the other: the real frame, game engine and game client
// on the placeholder data, with a scene, an options client and a cutscene
// client of the test's own, driven by a headless input script. The scene's
// workers run, so this also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CGame.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CMapControl.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndGame.h"
#include "adventure/GameEventCode.h"
#include "adventure/ICutsceneClient.h"
#include "adventure/ISavegameSlots.h"
#include "adventure/SceneFactories.h"
#include "engine/CClipper.h"
#include "engine/CMDClient.h"
#include "engine/ClientFactories.h"
#include "engine/WinMain.h"
#include "platform/Backend.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/StoryGame.h"
#include "tests/fixtures/Pictures.h"

namespace {

constexpr DataId kBackground = 0x20301;
constexpr DataId kSpriteSheet = 0x40301;
constexpr ObjectId kSprite = 0x10301;
constexpr ItemId kItem1 = 0xA2201, kItem2 = 0xA2601, kCheatItem = 0xA2B01;
constexpr fixtures::Rgb kBackgroundColour{10, 20, 30};

// What the scenes saw, written by their workers in their turns and by the
// main thread; read after the run.
struct Record {
  uint64_t frame;
  SceneId scene;
  SceneMessage message;
  size_t stripItems;
  int32_t stripFirst;
  int32_t scrollX, clipperX;
  std::vector<ItemId> held;
};
struct Seen {
  std::mutex mutex;
  std::vector<Record> records;
  std::vector<std::string> events;  // "start ID @F", "autosave @F", "film @F"
  std::map<uint64_t, std::vector<uint16_t>> frames;
};
Seen* g_seen = nullptr;
// The restore test: eight items held, and a savegame restored while the
// options client starts.
bool g_restore = false;
constexpr ItemId kMoreItems[] = {0xA2401, 0xA2501, 0xA2701, 0xA2801, 0xA2A01, 0xA2C01};
plat::HeadlessBackend* g_backend = nullptr;

uint64_t Frame() { return g_backend->Frames(); }
// An event with its frame and the number of scene messages so far (the
// frame counter also moves while a scene switch waits with the busy cursor).
void Note(const std::string& e) {
  std::lock_guard<std::mutex> g(g_seen->mutex);
  g_seen->events.push_back(e + " @" + std::to_string(Frame()) + " #" + std::to_string(g_seen->records.size()));
}

// A location: a 1600 x 600 background, one hot sprite, two items held, the
// map button shown and the hero far enough right for the camera to move.
class TestScene : public CScene {
 public:
  CGameEngine* Engine() const { return GetOwner()->GetEngine(); }
  int Start() override {
    Note("start " + std::to_string(id));
    CGameEngine* e = Engine();
    e->LoadSceneArchive("K03", 3);
    e->AddSceneObject(kSpriteSheet, kSprite);
    if (auto* s = dynamic_cast<CSprite*>(e->FindSceneObject(kSprite))) s->SetPosition(870, 170);
    e->AddHotObject(e->FindSceneObject(kSprite));
    CStateMachine* state = e->frame->stateMachine;
    state->DeclareItem(kItem1, 0x42201);
    state->DeclareItem(kItem2, 0x42601);
    state->DeclareItem(kCheatItem, 0x42B01);
    e->GiveItem(kItem1);
    e->GiveItem(kItem2);
    if (g_restore) {
      const DataId pictures[] = {0x42405, 0x42501, 0x42701, 0x42801, 0x42A01, 0x42C01};
      for (int i = 0; i < 6; ++i) {
        state->DeclareItem(kMoreItems[i], pictures[i]);
        e->GiveItem(kMoreItems[i]);
      }
    }
    e->ShowInventory(1);
    e->hero->SetPosition(1000, 590);
    e->frame->SetGameProgress(GAME_PROGRESS_RUNNING);
    return CScene::Start();
  }
  int OnEvent(const SceneMessage& m) override {
    CGameEngine* e = Engine();
    // The heads-up buttons come after the engine's start, and with it the
    // first scene's.
    if (e->mapButton) e->mapButton->SetVisible(1, 0);
    {
      std::lock_guard<std::mutex> g(g_seen->mutex);
      g_seen->records.push_back(Record{Frame(), id, m, e->inventory ? e->inventory->GetItems().size() : 0,
                                       e->inventory ? e->inventory->GetFirst() : -1, e->scrollX, e->frame->clipper->scrollX, e->frame->stateMachine->GetHeldList()});
    }
    if (m.code == EVENT_ITEM_DROPPED && m.objectId == static_cast<int32_t>(kItem1)) e->TakeItem(kItem1, 0);
    if (m.code == EVENT_RIGHT_CLICK_WALKABLE) {
      // The film is asked for from a detached handler a while later.
      Detach();
      Sleep(200);
      Rejoin();
      GetOwner()->RequestCutscene(0);
    }
    if (m.code == EVENT_SELECTOR_CHOSE_1 && m.objectId == static_cast<int32_t>(kSprite))
      GetOwner()->RequestScene(SCENE_MAP);
    return 1;
  }
};

class TestOptionsClient : public CMDClient, public ISavegameSlots {
 public:
  // The game client starts this client after the engine (and the first
  // scene): a savegame read then is restored when the game client is shown.
  int32_t OnInit() override {
    if (g_restore && !IsInitialized()) {
      CStateMachine* state = static_cast<CHarfellFrame*>(frame)->stateMachine;
      CGame game;
      game.SetCurrentScene(SCENE_MAP);
      game.SetInterfaceWord(6);
      game.HeldList() = state->GetHeldList();
      state->SaveRestore(&game, 0);
    }
    return CMDClient::OnInit();
  }
  int SaveToSlot() override {
    Note("autosave");
    return 1;
  }
};

// Shows the film for three idle passes, then gives the game back.
class TestCutsceneClient : public CMDClient, public ICutsceneClient {
 public:
  void SetSubtitles(int32_t) override {}
  int32_t GetFadeFlag() const override { return 0; }
  void SetDialogEngine(CDialogEngine*) override {}
  int32_t OnActivate(bool on) override {
    if (on) {
      Note("film");
      passes_ = 0;
    }
    return 1;
  }
  int32_t OnIdle() override {
    if (++passes_ == 3) frame->ActivateClient(1);
    return 1;
  }

 private:
  int passes_ = 0;
};

// The input script: the pointer is put at (400, 300) whenever the game client
// is shown; the camera has settled at 598 by frame 330, which puts the sprite
// (world 870..934 x 170..234) at screen 272..336 x 170..234.
// The first motion after the pointer was placed only flushes the mouse.
const char* kScript = R"(
5 move 0 1
330 move -100 -100
335 move 0 40
340 down left
341 up left
342 down left
343 up left
350 move -160 310
352 down left
353 up left
356 move 160 -350
358 down left
359 up left
365 key p
365 key l
365 key u
365 key v
365 key o
365 key k
365 key enter
366 key t
366 key a
366 key s
366 key s
366 key o
366 key r
366 key b
366 key i
366 key n
366 key enter
370 move -260 340
375 move 360 -240
378 down right
379 up right
380 move -360 240
381 down left
382 up left
384 deactivate
395 activate
410 move 0 1
420 move -100 -100
425 down left
427 move 0 -50
430 up left
)";

class GameFrameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    g_seen = &seen;
    g_backend = &run.backend;
    RegisterAllBuilders();
    ClearSceneFactories();
    for (SceneId id : {SCENE_INTRO, SCENE_MAP})
      RegisterSceneFactory(id, [] { return static_cast<CScene*>(new TestScene); });
    ClearClientFactories();
    RegisterClientFactory(0, [] { return static_cast<CMDClient*>(new TestOptionsClient); });
    CWndGame::Register();
    RegisterClientFactory(2, [] { return static_cast<CMDClient*>(new TestCutsceneClient); });
    ASSERT_TRUE(fixtures::WriteFile(
        game.Resources() + "/K03.KRF",
        fixtures::KrfArchive({{kBackground, {fixtures::Bmp24Solid(1600, 600, kBackgroundColour)}},
                              {kSpriteSheet,
                               {fixtures::Bmp8Pattern(64, 64), fixtures::HotStrip(1, 64, 64),
                                fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {250, 250, 0}))}}})));
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(kScript, &events, &error)) << error;
    run.backend.SetScript(events);
    run.backend.SetFrameLimit(450);
    plat::SetFrameSink([](const uint16_t* px, int w, int h, int pitch, bool, uint64_t) {
      const uint64_t f = Frame();
      if (f != 329 && f != 372) return;
      std::vector<uint16_t> copy(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        std::copy_n(reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(px) + y * pitch), w,
                    copy.begin() + static_cast<long>(y) * w);
      std::lock_guard<std::mutex> g(g_seen->mutex);
      g_seen->frames[f] = std::move(copy);
    });
  }
  void TearDown() override {
    plat::SetFrameSink(nullptr);
    ClearClientFactories();
    ClearSceneFactories();
    g_seen = nullptr;
    g_backend = nullptr;
    g_restore = false;
  }
  int RunGame() { return fixtures::RunStoryGame(); }
  // The first record from frame `from` on whose code is `code`.
  const Record* First(int32_t code, uint64_t from, uint64_t to = ~0ull) const {
    for (const Record& r : seen.records)
      if (r.frame >= from && r.frame <= to && r.message.code == code) return &r;
    return nullptr;
  }
  bool Has(const std::string& prefix, uint64_t* at = nullptr, size_t* messages = nullptr) const {
    for (const std::string& e : seen.events)
      if (e.rfind(prefix + " @", 0) == 0) {
        if (at) *at = std::stoull(e.substr(prefix.size() + 2));
        if (messages) *messages = std::stoull(e.substr(e.find('#') + 1));
        return true;
      }
    return false;
  }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  Seen seen;
};

TEST_F(GameFrameRun, ScriptedInputReachesTheSceneFrameByFrame) {
  ASSERT_EQ(RunGame(), 0);
  ASSERT_FALSE(seen.records.empty());
  const int32_t sprite = static_cast<int32_t>(kSprite);

  // The camera follows the hero (x 1000) two pixels a frame and stops 402
  // pixels left of it; the clipper is one frame behind the engine.
  const Record* settled = First(EVENT_OVER_OBJECT, 331);
  ASSERT_NE(settled, nullptr);
  EXPECT_EQ(settled->scrollX, 598);
  EXPECT_EQ(settled->clipperX, 598);
  EXPECT_EQ(settled->message.objectId, sprite);
  EXPECT_EQ(settled->message.screenX, 300);
  EXPECT_EQ(settled->message.worldX, 898);
  for (const Record& r : seen.records) {
    if (r.frame > 10 && r.frame < 300) {
      ASSERT_LE(r.scrollX, static_cast<int32_t>(r.frame) * 2) << r.frame;
    }
  }

  // Over floor, then a double click there.
  const Record* floor = First(EVENT_OVER_WALKABLE, 336);
  ASSERT_NE(floor, nullptr);
  EXPECT_LE(floor->frame, 337u);
  const Record* dbl = First(EVENT_LEFT_DOUBLE_WALKABLE, 340, 349);
  ASSERT_NE(dbl, nullptr);
  EXPECT_EQ(dbl->message.worldY, 240);

  // Over the first item, picked up, carried over the sprite and dropped on
  // it: the scene takes the item and the strip shrinks.
  const Record* overItem = First(EVENT_OVER_ITEM, 350, 351);
  ASSERT_NE(overItem, nullptr);
  EXPECT_EQ(overItem->message.objectId, static_cast<int32_t>(kItem1));
  EXPECT_EQ(overItem->stripItems, 2u);
  const Record* drag = First(EVENT_DRAGGING_ITEM, 357, 357);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->message.objectId, static_cast<int32_t>(kItem1));
  EXPECT_EQ(drag->message.objectId2, sprite);
  const Record* drop = First(EVENT_ITEM_DROPPED, 358, 364);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->message.objectId, static_cast<int32_t>(kItem1));
  EXPECT_EQ(drop->message.objectId2, sprite);
  const Record* after = First(EVENT_OVER_OBJECT, drop->frame + 1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->stripItems, 1u);
  EXPECT_EQ(after->held, std::vector<ItemId>{kItem2});

  // The code word, then a command word: the item is given once.
  const Record* map = First(EVENT_OVER_MAP_BUTTON, 370, 374);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->held, (std::vector<ItemId>{kItem2, kCheatItem}));
  EXPECT_EQ(map->stripItems, 2u);

  // The right click's handler asks for the film after the deactivation: the
  // film is shown once the game is active again, then the game goes on.
  uint64_t film = 0;
  ASSERT_TRUE(Has("film", &film));
  EXPECT_GE(film, 395u);
  EXPECT_LT(film, 420u);

  // Hold over the sprite: the selector opens in the hold's first frame; part
  // 1 under the pointer, then chosen with the release.
  const Record* open = First(EVENT_SELECTOR_OPEN, 425, 426);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->message.objectId, sprite);
  EXPECT_EQ(open->message.screenX, 300);
  const Record* part = First(EVENT_SELECTOR_OVER_1, 427, 429);
  ASSERT_NE(part, nullptr);
  const Record* chosen = First(EVENT_SELECTOR_CHOSE_1, 430, 431);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->message.objectId, sprite);
  EXPECT_EQ(chosen->message.screenY, 200);  // the press position

  // The handler's scene change happens in the same tick (no scene message
  // in between), and story mode saves once the new scene is in. The map
  // button clicked at frame 382, while the right click's handler waited
  // detached, changed nothing: the first switch is the handler's.
  const size_t chosenIndex = static_cast<size_t>(chosen - seen.records.data());
  size_t atStart = 0, atSave = 0;
  ASSERT_TRUE(Has("start " + std::to_string(SCENE_MAP), nullptr, &atStart));
  EXPECT_EQ(atStart, chosenIndex + 1);
  ASSERT_TRUE(Has("autosave", nullptr, &atSave));
  EXPECT_EQ(atSave, chosenIndex + 1);
  EXPECT_EQ(seen.events.back().rfind("autosave", 0), 0u);
  ASSERT_GT(seen.records.size(), chosenIndex + 1);
  EXPECT_EQ(seen.records[chosenIndex + 1].scene, SCENE_MAP);
  EXPECT_EQ(seen.records.back().scene, SCENE_MAP);
  for (size_t i = 0; i <= chosenIndex; ++i) EXPECT_EQ(seen.records[i].scene, SCENE_INTRO) << seen.records[i].frame;
}

TEST_F(GameFrameRun, CapturedFramesShowTheHeadsUpControlsTheStripAndTheCursor) {
  ASSERT_EQ(RunGame(), 0);
  ASSERT_EQ(seen.frames.count(329), 1u);
  ASSERT_EQ(seen.frames.count(372), 1u);
  const uint16_t background = fixtures::To565(kBackgroundColour);
  auto at = [&](uint64_t f, int x, int y) { return seen.frames[f][static_cast<size_t>(y) * 800 + x]; };
  for (uint64_t f : {329ull, 372ull}) {
    EXPECT_EQ(at(f, 600, 100), background) << f;     // nothing there
    EXPECT_NE(at(f, 50, 550), background) << f;      // the map button (21, 520)
    EXPECT_NE(at(f, 600, 560), background) << f;     // the strip (116, 523), right of the items
    EXPECT_NE(at(f, 140, 550), at(f, 600, 560)) << f; // an item on the strip
  }
  // The cursor where the script put it: (400, 300) before the first move,
  // (40, 540) on the map button after frame 370.
  EXPECT_NE(at(329, 401, 301), background);
  EXPECT_EQ(at(372, 401, 301), background);
  EXPECT_NE(at(372, 41, 541), at(329, 41, 541));
}

TEST_F(GameFrameRun, ARestoredGameGoesToItsSceneWithTheStripWhereItWas) {
  g_restore = true;
  run.backend.SetScript({});
  run.backend.SetFrameLimit(20);
  ASSERT_EQ(RunGame(), 0);
  ASSERT_FALSE(seen.records.empty());
  // The first tick still reaches the scene the engine started, then the
  // savegame's scene takes over in the same tick.
  EXPECT_EQ(seen.records.front().scene, SCENE_INTRO);
  size_t atStart = 0;
  ASSERT_TRUE(Has("start " + std::to_string(SCENE_MAP), nullptr, &atStart));
  EXPECT_EQ(atStart, 1u);
  const Record& last = seen.records.back();
  EXPECT_EQ(last.scene, SCENE_MAP);
  EXPECT_EQ(last.stripItems, 8u);
  EXPECT_EQ(last.stripFirst, 6);  // the saved interface word is the first item shown
}

}  // namespace
