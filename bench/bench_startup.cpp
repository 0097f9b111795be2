// Start-up of the game program on the placeholder data, headless: from entering
// the game's main routine to its first presented frame. Informative only: it
// is a whole-program time on a shared machine. The fastest of three runs is
// printed as startup_ms=T, then its largest phases as phase_<name>_ms=T,
// largest first, so a regression shows where it is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/GameClients.h"
#include "engine/WinMain.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "scenes/GameScenes.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"

namespace {

// Every interval in this program is read from this one clock, built at first use, so start and end
// times can be subtracted.
const plat::RealClock& Real() {
  static const plat::RealClock clock;
  return clock;
}
// Takes a start time from the same clock: 2,500,000 ns later it returns 2.5.
double MsSince(int64_t startNs) { return static_cast<double>(Real().NowNs() - startNs) / 1e6; }

struct Phases {
  std::vector<std::pair<std::string, double>> ms;
  int64_t startNs = 0;
  // Negative until the first frame is presented, which is how the code below tells a failed run
  // from a fast one.
  double firstFrameMs = -1;
};
// Points at the local record of the run in progress and is null between runs, so Timed then only
// forwards the call.
Phases* g_phases = nullptr;

// Runs the step, records its wall time and passes its result on, so the step must return a value.
// If one timed step calls another, the inner one is recorded first and its time counts in both.
template <typename F>
auto Timed(const char* name, F step) {
  const int64_t t = Real().NowNs();
  auto r = step();
  if (g_phases) g_phases->ms.emplace_back(name, MsSince(t));
  return r;
}

// The game's frame with its start-up steps timed.
class TimedFrame final : public CHarfellFrame {
 public:
  int32_t LocateData() override {
    return Timed("locate_data", [&] { return CHarfellFrame::LocateData(); });
  }
  int32_t Create(void* instance, int32_t previous, int32_t show, const char* name) override {
    return Timed("window_and_devices", [&] { return CHarfellFrame::Create(instance, previous, show, name); });
  }
  int32_t SetMode800x600() override {
    return Timed("display_mode", [&] { return CHarfellFrame::SetMode800x600(); });
  }
  int32_t CreateClients() override {
    return Timed("clients", [&] { return CHarfellFrame::CreateClients(); });
  }
  int32_t CreateGameObjects() override {
    return Timed("game_objects", [&] { return CHarfellFrame::CreateGameObjects(); });
  }
};

// One run of the program, closed after its first frame.
Phases RunOnce() {
  Phases phases;
  g_phases = &phases;
  fixtures::HeadlessRun run;
  run.backend.SetFrameLimit(1);
  // The sink holds a reference to the local record, so it has to be removed before this function
  // returns. Only the first frame stores a time.
  plat::SetFrameSink([&](const uint16_t*, int, int, int, bool, uint64_t) {
    if (phases.firstFrameMs < 0) phases.firstFrameMs = MsSince(phases.startNs);
  });
  FrameFactory factory;
  factory.create = [] { return static_cast<CMDFrame*>(new TimedFrame); };
  factory.resetProgress = [](CMDFrame* frame) { static_cast<CHarfellFrame*>(frame)->SetGameProgress(0); };
  // Taken just before the main routine, so building the fixture and the factory is not counted.
  phases.startNs = Real().NowNs();
  WinMain(factory, nullptr, 0, "", 1);
  plat::SetFrameSink(nullptr);
  g_phases = nullptr;
  if (phases.firstFrameMs >= 0) {
    double named = 0;
    // The rest up to the first frame becomes a phase of its own: 120 ms with 90 ms named leaves 30
    // ms. The maximum keeps it from going below zero.
    for (const auto& [name, ms] : phases.ms)
      if (name != "display_mode") named += ms;
    phases.ms.emplace_back("client_start_and_first_frame", std::max(0.0, phases.firstFrameMs - named));
  }
  return phases;
}

Phases g_best;

void BM_Startup(benchmark::State& state) {
  for (auto _ : state) {
    Phases p = RunOnce();
    // The library expects manual time in seconds, hence the division.
    state.SetIterationTime(p.firstFrameMs >= 0 ? p.firstFrameMs / 1e3 : 0);
    if (p.firstFrameMs >= 0 && (g_best.firstFrameMs < 0 || p.firstFrameMs < g_best.firstFrameMs)) g_best = p;
  }
}
// One iteration in each of three repetitions makes three full program runs.
BENCHMARK(BM_Startup)->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fixtures::GameFolder folder("startup-bench");
  if (!folder.error.empty()) {
    std::fprintf(stderr, "placeholder data: %s\n", folder.error.c_str());
    return 1;
  }
  // Registered once, before the runs, so this work stays outside the measured time.
  RegisterAllBuilders();
  RegisterGameClients();
  RegisterGameScenes();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Still negative when none of the runs presented a frame, and the program then reports failure.
  if (g_best.firstFrameMs < 0) {
    std::printf("startup_ms=none (no frame was presented)\n");
    return 1;
  }
  std::printf("startup_ms=%.1f\n", g_best.firstFrameMs);
  std::vector<std::pair<std::string, double>> phases = g_best.ms;
  // Sorts a copy by descending time, of which at most four rows are printed.
  std::sort(phases.begin(), phases.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < phases.size() && i < 4; ++i)
    std::printf("phase_%s_ms=%.1f\n", phases[i].first.c_str(), phases[i].second);
  return 0;
}
