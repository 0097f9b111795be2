// The scene manager's switch, tick and requests, against fakes of the frame,
// the engine, the sound layer, the input, the slots and the dialogue.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFakes.h"
#include "adventure/CGame.h"
#include "adventure/CScriptManager.h"
#include "platform/Log.h"

namespace {

using namespace scenefakes;

constexpr SceneId kHome = SCENE_BROKELS_PLACE;
constexpr SceneId kDuck = SCENE_DUCK_RACE;

// The steps of one switch from `from` (0: none current) to `to`.
Log SwitchSteps(SceneId from, SceneId to, bool preSave, bool postSave) {
  Log l;
  if (from) l = {"busy 1 1", "stop-sounds 13 0", "stop " + Hex(from), "busy 0 0"};
  l.push_back("busy 1 1");
  l.push_back("clear-typed");
  if (preSave) l.push_back("autosave");
  for (const char* step : {"start", "lists-stale", "enter"})
    l.push_back(std::string(step) + (std::string(step) == "lists-stale" ? "" : " " + Hex(to)));
  for (const char* step : {"disc 1", "busy 0 0", "flush-input", "read-pointer", "restore-transition"})
    l.push_back(step);
  if (postSave) l.push_back("autosave");
  return l;
}

TEST(SceneManager, CreatesFifteenScenesAndStartsInTheIntro) {
  Rig rig;
  rig.manager.CreateScenes();
  for (SceneId id : kAllScenes) {
    CScene* s = rig.manager.FindScene(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id, id);
    EXPECT_EQ(s->category, CATEGORY_SCENE);
    EXPECT_EQ(s->kind, KIND_SCENE);
    EXPECT_EQ(s->GetDisc(), 1);
    EXPECT_EQ(s->GetOwner(), &rig.manager);
  }
  EXPECT_EQ(rig.manager.FindScene(0x10000E), nullptr);
  EXPECT_EQ(rig.log, SwitchSteps(0, SCENE_INTRO, false, false));
  EXPECT_EQ(rig.world.state.GetCurrentScene(), SCENE_INTRO);
  EXPECT_EQ(rig.world.state.GetReturnScene(), 0u);
}

// Story and free play, the return scene and both autosave points.
TEST(SceneManager, SwitchRecordsTheReturnSceneAndAutosavesInStoryModeOnly) {
  struct Step {
    SceneId to;
    bool preSave, postSave;
    SceneId returnScene;
  };
  struct Case {
    int story;
    std::vector<Step> steps;
  } cases[] = {
      {1,
       {{SCENE_MAIN_MENU, false, false, 0},  // from the intro: nothing recorded
        {kHome, false, true, 0},             // the main menu is never recorded
        {SCENE_MAIN_MENU, true, false, kHome},
        {kHome, false, true, kHome},
        {kDuck, false, true, kHome},
        {SCENE_MAP, false, true, kDuck}}},
      {0,
       {{SCENE_MAIN_MENU, false, false, 0},
        {kHome, false, false, 0},
        {SCENE_MAIN_MENU, false, false, 0},
        {kDuck, false, false, 0}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.world.storyMode = c.story;
    rig.manager.CreateScenes();
    SceneId from = SCENE_INTRO;
    for (const Step& st : c.steps) {
      size_t mark = rig.log.size();
      rig.manager.RequestScene(st.to);
      rig.manager.Tick(Msg(0));
      Log got = rig.Since(mark);
      // The old scene's last turn comes first.
      ASSERT_GE(got.size(), 2u);
      EXPECT_EQ(Log(got.begin() + 2, got.end()), SwitchSteps(from, st.to, st.preSave, st.postSave))
          << "story " << c.story << " to " << Hex(st.to);
      EXPECT_EQ(rig.world.state.GetReturnScene(), st.returnScene);
      EXPECT_EQ(rig.world.state.GetCurrentScene(), st.to);
      from = st.to;
    }
  }
}

TEST(SceneManager, TheTickForcesARestartButADirectSwitchToTheSameSceneDoesNothing) {
  Rig rig;
  rig.manager.CreateScenes();
  rig.manager.SwitchScene(kHome, 0, 0);
  size_t mark = rig.log.size();
  rig.manager.SwitchScene(kHome, 0, 0);
  EXPECT_TRUE(rig.Since(mark).empty());
  rig.manager.RequestScene(kHome);
  rig.manager.Tick(Msg(0));
  Log got = rig.Since(mark);
  EXPECT_EQ(Log(got.begin() + 2, got.end()), SwitchSteps(kHome, kHome, false, true));
  EXPECT_EQ(rig.world.state.GetReturnScene(), 0u);  // the same scene is not its own return

  // A change requested before such a switch is still made by the next tick.
  rig.manager.RequestScene(kDuck);
  rig.manager.SwitchScene(kHome, 0, 0);
  EXPECT_EQ(rig.manager.HasPendingRequest(), 1);
  rig.manager.Tick(Msg(0));
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(kDuck));
  EXPECT_EQ(rig.manager.HasPendingRequest(), 0);
}

TEST(SceneManager, UnknownTargetsAndAPendingLoadSwitchNothingAndClearTheRequest) {
  Rig rig;
  rig.world.state.SetRestorePending();
  rig.manager.CreateScenes();  // a load is under way: the intro is not entered
  EXPECT_EQ(rig.manager.GetCurrentScene(), nullptr);
  EXPECT_TRUE(rig.log.empty());

  rig.manager.RequestScene(0x123456);  // no current scene: the main menu
  CGame game;
  rig.world.state.SaveRestore(&game, 0);  // the load completes
  rig.manager.SwitchScene(0, 0, 1);
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(SCENE_MAIN_MENU));
  EXPECT_EQ(rig.manager.HasPendingRequest(), 0);

  std::vector<std::string> logged;
  plat::SetLogSink([&](const std::string& line) { logged.push_back(line); });
  size_t mark = rig.log.size();
  rig.manager.RequestScene(0x10000E);  // a current scene stays
  rig.manager.Tick(Msg(0));
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(SCENE_MAIN_MENU));
  EXPECT_EQ(rig.manager.HasPendingRequest(), 0);
  for (const std::string& line : rig.Since(mark)) EXPECT_EQ(line.rfind("stop", 0), std::string::npos) << line;
  plat::SetLogSink(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"scene switch: no scene 0x10000E"}));
}

