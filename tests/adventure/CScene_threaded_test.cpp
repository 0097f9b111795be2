// The scene base's turn-taking with its two workers, under the virtual clock.
#include <gtest/gtest.h>

#include "SceneFakes.h"
#include "adventure/CScene.h"

namespace {

using namespace scenefakes;

constexpr SceneId kHome = SCENE_BROKELS_PLACE;

struct SceneTest : ::testing::Test {
  Rig rig;
  void SetUp() override { rig.manager.CreateScenes(); }
  ScriptScene& Enter(SceneId id) {
    rig.manager.SwitchScene(id, 1, 0);
    return rig.Scene(id);
  }
};

TEST(SceneQueue, OneSlotRuleKeepsAHeldDoubleClick) {
  struct Case {
    std::vector<int> pushed;
    int held;
  } cases[] = {
      {{5}, 5},           {{5, 9}, 9},  // a plain message is replaced by the newer one
      {{5, 7, 9, 10}, 7},               // a held double click stays, newer ones are dropped
      {{11, 15}, 11},     {{6, 15, 4}, 15},
  };
  for (const Case& c : cases) {
    CScene scene;
    for (int code : c.pushed) scene.PushMessage(Msg(code));
    EXPECT_EQ(scene.QueuedMessages(), 1u);
    SceneMessage out;
    ASSERT_EQ(scene.PopMessage(out), 1);
    EXPECT_EQ(out.code, c.held);
    EXPECT_EQ(scene.PopMessage(out), 0);
  }
}

TEST(SceneQueue, RecordQueueKeepsTheNewestFive) {
  CScene scene;
  for (uint32_t n = 1; n <= 7; ++n) scene.PushRecord(DialogEventRecord{0, 0, n, 0, 0});
  EXPECT_EQ(scene.QueuedRecords(), 5u);
  DialogEventRecord r;
  for (uint32_t n = 3; n <= 7; ++n) {
    ASSERT_EQ(scene.PopRecord(r), 1);
    EXPECT_EQ(r.node, n);
  }
  EXPECT_EQ(scene.PopRecord(r), 0);
}

// A handler that waits detached: the main thread keeps running frames, the
// double click posted meanwhile waits in the slot and newer input is dropped.
TEST_F(SceneTest, DetachedHandlerLetsFramesRunAndKeepsTheDoubleClick) {
  ScriptScene& s = rig.Scene(kHome);
  int64_t resumedAt = -1, started = -1;
  s.onEvent = [&](ScriptScene& sc, const SceneMessage& m) {
    sc.log.push_back("event " + std::to_string(m.code));
    if (m.code == 1) {
      started = plat::NowNs();
      sc.Detach();
      sc.Sleep(100);
      resumedAt = plat::NowNs();
      sc.Rejoin();
      sc.log.push_back("rejoined");
    }
    return 1;
  };
  Enter(kHome);
  size_t mark = rig.log.size();
  rig.Frame(Msg(1));
  EXPECT_EQ(s.IsDetachedA(), 1);
  rig.Frame(Msg(5));
  rig.Frame(Msg(7));
  rig.Frame(Msg(9));
  rig.Frame(Msg(10));
  while (resumedAt < 0) rig.Frame(Msg(12));
  EXPECT_GE(resumedAt - started, 100 * plat::kNsPerMs);
  EXPECT_LT(resumedAt - started, 100 * plat::kNsPerMs + kFrameNs);
  EXPECT_EQ(s.IsDetachedA(), 0);
  rig.Frame(Msg(13));
  rig.Frame(Msg(14));

  Log events;
  for (const std::string& line : rig.Since(mark))
    if (line.rfind("event", 0) == 0 || line == "rejoined") events.push_back(line);
  // 12 and 13 arrived while the double click was still held.
  EXPECT_EQ(events, (Log{"event 1", "rejoined", "event 7", "event 14"}));
  // Every frame ran its hook, including those while the handler waited.
  size_t frames = 0;
  for (const std::string& line : rig.Since(mark)) frames += line.rfind("frame", 0) == 0;
  EXPECT_GE(frames, 9u);
}

TEST_F(SceneTest, AttachedSleepStallsTheFrameAndMovesTheClock) {
  ScriptScene& s = rig.Scene(kHome);
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    if (m.code == 2) sc.Sleep(250);
    sc.Sleep(0);  // attached: returns at once
    return 1;
  };
  Enter(kHome);
  int64_t before = plat::NowNs();
  rig.manager.Tick(Msg(2));
  EXPECT_EQ(plat::NowNs() - before, 250 * plat::kNsPerMs);
  EXPECT_EQ(s.IsDetachedA(), 0);
}

