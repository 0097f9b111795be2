// The game engine object's scenes come from the scene factory table; their
// workers run, so these tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/SceneFactories.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

constexpr SceneId kRegistered = 0x1000;
constexpr SceneId kDeleted = 0xDEAD;

// What happened to the scenes, in order: registered, started (their id),
// deleted.
std::vector<SceneId>& Lives() {
  static std::vector<SceneId> lives;
  return lives;
}

class RecordingScene : public CScene {
 public:
  int OnRegister() override {
    Lives().push_back(kRegistered);
    return CScene::OnRegister();
  }
  int Start() override {
    Lives().push_back(id);
    return CScene::Start();
  }
  ~RecordingScene() override { Lives().push_back(kDeleted); }
};

class GameEngineScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    Lives().clear();
    ClearSceneFactories();
    RegisterAllBuilders();
    ASSERT_EQ(frame.LocateData(), 1);
    frame.stateMachine = new CStateMachine;
    engine.frame = &frame;
  }
  void TearDown() override { ClearSceneFactories(); }
  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CHarfellFrame frame;
  CGameEngine engine;
};

TEST_F(GameEngineScenes, OnlyRegisteredScenesExistAndTheGameStartsInTheIntro) {
  for (SceneId id : {SCENE_INTRO, SCENE_MAIN_MENU})
    RegisterSceneFactory(id, [] { return static_cast<CScene*>(new RecordingScene); });
  ASSERT_EQ(engine.Init(), 1);
  CScriptManager* scripts = engine.GetScripts();
  ASSERT_NE(scripts->GetCurrentScene(), nullptr);
  EXPECT_EQ(scripts->GetCurrentScene()->id, SCENE_INTRO);
  EXPECT_EQ(scripts->FindScene(SCENE_MAP), nullptr);
  EXPECT_EQ(frame.stateMachine->GetCurrentScene(), SCENE_INTRO);

  // A savegame may name any scene: one without a scene keeps the game where
  // it is, in the tick as in a direct switch.
  scripts->RequestScene(SCENE_DUCK_RACE);
  scripts->Tick(SceneMessage{});
  EXPECT_EQ(scripts->GetCurrentScene()->id, SCENE_INTRO);
  EXPECT_EQ(scripts->HasPendingRequest(), 0);
  scripts->SwitchScene(SCENE_MAIN_MENU, 0, 0);
  EXPECT_EQ(scripts->GetCurrentScene()->id, SCENE_MAIN_MENU);

  EXPECT_EQ(engine.Shutdown(), 1);
  const std::vector<SceneId> expected = {kRegistered, kRegistered, SCENE_INTRO, SCENE_MAIN_MENU, kDeleted, kDeleted};
  EXPECT_EQ(Lives(), expected);
}

TEST_F(GameEngineScenes, WithoutAnyRegisteredSceneTheEngineStillStartsAndStops) {
  ASSERT_EQ(engine.Init(), 1);
  EXPECT_EQ(engine.GetScripts()->GetCurrentScene(), nullptr);
  EXPECT_EQ(engine.GetScripts()->SwitchScene(SCENE_INTRO, 1, 0), 1);
  EXPECT_EQ(engine.GetScripts()->GetCurrentScene(), nullptr);
  EXPECT_EQ(engine.Shutdown(), 1);
}

}  // namespace