TEST(SceneManager, ACutsceneWaitsForATickWithoutASceneChange) {
  Rig rig;
  rig.manager.CreateScenes();
  rig.manager.SwitchScene(kHome, 0, 0);
  rig.manager.RequestCutscene(1);
  rig.manager.RequestScene(SCENE_MAP);
  rig.manager.RequestScene(kDuck);  // the last request wins
  EXPECT_EQ(rig.manager.IsCutsceneKill(), 1);
  size_t mark = rig.log.size();
  rig.manager.Tick(Msg(0));
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(kDuck));
  for (const std::string& line : rig.Since(mark)) EXPECT_NE(line, "cutscene");
  EXPECT_EQ(rig.manager.HasPendingRequest(), 1);
  mark = rig.log.size();
  rig.manager.Tick(Msg(0));
  EXPECT_EQ(rig.log.back(), "cutscene");
  EXPECT_EQ(rig.manager.HasPendingRequest(), 0);
}

// The observer comes last in every tick: after the switch, and after the
// cutscene request of a tick without one; it sees the tick's message.
TEST(SceneManager, TheTickObserverSeesEveryTickAfterItsSwitchOrCutscene) {
  Rig rig;
  rig.manager.CreateScenes();
  rig.manager.SwitchScene(kHome, 0, 0);
  struct Seen {
    SceneId current;
    int32_t code;
    std::string lastLog;
  };
  std::vector<Seen> seen;
  CScriptManager::SetTickObserver([&](CScriptManager& m, const SceneMessage& msg) {
    seen.push_back({m.GetCurrentScene() ? m.GetCurrentScene()->id : 0, msg.code, rig.log.back()});
  });
  rig.manager.RequestCutscene(0);
  rig.manager.RequestScene(kDuck);
  rig.manager.Tick(Msg(6));
  rig.manager.Tick(Msg(4));
  rig.manager.Tick(Msg(0));
  CScriptManager::SetTickObserver(nullptr);
  rig.manager.Tick(Msg(0));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].current, kDuck);
  EXPECT_EQ(seen[0].code, 6);
  EXPECT_EQ(seen[1].current, kDuck);
  EXPECT_EQ(seen[1].code, 4);
  EXPECT_EQ(seen[1].lastLog, "cutscene");
  EXPECT_EQ(seen[2].code, 0);
}

