// Every registered scene with an archive of its own, entered on damaged
// copies of that archive (cut short at the places that matter, bits flipped
// in the directory and in the data): the game neither crashes nor hangs, the
// scene plays on with what it could read, a player's random gestures
// included, and the game ends as its window is closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/ArchiveEntry.h"
#include "engine/CResourceManager.h"
#include "platform/File.h"
#include "tests/fixtures/KrfWriter.h"
#include "tests/fixtures/PlaceholderScenes.h"
#include "tests/fixtures/RandomPlay.h"
#include "tests/fixtures/SceneHarness.h"

namespace {

using fixtures::Bytes;

struct Damaged {
  std::string name;
  Bytes bytes;
};

// Where the directory ends: the first byte of any entry's data.
size_t DirectoryEnd(const Bytes& archive) {
  plat::MemoryFile file(archive);
  std::vector<ArchiveEntry> directory;
  size_t end = archive.size();
  if (!CResourceManager::ReadDirectoryFrom(file, directory)) return end;
  for (const ArchiveEntry& e : directory)
    for (uint64_t at : e.partOffsets) end = std::min<size_t>(end, at);
  return end;
}

// A fixed set of damages, the same in every run.
std::vector<Damaged> Damages(const Bytes& archive, uint32_t salt) {
  std::vector<Damaged> out;
  const size_t size = archive.size(), dir = DirectoryEnd(archive);
  auto cut = [&](const std::string& name, size_t keep) {
    keep = std::min(keep, size);
    out.push_back({"cut to " + std::to_string(keep) + " bytes (" + name + ")",
                   Bytes(archive.begin(), archive.begin() + static_cast<long>(keep))});
  };
  cut("empty", 0);
  cut("inside the header", 6);
  cut("inside the directory", dir / 2);
  cut("the directory alone", dir);
  cut("the first data", dir + (size - dir) / 5);
  cut("half", size / 2);
  cut("the last byte gone", size - 1);

  std::mt19937 rng(salt);
  auto at = [&](size_t from, size_t to) { return std::uniform_int_distribution<size_t>(from, to - 1)(rng); };
  auto flips = [&](const std::string& name, size_t from, size_t to, int count) {
    Bytes b = archive;
    for (int i = 0; i < count && to > from; ++i) b[at(from, to)] ^= static_cast<uint8_t>(1u << at(0, 8));
    out.push_back({std::to_string(count) + " bits flipped in " + name, std::move(b)});
  };
  flips("the directory", 0, dir, 3);
  flips("the directory", 0, dir, 12);
  flips("the whole archive", 0, size, 40);
  Bytes burst = archive;
  const size_t from = at(dir, size);
  for (size_t i = from; i < std::min(size, from + 96); ++i) burst[i] = 0xFF;
  out.push_back({"96 bytes overwritten in the data at " + std::to_string(from), std::move(burst)});
  return out;
}

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

// The archive a scene loads is named by its room.
std::string ArchiveOf(SceneId id) {
  if ((id >> 16) != 1) return {};
  char b[8];
  std::snprintf(b, sizeof b, "K%02u", RoomOfScene(id));
  return fixtures::FindPlaceholderScene(b) ? std::string(b) : std::string();
}

class CorruptArchive : public ::testing::TestWithParam<SceneId> {};

TEST_P(CorruptArchive, TheSceneDegradesAndTheGameEnds) {
  const SceneId scene = GetParam();
  const std::string archive = ArchiveOf(scene);
  ASSERT_FALSE(archive.empty());
  const fixtures::Bytes whole = fixtures::KrfArchive(fixtures::SceneArchiveEntries(*fixtures::FindPlaceholderScene(archive)));
  ASSERT_FALSE(whole.empty());
  int n = 0;
  std::vector<Damaged> damages = Damages(whole, scene);
  // Under the thread sanitizer only flipped directory bits: the damages are
  // for the address sanitizer, the threads the same in each.
  if (fixtures::kThreadSanitizerBuild) damages = {damages[8]};
  for (const Damaged& d : damages) {
    const std::string what = archive + " " + d.name;
    SCOPED_TRACE(what);
    fixtures::SceneScenario s;
    s.setup.enter = scene;
    s.setup.progress = GAME_PROGRESS_RUNNING;
    s.setup.audio = "none";
    s.setup.settings = {{"TextSpeed", "0"}};
    s.setup.resources[archive + ".KRF"] = d.bytes;
    // Damaged data is missing data: every miss is expected.
    s.expectedMisses = {"scene object missing"};
    // The scene may refuse to run on what is left and go elsewhere: the
    // gestures start once it ran or some time has passed.
    s.steps = {fixtures::WaitUntil("the scene or a while", [scene](fixtures::StepContext& c) {
                 return c.CurrentScene() == scene || c.tick >= 300;
               }),
               fixtures::RandomGestures(scene + static_cast<uint64_t>(++n), 400)};
    s.frameLimit = 4000;
    s.tag = "corrupt-" + archive + "-" + std::to_string(n);
    const fixtures::SceneRun r = fixtures::RunScene(s);
    const bool quit = r.failure.rfind("the game ended (exit code 0) in step 2", 0) == 0;
    EXPECT_TRUE(r.ok() || quit) << what << ": " << r.failure;
    EXPECT_EQ(r.exitCode, 0) << what;
    const bool entered = r.Find([scene](const fixtures::TickRecord& t) { return t.scene == scene; }) >= 0;
    std::printf("%s: %zu ticks, %s\n", what.c_str(), r.ticks.size(), entered ? "the scene ran" : "the scene never ran");
  }
}

std::vector<SceneId> ScenesWithArchives() {
  std::vector<SceneId> out;
  for (SceneId id : fixtures::GameSceneIds())
    if (!ArchiveOf(id).empty()) out.push_back(id);
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, CorruptArchive, ::testing::ValuesIn(ScenesWithArchives()),
                         [](const ::testing::TestParamInfo<SceneId>& info) { return "scene_" + Hex(info.param); });

}  // namespace