// Rejoining without having waited costs a frame, as a rejoin waits for the
// main thread's next post; Detach twice and Rejoin without Detach are safe.
TEST_F(SceneTest, DetachAndRejoinAreStateChecked) {
  ScriptScene& s = rig.Scene(kHome);
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    if (m.code == 3) {
      sc.Rejoin();  // not detached: nothing
      sc.Detach();
      sc.Detach();
      sc.Rejoin();
      sc.log.push_back("after-rejoin");
      sc.Rejoin();
    }
    return 1;
  };
  Enter(kHome);
  s.Detach();  // the main thread is no worker: nothing
  s.Rejoin();
  size_t mark = rig.log.size();
  rig.Frame(Msg(3));
  EXPECT_EQ(s.IsDetachedA(), 1);
  EXPECT_EQ(rig.Since(mark), (Log{"frame 3"}));
  rig.Frame(Msg(4));
  EXPECT_EQ(s.IsDetachedA(), 0);
  // The rejoined handler ends; this frame's message stays queued for the next.
  EXPECT_EQ(rig.Since(mark), (Log{"frame 3", "after-rejoin", "cheats 3", "frame 4"}));
  rig.Frame(Msg(6));
  EXPECT_EQ(rig.log.back(), "frame 6");
  EXPECT_EQ(rig.log[rig.log.size() - 2], "cheats 6");
}

TEST_F(SceneTest, DialogRecordsAreHandledInOrderAndAnswered) {
  ScriptScene& s = rig.Scene(kHome);
  bool release = false;
  s.onDialogLine = [&](ScriptScene& sc, uint8_t, int32_t node, int32_t) {
    sc.log.push_back("line " + std::to_string(node));
    if (node == 1) {
      sc.Detach();
      while (!release) sc.Sleep(0);
      sc.Rejoin();
    }
    return 1;
  };
  s.onDialogEvent = [&](ScriptScene& sc, uint8_t choice, int32_t node, int32_t value) {
    sc.log.push_back("event-line " + std::to_string(node) + " " + std::to_string(choice) + " " + std::to_string(value));
    return 1;
  };
  Enter(kHome);
  rig.manager.PostDialogEvent(DialogLineState{0, 1, 0}, 0, 0);
  rig.Frame();
  EXPECT_EQ(s.IsDetachedB(), 1);
  EXPECT_EQ(s.IsRecordPending(), 1);
  // Six more while worker B is busy: the oldest is dropped.
  for (uint32_t n = 2; n <= 7; ++n) rig.manager.PostDialogEvent(DialogLineState{4, n, 70}, n == 5 ? 1 : 0, 1);
  EXPECT_EQ(s.QueuedRecords(), 5u);
  rig.Frames(3);
  release = true;  // read by worker B in its turn
  size_t mark = rig.log.size();
  rig.Frames(7);

  Log seen;
  for (const std::string& line : rig.Since(mark))
    if (line.rfind("line", 0) == 0 || line.rfind("event-line", 0) == 0 || line.rfind("answer", 0) == 0)
      seen.push_back(line);
  EXPECT_EQ(seen, (Log{"answer 0 16", "line 3", "answer 1 16", "line 4", "answer 1 16", "event-line 5 4 70",
                       "answer 1 15", "line 6", "answer 1 16", "line 7", "answer 1 16"}));
  EXPECT_EQ(s.IsRecordPending(), 0);

  // A control that is not waiting for the scene gets no answer.
  rig.world.waiting[0] = 0;
  mark = rig.log.size();
  rig.manager.PostDialogEvent(DialogLineState{0, 9, 0}, 0, 0);
  rig.Frame();
  EXPECT_EQ(rig.Since(mark), (Log{"event 0", "cheats 0", "frame 0", "line 9"}));
}

TEST_F(SceneTest, PauseTwiceDoesNothingAndAKillRestartsFreshWorkers) {
  ScriptScene& s = rig.Scene(kHome);
  int calls = 0;
  bool filmOver = false;
  s.onEvent = [&](ScriptScene& sc, const SceneMessage& m) {
    ++calls;
    sc.log.push_back("event " + std::to_string(m.code));
    if (m.code == 8) {
      struct Guard {
        Log& log;
        ~Guard() { log.push_back("unwound"); }
      } guard{sc.log};
      sc.Detach();
      while (!filmOver) sc.Sleep(0);
      sc.Rejoin();
      sc.log.push_back("film done");
    }
    return 1;
  };
  Enter(kHome);
  rig.Frame(Msg(8));
  ASSERT_EQ(s.IsDetachedA(), 1);

  // Suspended: no turns, input and records are dropped.
  rig.manager.PauseScene(1, 0);
  rig.manager.PauseScene(1, 1);  // same value: nothing, not a kill
  EXPECT_EQ(rig.log.back(), "pause-sounds 15 1");
  size_t mark = rig.log.size();
  filmOver = true;
  rig.manager.PostDialogEvent(DialogLineState{}, 0, 0);
  rig.Frames(5, Msg(9));
  EXPECT_TRUE(rig.Since(mark).empty());
  EXPECT_EQ(s.QueuedRecords(), 0u);

  rig.manager.PauseScene(0, 0);
  rig.Frame(Msg(10));
  EXPECT_EQ(rig.Since(mark), (Log{"pause-sounds 15 0", "film done", "unwound", "cheats 8", "frame 10"}));

  // Killed while detached: the handler is unwound at its wait; a resume
  // starts new workers that take the next message.
  filmOver = false;
  rig.Frame(Msg(8));
  ASSERT_EQ(s.IsDetachedA(), 1);
  mark = rig.log.size();
  rig.manager.PauseScene(1, 1);
  EXPECT_EQ(rig.Since(mark), (Log{"unwound", "pause-sounds 15 1"}));
  EXPECT_EQ(s.IsDetachedA(), 0);
  rig.manager.PauseScene(0, 1);
  calls = 0;
  rig.Frame(Msg(11));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rig.log[rig.log.size() - 3], "event 11");
}