// The first entry after a load rebuilds the inventory in the saved order and
// puts hero and camera back; later entries do not.
TEST(SceneManager, EnterAfterALoadRebuildsInventoryHeroAndScroll) {
  Rig rig;
  CStateMachine& st = rig.world.state;
  st.DeclareItem(0xA2201, 0x42201);
  st.DeclareItem(0xA2501, 0x42501);
  rig.manager.CreateScenes();
  CGame game;
  game.HeldList() = {0xA2501, 0xA2201};
  game.SetHeroPosition(612, 333);
  game.SetHeroState(225);
  game.SetScrollPosition(140, 0);
  rig.manager.FindScene(kHome)->SetDisc(2);
  st.SetRestorePending();
  st.SaveRestore(&game, 0);
  size_t mark = rig.log.size();
  rig.manager.SwitchScene(kHome, 0, 0);
  Log want{"enter " + Hex(kHome),     "take all",     "give A2501", "give A2201",
           "hero 612,333 facing 225", "scroll 140,0", "disc 2"};
  Log got = rig.Since(mark);
  auto at = std::find(got.begin(), got.end(), want[0]);
  ASSERT_NE(at, got.end());
  EXPECT_EQ(Log(at, at + static_cast<long>(want.size())), want);
  EXPECT_EQ(st.GetHeldList(), (std::vector<ItemId>{0xA2501, 0xA2201}));

  mark = rig.log.size();
  rig.manager.SwitchScene(SCENE_MAP, 0, 0);
  for (const std::string& line : rig.Since(mark)) EXPECT_NE(line, "take all");
}

// Switching stops the workers, so a handler can only request it.
TEST(SceneManager, AHandlerCannotSwitchOrLeaveItself) {
  Rig rig;
  rig.manager.CreateScenes();
  rig.manager.SwitchScene(kHome, 0, 0);
  rig.Scene(kHome).onEvent = [](ScriptScene& sc, const SceneMessage&) {
    sc.log.push_back("switch " + std::to_string(sc.GetOwner()->SwitchScene(SCENE_MAP, 1, 0)) + " leave " +
                     std::to_string(sc.GetOwner()->LeaveScene()));
    return 1;
  };
  rig.Frame(Msg(1));
  EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), "switch 0 leave 0"), rig.log.end());
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(kHome));
  EXPECT_EQ(rig.Scene(kHome).IsStarted(), 1);
  rig.Frame(Msg(1));  // its workers still take turns
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "switch 0 leave 0"), 2);
}

TEST(SceneManager, PauseAndLeaveWithoutASceneDoNothing) {
  Rig rig;
  EXPECT_EQ(rig.manager.PauseScene(1, 0), 1);
  EXPECT_EQ(rig.manager.LeaveScene(), 1);
  EXPECT_EQ(rig.manager.Tick(Msg(0)), 1);
  EXPECT_EQ(rig.manager.PostDialogEvent(DialogLineState{}, 0, 0), 1);
  EXPECT_TRUE(rig.log.empty());
}

}  // namespace
