// Thousands of frames of scenes whose handlers detach, sleep, rejoin, request
// scene changes and take dialogue records, with pauses, kills and forced
// switches at random points. Under the virtual clock every turn is decided
// on the main thread, so two runs (with random yields at every hand-over)
// must give the same trace; under ThreadSanitizer nothing may be reported.
#include <gtest/gtest.h>

#include "SceneFakes.h"
#include "platform/Random.h"

namespace {

using namespace scenefakes;

constexpr SceneId kScenes[3] = {SCENE_BROKELS_PLACE, SCENE_DUCK_RACE, SCENE_MAP};

std::string Stamp(const char* what, SceneId id, int64_t a) {
  return std::string(what) + " " + Hex(id) + " " + std::to_string(a) + " @" + std::to_string(plat::NowMs());
}

void Script(ScriptScene& s) {
  s.onEvent = [](ScriptScene& sc, const SceneMessage& m) {
    sc.log.push_back(Stamp("A", sc.id, m.code));
    switch (m.code % 6) {
      case 0:
        sc.Detach();
        sc.Sleep(static_cast<uint32_t>(m.worldX % 60));
        sc.Rejoin();
        break;
      case 1:
        sc.Detach();
        for (int i = 0; i < m.worldX % 4; ++i) sc.Sleep(0);
        sc.Rejoin();
        break;
      case 2:
        sc.GetOwner()->RequestScene(kScenes[m.worldX % 3]);
        sc.log.push_back(Stamp("A-request", sc.id, m.worldX % 3));
        return 0;
      case 3:
        sc.Sleep(static_cast<uint32_t>(1 + m.worldX % 5));  // attached: the frame stalls
        break;
      case 4:
        sc.Detach();  // returns detached: an automatic rejoin
        sc.Sleep(static_cast<uint32_t>(m.worldX % 20));
        break;
      default:
        break;
    }
    sc.log.push_back(Stamp("A-end", sc.id, m.code));
    return 1;
  };
  s.onDialogLine = [](ScriptScene& sc, uint8_t choice, int32_t node, int32_t value) {
    sc.log.push_back(Stamp("B-line", sc.id, node));
    if (node % 3 == 0) {
      sc.Detach();
      sc.Sleep(static_cast<uint32_t>(value % 40));
      sc.Rejoin();
    } else if (node % 3 == 1 && choice == 2) {
      sc.GetOwner()->RequestScene(kScenes[value % 3]);
      return 0;
    }
    sc.log.push_back(Stamp("B-end", sc.id, node));
    return 1;
  };
  s.onDialogEvent = [](ScriptScene& sc, uint8_t, int32_t node, int32_t) {
    sc.log.push_back(Stamp("B-event", sc.id, node));
    sc.Detach();
    sc.Sleep(0);
    sc.Rejoin();
    return 1;
  };
}

Log RunOnce(int frames, uint32_t seed) {
  Rig rig;
  rig.manager.CreateScenes();
  for (SceneId id : kScenes) Script(rig.Scene(id));
  rig.manager.SwitchScene(kScenes[0], 1, 0);
  plat::Random15 rnd(seed);
  int paused = 0;
  for (int f = 0; f < frames; ++f) {
    int r = rnd.Next();
    if (r % 97 == 0) {
      // Suspend or kill at a random point; resume a few frames later.
      paused = 1 + rnd.Next() % 6;
      rig.manager.PauseScene(1, rnd.Next() % 2);
    } else if (r % 89 == 0) {
      rig.manager.SwitchScene(kScenes[rnd.Next() % 3], 1, 0);  // stops whatever waits
    }
    if (rnd.Next() % 4 == 0) {
      DialogLineState line{static_cast<uint8_t>(rnd.Next() % 3), static_cast<uint32_t>(rnd.Next() % 50),
                           rnd.Next() % 100};
      rig.manager.PostDialogEvent(line, rnd.Next() % 3 == 0, rnd.Next() % 2);
    }
    rig.world.waiting[0] = rnd.Next() % 2;
    SceneMessage m = Msg(1 + rnd.Next() % 40, rnd.Next() % 1000);
    rig.Frame(m);
    if (paused && --paused == 0) rig.manager.PauseScene(0, 0);
  }
  rig.manager.DestroyScenes();
  return rig.log;
}

TEST(SceneStress, SameTraceOnEveryRunAndNoDeadlock) {
  plat::Baton::SetJitter(true);
  const int frames = 4000;
  Log first = RunOnce(frames, 12345);
  Log second = RunOnce(frames, 12345);
  plat::Baton::SetJitter(false);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "at line " << i;

  // The run exercised what it is meant to.
  auto count = [&](const char* prefix) {
    size_t n = 0;
    for (const std::string& line : first) n += line.rfind(prefix, 0) == 0;
    return n;
  };
  EXPECT_GT(count("A "), 1000u);
  EXPECT_GT(count("A-request"), 50u);
  EXPECT_GT(count("B-line"), 200u);
  EXPECT_GT(count("B-event"), 50u);
  EXPECT_GT(count("answer"), 100u);
  EXPECT_GT(count("pause-sounds 15 1"), 10u);
  EXPECT_GT(count("stop "), 100u);
}

}  // namespace
