// Every registered scene, reached as a player reaches it, then played by a
// player who presses anything for a few thousand frames: the game must keep
// running and end as its window is closed, with exit code 0, within a real
// time limit. A failure names its seed; replay it with
//   BROKEL_RANDOM_SEEDS=<seed> scenes_threaded_tests --gtest_filter='Random*<scene id>*'
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "adventure/SceneId.h"
#include "tests/fixtures/RandomPlay.h"
#include "tests/fixtures/SceneHarness.h"

namespace {

uint64_t RandomFrames() {
  const char* v = std::getenv("BROKEL_RANDOM_FRAMES");
  const uint64_t n = v ? std::strtoull(v, nullptr, 10) : 0;
  return n ? n : fixtures::kThreadSanitizerBuild ? 600 : 3000;
}

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

// Ends the process, naming the run, if it has not finished in time: a game
// that hangs on a real thread would otherwise wait for the test runner's own
// limit and say nothing of the seed.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit) : what_(std::move(what)) {
    thread_ = std::thread([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (done_cv_.wait_for(lock, limit, [this] { return done_; })) return;
      std::fprintf(stderr, "hang: %s did not finish within %lld s\n", what_.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::abort();
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

using Param = std::tuple<SceneId, uint64_t>;

class RandomInput : public ::testing::TestWithParam<Param> {};

TEST_P(RandomInput, TheGameSurvivesAnyPlayer) {
  const auto [scene, seed] = GetParam();
  const uint64_t frames = RandomFrames();
  const std::string what = "scene " + Hex(scene) + " seed " + std::to_string(seed);
  SCOPED_TRACE(what + " (replay: BROKEL_RANDOM_SEEDS=" + std::to_string(seed) + ")");

  fixtures::SceneScenario s;
  s.setup.settings = {{"TextSpeed", "0"}};
  s.steps = fixtures::EnterAsAPlayer(scene, seed, s);
  s.steps.push_back(fixtures::RandomGestures(seed * 0x9E3779B97F4A7C15ull ^ scene, frames));
  s.frameLimit = frames + 8000;
  s.tag = "random-" + Hex(scene) + "-" + std::to_string(seed);
  fixtures::SceneRun r;
  {
    Watchdog dog(what, std::chrono::seconds(300));
    r = fixtures::RunScene(s);
  }
  // The player may have quit through the game's own button: that ends the
  // run early, and well.
  const bool quit = r.failure.rfind("the game ended (exit code 0) in step " + std::to_string(s.steps.size()), 0) == 0;
  EXPECT_TRUE(r.ok() || quit) << what << ": " << r.failure;
  EXPECT_EQ(r.exitCode, 0) << what;
  std::printf("%s: %zu ticks, the last in scene %s%s\n", what.c_str(), r.ticks.size(),
              r.ticks.empty() ? "-" : Hex(r.ticks.back().scene).c_str(), quit ? ", quit by the player" : "");
}

std::vector<Param> Runs() {
  std::vector<Param> runs;
  for (uint64_t seed : fixtures::RandomSeeds(fixtures::kThreadSanitizerBuild ? std::vector<uint64_t>{1} : std::vector<uint64_t>{1, 2, 3}))
    for (SceneId id : fixtures::GameSceneIds()) runs.emplace_back(id, seed);
  return runs;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, RandomInput, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return "scene_" + Hex(std::get<0>(info.param)) + "_seed_" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
