// A real dialogue control with the scene runtime: its records reach the
// scene's dialogue worker and the worker's answers come back to it.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFakes.h"
#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/IDialogControls.h"
#include "tests/dialog/DialogControlSupport.h"
#include "tests/dialog/DialogTestSupport.h"

namespace {

using namespace scenefakes;

constexpr SceneId kHome = SCENE_BROKELS_PLACE;

// The engine's side of the two controls, as the scene base reaches it.
struct Controls final : IDialogControls {
  CDialogControl* control[2] = {};
  void SetDisc(int disc) override {
    for (CDialogControl* c : control)
      if (c) c->SetDisc(disc);
  }
  int IsWaitingForScene(int i) override { return control[i ? 1 : 0]->IsWaitingForScene(); }
  void Answer(int i, int request) override { control[i ? 1 : 0]->Request(request, 0, 0); }
};

struct SceneHost final : FakeDialogHost {
  CScriptManager* manager = nullptr;
  int32_t PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) override {
    FakeDialogHost::PostDialogEvent(line, kind, control);
    return manager->QueueDialogEvent(line, kind, control);
  }
};

struct ControlSceneTest : ::testing::Test {
  Rig rig;
  CStateMachine state;
  CDialogEngine engine{&state};
  SceneHost host;
  CDialogControl main;
  CDialogControl comment;
  Controls controls;

  void SetUp() override {
    fixtures::K41Content c = fixtures::SampleK41();
    fixtures::DlgNode event = Node(22, {}, "Look at this!|And this.");
    event.speechKey = "BROKEL_L01_0022";
    event.commands = {{7, 0}, {2, 0}};  // line 0 is an event line of the hero
    c.nodes.push_back(event);
    ParseContent(engine, c);
    host.manager = &rig.manager;
    comment.SetSecondary(1);
    for (CDialogControl* d : {&main, &comment}) {
      d->SetDialogEngine(&engine);
      d->SetHost(&host);
      d->SetLineTime(1000);
    }
    controls.control[0] = &main;
    controls.control[1] = &comment;
    SceneServices s = rig.world.Services();
    s.dialog = &controls;
    rig.manager.SetServices(s);
    rig.manager.CreateScenes();
    rig.manager.SwitchScene(kHome, 1, 0);
  }
  // The game client's order: the engine event with the scene's tick, then
  // the controls' update in the render pass.
  void Frame() {
    rig.manager.Tick(Msg(0));
    comment.Update(nullptr, nullptr);
    main.Update(nullptr, nullptr);
    rig.clock.AdvanceBy(kFrameNs);
  }
  Log DialogLog(size_t from) const {
    Log out;
    for (const std::string& line : rig.Since(from))
      if (line.rfind("dialog", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST_F(ControlSceneTest, EventLineRecordsReachWorkerBAndItsAnswersComeBack) {
  size_t mark = rig.log.size();
  main.Request(13, 22, 0);
  std::vector<int32_t> states;
  for (int i = 0; i < 600 && (i == 0 || main.state != DIALOG_STATE_IDLE); ++i) {
    Frame();
    if (states.empty() || states.back() != main.state) states.push_back(main.state);
  }
  EXPECT_EQ(main.state, DIALOG_STATE_IDLE);
  EXPECT_EQ(DialogLog(mark), (Log{"dialog-event 22", "dialog-line 22"}));
  // Announced, answered with 15 and spoken, reported, answered with 16.
  auto at = [&](int32_t s) { return std::find(states.begin(), states.end(), s) - states.begin(); };
  EXPECT_LT(at(DIALOG_STATE_WAITING), at(DIALOG_STATE_EVENT_LINE));
  EXPECT_LT(at(DIALOG_STATE_EVENT_LINE), static_cast<long>(states.size()));
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].kind, 1);
  EXPECT_EQ(host.posted[1].kind, 0);
  EXPECT_EQ(host.input, 1);
}

TEST_F(ControlSceneTest, RecordsOfTheSecondaryControlComeBackToIt) {
  size_t mark = rig.log.size();
  comment.Request(11, 22, 0);
  for (int i = 0; i < 600 && (i == 0 || comment.state != DIALOG_STATE_IDLE); ++i) Frame();
  EXPECT_EQ(comment.state, DIALOG_STATE_IDLE);
  EXPECT_EQ(DialogLog(mark), (Log{"dialog-event 22", "dialog-line 22"}));
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].control, 1);
  EXPECT_EQ(main.state, DIALOG_STATE_IDLE);
}

// A paused scene takes no records: the control must not wait with input off
// for an answer that will never come.
TEST_F(ControlSceneTest, RecordsOfAPausedSceneDoNotLeaveTheControlWaiting) {
  rig.manager.PauseScene(1, 0);
  main.Request(13, 22, 0);
  for (int i = 0; i < 600 && (i == 0 || main.state != DIALOG_STATE_IDLE); ++i) Frame();
  EXPECT_EQ(main.state, DIALOG_STATE_IDLE);
  EXPECT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.input, 1);
  EXPECT_EQ(rig.Scene(kHome).QueuedRecords(), 0u);
}

TEST_F(ControlSceneTest, QueueReportsWhetherTheSceneTookTheRecord) {
  EXPECT_EQ(rig.manager.QueueDialogEvent(DialogLineState{0, 5, 0}, 0, 0), 1);
  rig.manager.PauseScene(1, 0);
  EXPECT_EQ(rig.manager.QueueDialogEvent(DialogLineState{0, 6, 0}, 0, 0), 0);
  rig.manager.PauseScene(0, 0);
  // A dialogue worker that ended its loop takes nothing more.
  rig.Scene(kHome).onDialogLine = [](ScriptScene&, uint8_t, int32_t, int32_t) { return 0; };
  Frame();
  EXPECT_EQ(rig.manager.QueueDialogEvent(DialogLineState{0, 7, 0}, 0, 0), 0);
  EXPECT_EQ(rig.manager.PostDialogEvent(DialogLineState{0, 7, 0}, 0, 0), 1);
  CScriptManager empty{nullptr};
  EXPECT_EQ(empty.QueueDialogEvent(DialogLineState{}, 0, 0), 0);
}

}  // namespace
