// Renders one picture of each scene, headless on the placeholder data, so a
// scene can be looked at without playing up to it:
//   scene_pictures [--story] [--at SECONDS] [--only NAME] FOLDER
//   scene_pictures --list
// Every scene is entered directly in a game folder of its own, runs for a
// while of game time (each scene has its own moment; --at sets one for all)
// and its next presented frame is written as FOLDER/NAME.png. The mini-games
// show free play unless --story asks for their story visit. The intro and
// the outro are films: their picture is one of the first film's, whatever
// the moment.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "platform/Backend.h"
#include "platform/Path.h"
#include "platform/PixelExpand.h"
#include "platform/Png.h"
#include "tests/fixtures/SceneHarness.h"

namespace {

constexpr StateVarId kStoryStage = 0xD0000005;
// Past the opening: the places greet nobody and the map asks nothing.
constexpr int32_t kStageUnderWay = 3;
constexpr ItemId kStartItem = 0xA2201;
// The picture of a film scene: well inside its first film, whose first
// picture follows the scene's start at once.
constexpr uint64_t kFilmPicture = 6;

struct Shot {
  const char* name;
  SceneId scene;
  bool miniGame;
  bool film;
  double seconds;  // after the scene is entered
};

// The films at the ends, the places, then the mini-games as the book lists them.
const std::vector<Shot>& Shots() {
  static const std::vector<Shot> shots = {
      {"intro", SCENE_INTRO, false, true, 0},
      {"book", SCENE_MAIN_MENU, false, false, 2},
      {"map", SCENE_MAP, false, false, 2},
      {"home", SCENE_BROKELS_PLACE, false, false, 2},
      {"machine", SCENE_BROKELS_MACHINE, false, false, 2},
      {"drumlets-place", SCENE_DRUMLETS_PLACE, false, false, 3},
      {"duck-race", SCENE_DUCK_RACE, true, false, 6},
      {"dart-throwing", SCENE_DART_THROWING, true, false, 3},
      {"lockout", SCENE_LOCKOUT, true, false, 3},
      {"board-race", SCENE_TIRRICK, true, false, 3},
      {"crystal-ball", SCENE_CRYSTAL_BALL, true, false, 3},
      {"brick-by-brick", SCENE_BRICK_BY_BRICK, true, false, 3},
      {"balloon-help", SCENE_BALLOON_HELP, true, false, 8},
      {"bop-it", SCENE_BOP_IT, true, false, 4},
      {"outro", SCENE_OUTRO, false, true, 0},
  };
  return shots;
}

struct Picture {
  bool taken = false;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// A film plays within one message of its scene, past the harness's steps, so
// a film's picture is kept by a frame sink of its own, installed as the run
// starts: it counts the pictures the game's thread presents (the busy
// cursor's are not the scene's) and keeps the n-th.
std::function<void()> WatchFilm(uint64_t n, Picture* picture) {
  return [n, picture] {
    auto seen = std::make_shared<uint64_t>(0);
    const std::thread::id game = std::this_thread::get_id();
    plat::SetFrameSink(
        [n, picture, seen, game](const uint16_t* px, int w, int h, int pitchBytes, bool is565, uint64_t) {
          if (std::this_thread::get_id() != game || picture->taken || ++*seen < n) return;
          picture->rgb = plat::ExpandFrame(px, w, h, pitchBytes, is565);
          picture->width = w;
          picture->height = h;
          picture->taken = !picture->rgb.empty();
        });
  };
}

fixtures::SceneScenario ScenarioFor(const Shot& shot, bool story, double seconds, Picture* film) {
  fixtures::SceneScenario s;
  s.tag = std::string("picture-") + shot.name;
  // A picture is wanted even where the placeholder data lacks something.
  s.expectedMisses = {"scene object missing"};
  s.setup.difficulty = 2;
  if (shot.scene != SCENE_INTRO) {
    s.setup.enter = shot.scene;
    s.setup.progress = GAME_PROGRESS_RUNNING;
  }
  if (shot.film) {
    s.setup.beforeRun = WatchFilm(kFilmPicture, film);
    s.steps = {fixtures::WaitScene(SCENE_MAIN_MENU, 600)};
    return s;
  }
  if (shot.miniGame && !story) {
    s.setup.storyMode = 0;
  } else {
    s.setup.variables = {{kStoryStage, kStageUnderWay}};
    s.setup.heldItems = {kStartItem};
  }
  const uint64_t frames = static_cast<uint64_t>(seconds * 60 + 0.5);
  s.steps = {fixtures::WaitScene(shot.scene, 600), fixtures::WaitFrames(frames), fixtures::Capture(shot.name),
             fixtures::WaitFrames(2)};
  for (fixtures::SceneStep& step : s.steps) step.budget += frames;
  s.frameLimit = 1200 + frames;
  return s;
}

bool WritePicture(const fixtures::CapturedFrame& c, const std::string& path) {
  const std::vector<uint8_t> rgb =
      plat::ExpandFrame(c.pixels.data(), c.width, c.height, c.width * static_cast<int>(sizeof(uint16_t)), true);
  return !rgb.empty() && plat::WritePngFile(path, rgb.data(), c.width, c.height);
}

int Usage() {
  std::fprintf(stderr,
               "usage: scene_pictures [--story] [--at SECONDS] [--only NAME] FOLDER\n"
               "       scene_pictures --list\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool story = false;
  double at = -1;
  std::string only, folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      for (const Shot& s : Shots()) std::printf("%s\n", s.name);
      return 0;
    }
    if (a == "--story") {
      story = true;
    } else if (a == "--at" && i + 1 < argc) {
      char* end = nullptr;
      at = std::strtod(argv[++i], &end);
      if (!end || *end != '\0' || !(at >= 0 && at <= 600)) return Usage();
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (!a.empty() && a[0] != '-' && folder.empty()) {
      folder = plat::CommandLinePath(a);
    } else {
      return Usage();
    }
  }
  if (folder.empty()) return Usage();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "scene_pictures: cannot make the folder %s\n", folder.c_str());
    return 1;
  }

  int failed = 0, written = 0;
  for (const Shot& shot : Shots()) {
    if (!only.empty() && only != shot.name) continue;
    Picture film;
    const fixtures::SceneRun r = fixtures::RunScene(ScenarioFor(shot, story, at >= 0 ? at : shot.seconds, &film));
    const std::string path = folder + "/" + shot.name + ".png";
    bool ok = false;
    if (shot.film) {
      ok = film.taken && plat::WritePngFile(path, film.rgb.data(), film.width, film.height);
    } else if (const fixtures::CapturedFrame* c = r.Frame(shot.name)) {
      ok = WritePicture(*c, path);
    }
    if (!ok) {
      std::fprintf(stderr, "scene_pictures: no picture of %s: %s\n", shot.name,
                   r.failure.empty() ? "nothing was presented" : r.failure.c_str());
      ++failed;
      continue;
    }
    std::printf("%s\n", path.c_str());
    ++written;
  }
  if (written == 0 && failed == 0) {
    std::fprintf(stderr, "scene_pictures: no scene named %s (see --list)\n", only.c_str());
    return 2;
  }
  return failed ? 1 : 0;
}