TEST_F(SceneTest, ASceneChangeSkipsTheFrameHookAndWorkerBInTheSameTick) {
  ScriptScene& s = rig.Scene(kHome);
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    if (m.code == 3) {
      sc.GetOwner()->RequestScene(SCENE_MAP);
      return 0;
    }
    return 1;
  };
  Enter(kHome);
  rig.manager.PostDialogEvent(DialogLineState{0, 44, 0}, 0, 0);
  size_t mark = rig.log.size();
  rig.manager.Tick(Msg(3));
  Log got = rig.Since(mark);
  for (const std::string& line : got) {
    EXPECT_NE(line, "frame 3");
    EXPECT_NE(line, "dialog-line 44");
    EXPECT_NE(line, "cheats 3");  // a 0 result skips the cheat check
  }
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[1], "stop-sounds 13 0");
  EXPECT_EQ(got[2], "stop " + Hex(kHome));
  EXPECT_EQ(rig.manager.GetCurrentScene(), rig.manager.FindScene(SCENE_MAP));
  EXPECT_EQ(rig.manager.HasPendingRequest(), 0);
}

// Left while its handler waited detached, a scene comes back alive: the
// visit starts with fresh workers, an empty queue and no detached mark.
TEST_F(SceneTest, ASceneLeftWhileDetachedRestartsClean) {
  ScriptScene& s = rig.Scene(kHome);
  s.release = 1;
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    sc.log.push_back("event " + std::to_string(m.code));
    if (m.code == 7) {
      sc.Detach();
      for (;;) sc.Sleep(0);
    }
    return 1;
  };
  Enter(kHome);
  rig.manager.PostDialogEvent(DialogLineState{}, 0, 0);
  rig.Frame(Msg(7));
  ASSERT_EQ(s.IsDetachedA(), 1);
  rig.Frame(Msg(11));  // a double click waits in the slot
  ASSERT_EQ(s.QueuedMessages(), 1u);

  size_t mark = rig.log.size();
  Enter(SCENE_MAP);
  Log left = rig.Since(mark);
  // The shared stop ends the workers before the scene's data goes.
  Log expectStop{"busy 1 1",       "stop-sounds 13 0", "stop " + Hex(kHome), "stop-sounds 13 0",
                 "release-data 1", "remove-objects 1", "remove-hot 1 0",     "busy 0 0"};
  ASSERT_GE(left.size(), expectStop.size());
  EXPECT_EQ(Log(left.begin(), left.begin() + static_cast<long>(expectStop.size())), expectStop);

  Enter(kHome);
  EXPECT_EQ(s.IsDetachedA(), 0);
  EXPECT_EQ(s.QueuedMessages(), 0u);
  EXPECT_EQ(s.QueuedRecords(), 0u);
  mark = rig.log.size();
  rig.Frame(Msg(5));
  EXPECT_EQ(rig.Since(mark), (Log{"event 5", "cheats 5", "frame 5"}));
}

// A handler that ends its loop without a request is never posted to again:
// the main thread goes on and its input is dropped.
TEST_F(SceneTest, AFinishedWorkerIsNotPostedToAgain) {
  ScriptScene& s = rig.Scene(kHome);
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    sc.log.push_back("event " + std::to_string(m.code));
    return m.code == 4 ? 0 : 1;
  };
  s.onDialogLine = [](ScriptScene& sc, uint8_t, int32_t node, int32_t) {
    sc.log.push_back("line " + std::to_string(node));
    return 0;
  };
  Enter(kHome);
  rig.manager.PostDialogEvent(DialogLineState{0, 1, 0}, 0, 0);
  rig.Frame(Msg(4));
  rig.manager.PostDialogEvent(DialogLineState{0, 2, 0}, 0, 0);
  size_t mark = rig.log.size();
  rig.Frames(3, Msg(5));
  EXPECT_EQ(rig.Since(mark), (Log{"frame 5", "frame 5", "frame 5"}));
  EXPECT_EQ(s.QueuedMessages(), 0u);
  EXPECT_EQ(s.QueuedRecords(), 0u);
}

}  // namespace
