// Speed of our drawing against SDL's software blitter on the same pictures,
// with memcpy as the floor. SDL runs two ways: its 8-bit path (the sheets as
// they are, converted at every blit: blit_vs_sdl, frame_vs_sdl) and the best
// path an SDL program would take (the sheets converted once into the screen
// format with the colour key run-length encoded: blit_vs_sdl_best,
// frame_vs_sdl_best; alpha modulation of the converted sheet: blend_vs_sdl;
// SDL_BlitScaled: scaled_vs_sdl). Each ratio is our time / SDL's in the same
// run, each the fastest of ten repetitions in CPU time, the repetitions of all
// benchmarks interleaved. same_picture=1 when our composed frame equals both
// of SDL's pixel for pixel. The blends agree where both formulas give the
// same value: SDL's half blend keeps the carry of two odd channels, ours
// drops it (blend_same_where_formulas_agree). The scaled draws sample
// differently, ours from the first column in steps of (w - 1) / (W - 1),
// SDL's from half a step in by w / W, so they are only measured, with the
// share of pixels that happen to agree. The cache's memory per byte of the
// 8-bit sheets is cache_bytes_per_sheet_byte, and present_allocations counts
// the heap allocations of 100 presents.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/BlitFlags.h"
#include "engine/CColorLUT.h"
#include "engine/CBlitter.h"
#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBlitCompare.h"
#include "tests/fixtures/Pictures.h"

// Every heap allocation of the program is counted, so a run of presents can
// show that it allocates nothing.
std::atomic<uint64_t> g_allocations{0};

namespace {

// Repetitions of each benchmark, run interleaved in random order so that a
// burst of load elsewhere on the machine does not fall on one side only.
constexpr int kRepetitions = 10;
constexpr int kScaledW = 96, kScaledH = 120, kBlendLevel = 50;
constexpr uint8_t kSdlAlpha = 128;
constexpr int kW = 800, kH = 600, kSpriteW = 128, kSpriteH = 160, kSprites = 40, kSheets = 8;

struct Scene {
  std::vector<fixtures::Rgb> palette;
  std::unique_ptr<CColorLUT> lut;
  std::vector<std::unique_ptr<CBitmap>> sheets;
  std::unique_ptr<CBitmap> background;
  std::vector<POINT> at;

  Scene() {
    std::mt19937 rng(5);
    palette.resize(256);
    for (auto& c : palette) c = fixtures::Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() & 0xF0), static_cast<uint8_t>(rng())};
    palette[0] = fixtures::Rgb{255, 0, 255};
    lut = fixtures::MakeColorTable(palette);
    // Sprites as drawn figures are: an ink body in a transparent frame.
    for (int s = 0; s < kSheets; ++s) {
      sheets.push_back(fixtures::MakeSheet(kSpriteW, kSpriteH, [&](int x, int y) -> uint8_t {
        const double dx = (x - 64.0) / (58 - 3 * s), dy = (y - 80.0) / 76;
        if (dx * dx + dy * dy > 1.0) return 0;
        return static_cast<uint8_t>(1 + (x / 4 + y / 3 + s * 7) % 255);
      }, lut.get(), 0x1000 + static_cast<uint32_t>(s), KIND_IMAGE_A));
      sheets.back()->colorKeyed = 1;
    }
    background = fixtures::MakePicture24(kW, kH, [](int x, int y) {
      return fixtures::Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)};
    }, 0x2000, KIND_BACKGROUND);
    for (int i = 0; i < kSprites; ++i)
      at.push_back(POINT{static_cast<int32_t>(rng() % (kW - kSpriteW)), static_cast<int32_t>(rng() % (kH - kSpriteH))});
  }
  std::vector<uint8_t> Rgb256() const {
    std::vector<uint8_t> out;
    for (const auto& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    return out;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Our display layer with the pictures registered, on the headless backend.
struct OurDisplay {
  plat::HeadlessBackend backend;
  CQelDraw draw;
  CClipper clip;
  OurDisplay() {
    plat::SetBackend(&backend);
    draw.Device().SetScreenMasks(plat::kMasks565);
    draw.Init(0);
    draw.SetMode(kW, kH, 16, true);
    clip.viewWidth = clip.worldWidth = kW;
    clip.viewHeight = clip.worldHeight = kH;
    draw.SetClipper(&clip);
    Scene& s = TheScene();
    draw.RegisterBitmap(s.background.get(), 0);
    for (auto& sheet : s.sheets) draw.RegisterBitmap(sheet.get(), 0);
  }
  ~OurDisplay() {
    draw.Shutdown();
    plat::SetBackend(nullptr);
  }
  void Sprites() { SpritesWith(0, 0); }
  void SpritesWith(uint32_t flags, int32_t level) {
    Scene& s = TheScene();
    const RECT src{0, 0, kSpriteW, kSpriteH};
    for (int i = 0; i < kSprites; ++i) draw.DrawBitmapAt(0x1000 + i % kSheets, &src, &s.at[i], 0, level, flags);
  }
  void Blended() { SpritesWith(DRAW_TRANSLUCENT | DRAW_FORCE_TRANSLUCENT, kBlendLevel); }
  void Scaled() {
    Scene& s = TheScene();
    const RECT src{0, 0, kSpriteW, kSpriteH};
    for (int i = 0; i < kSprites; ++i) {
      const RECT to{s.at[i].x, s.at[i].y, s.at[i].x + kScaledW, s.at[i].y + kScaledH};
      draw.DrawBitmap(0x1000 + i % kSheets, &src, &to, 0, 0, 0);
    }
  }
  void Frame() {
    draw.DrawBackground(0x2000, 0);
    Sprites();
  }
};

struct SdlDisplay {
  using Kind = plat::SdlBlitCompare::Kind;
  plat::SdlBlitCompare sdl{kW, kH};
  std::vector<int32_t> sprites;
  explicit SdlDisplay(Kind kind = Kind::kIndexed) {
    Scene& s = TheScene();
    const std::vector<uint8_t> rgb = s.Rgb256();
    for (auto& sheet : s.sheets)
      sprites.push_back(sdl.AddSprite(sheet->Pixels(), kSpriteW, kSpriteH, static_cast<int32_t>(sheet->stride),
                                      rgb.data(), 0, kind, kind == Kind::kTranslucent ? kSdlAlpha : 255));
    std::vector<uint16_t> bg(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = s.background->Row(y) + 3 * x;
        bg[y * kW + x] = fixtures::To565(fixtures::Rgb{p[2], p[1], p[0]});
      }
    sdl.SetBackground(bg.data(), kW * 2);
  }
  void Sprites() {
    Scene& s = TheScene();
    for (int i = 0; i < kSprites; ++i) sdl.DrawSprite(sprites[i % kSheets], s.at[i].x, s.at[i].y);
  }
  void Scaled() {
    Scene& s = TheScene();
    for (int i = 0; i < kSprites; ++i)
      sdl.DrawSpriteScaled(sprites[i % kSheets], s.at[i].x, s.at[i].y, kScaledW, kScaledH);
  }
  void Frame() {
    sdl.DrawBackground();
    Sprites();
  }
};

void BM_SpritesOurs(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<uint16_t> target(kW * kH);
  CBlitter blitter;
  blitter.SetTarget(target.data(), kW, kH, kW * 2);
  blitter.SetKeyColor(0xF81F);
  const RECT src{0, 0, kSpriteW, kSpriteH};
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i) {
      const RECT to{s.at[i].x, s.at[i].y, s.at[i].x + kSpriteW, s.at[i].y + kSpriteH};
      blitter.Blit(s.sheets[i % kSheets].get(), &src, &to, BLIT_FORMAT_565 | BLIT_KEY_TRANSPARENT);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpritesOurs)->Repetitions(kRepetitions)->MinTime(0.1);

void BM_SpritesMemcpy(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<uint16_t> target(kW * kH), source(kSpriteW * kSpriteH, 0x1234);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i)
      for (int y = 0; y < kSpriteH; ++y)
        std::memcpy(&target[(s.at[i].y + y) * kW + s.at[i].x], &source[y * kSpriteW], kSpriteW * 2);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpritesMemcpy)->Repetitions(kRepetitions)->MinTime(0.1);

// Runs one composition of a display per iteration; the display is made
// before the timing starts.
template <typename Display, typename... Args>
void Compose(benchmark::State& state, void (Display::*draw)(), Args... args) {
  Display display(args...);
  for (auto _ : state) {
    (display.*draw)();
    benchmark::ClobberMemory();
  }
}

#define BROKEL_COMPOSE(name, ...)                                                   \
  void name(benchmark::State& state) { Compose(state, __VA_ARGS__); }               \
  BENCHMARK(name)->Repetitions(kRepetitions)->MinTime(0.1)

using Kind = SdlDisplay::Kind;
BROKEL_COMPOSE(BM_SpritesSdl, &SdlDisplay::Sprites, Kind::kIndexed);
BROKEL_COMPOSE(BM_FrameOurs, &OurDisplay::Frame)->Unit(benchmark::kMillisecond);
BROKEL_COMPOSE(BM_FrameSdl, &SdlDisplay::Frame, Kind::kIndexed)->Unit(benchmark::kMillisecond);
BROKEL_COMPOSE(BM_FrameSdlBest, &SdlDisplay::Frame, Kind::kConverted)->Unit(benchmark::kMillisecond);
// The 40 sprites through our display layer, as the game draws them.
BROKEL_COMPOSE(BM_SpritesDrawn, &OurDisplay::Sprites);
BROKEL_COMPOSE(BM_SpritesSdlBest, &SdlDisplay::Sprites, Kind::kConverted);
BROKEL_COMPOSE(BM_BlendOurs, &OurDisplay::Blended);
BROKEL_COMPOSE(BM_BlendSdl, &SdlDisplay::Sprites, Kind::kTranslucent);
BROKEL_COMPOSE(BM_ScaledOurs, &OurDisplay::Scaled);
BROKEL_COMPOSE(BM_ScaledSdl, &SdlDisplay::Scaled, Kind::kScaled);

void BM_Present(benchmark::State& state) {
  OurDisplay ours;
  ours.Frame();
  for (auto _ : state) ours.draw.Present();
}
BENCHMARK(BM_Present)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->MinTime(0.1);

// Keeps each benchmark's fastest repetition, in CPU nanoseconds per
// iteration: on a shared machine the fastest is the one least disturbed by
// others, and CPU time leaves out the time the thread was not running.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations <= 0) continue;
      const double t = r.cpu_accumulated_time * 1e9 / static_cast<double>(r.iterations);
      std::string name = r.run_name.function_name;
      auto it = ns.find(name);
      if (it == ns.end() || t < it->second) ns[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ns;
};

bool SameRows(const plat::Surface16& ours, const plat::SdlBlitCompare& sdl) {
  for (int y = 0; y < kH; ++y)
    if (std::memcmp(ours.Row(y), reinterpret_cast<const uint8_t*>(sdl.Pixels()) + y * sdl.Pitch(), kW * 2) != 0)
      return false;
  return true;
}

// Both compositions give the same picture, so the times compare like with like.
bool SamePicture() {
  OurDisplay ours;
  ours.Frame();
  SdlDisplay sdl;
  sdl.Frame();
  SdlDisplay best(SdlDisplay::Kind::kConverted);
  best.Frame();
  return SameRows(*ours.draw.BackBuffer(), sdl.sdl) && SameRows(*ours.draw.BackBuffer(), best.sdl);
}

const uint16_t* SdlRow(const plat::SdlBlitCompare& sdl, int y) {
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(sdl.Pixels()) + y * sdl.Pitch());
}

// One translucent sprite over the background, ours against SDL's: every pixel
// where the two formulas give the same value must be equal. Returns the
// number of pixels compared, -1 at a difference.
int64_t BlendCheck(int64_t* differing) {
  Scene& s = TheScene();
  OurDisplay ours;
  ours.draw.DrawBackground(0x2000, 0);
  const POINT at{100, 100};
  const RECT src{0, 0, kSpriteW, kSpriteH};
  ours.draw.DrawBitmapAt(0x1000, &src, &at, 0, kBlendLevel, DRAW_TRANSLUCENT | DRAW_FORCE_TRANSLUCENT);
  SdlDisplay sdl(SdlDisplay::Kind::kTranslucent);
  sdl.sdl.DrawBackground();
  sdl.sdl.DrawSprite(sdl.sprites[0], at.x, at.y);
  plat::Surface16* back = ours.draw.BackBuffer();
  int64_t compared = 0;
  *differing = 0;
  for (int y = 0; y < kSpriteH; ++y) {
    for (int x = 0; x < kSpriteW; ++x) {
      const uint16_t sp = s.lut->table565[s.sheets[0]->Row(y)[x]];
      const uint8_t* bg = s.background->Row(at.y + y) + 3 * (at.x + x);
      const uint16_t dp = fixtures::To565(fixtures::Rgb{bg[2], bg[1], bg[0]});
      const uint16_t a = back->At(at.x + x, at.y + y), b = SdlRow(sdl.sdl, at.y + y)[at.x + x];
      if (sp != 0xF81F && (sp & dp & 0x0821) != 0) {
        *differing += a != b;
        continue;
      }
      ++compared;
      if (a != b) return -1;
    }
  }
  return compared;
}

// The share of pixels of one scaled sprite that both draw alike.
double ScaledAgreement() {
  OurDisplay ours;
  ours.draw.DrawBackground(0x2000, 0);
  const RECT src{0, 0, kSpriteW, kSpriteH}, to{100, 100, 100 + kScaledW, 100 + kScaledH};
  ours.draw.DrawBitmap(0x1000, &src, &to, 0, 0, 0);
  SdlDisplay sdl(SdlDisplay::Kind::kScaled);
  sdl.sdl.DrawBackground();
  sdl.sdl.DrawSpriteScaled(sdl.sprites[0], to.left, to.top, kScaledW, kScaledH);
  int64_t same = 0;
  for (int y = to.top; y < to.bottom; ++y)
    for (int x = to.left; x < to.right; ++x) same += ours.draw.BackBuffer()->At(x, y) == SdlRow(sdl.sdl, y)[x];
  return static_cast<double>(same) / (kScaledW * kScaledH);
}

// The cache after a frame of every draw kind, per byte of the 8-bit sheets.
double CacheBytesPerSheetByte(size_t* bytes) {
  OurDisplay ours;
  ours.Frame();
  ours.Blended();
  ours.Scaled();
  *bytes = ours.draw.SheetCache().Bytes();
  size_t sheetBytes = 0;
  for (const auto& sheet : TheScene().sheets) sheetBytes += static_cast<size_t>(sheet->height) * sheet->stride;
  return static_cast<double>(*bytes) / static_cast<double>(sheetBytes);
}

// Heap allocations of 100 presents after the first.
uint64_t PresentAllocations() {
  OurDisplay ours;
  ours.Frame();
  ours.draw.Present();
  const uint64_t before = g_allocations.load();
  for (int i = 0; i < 100; ++i) ours.draw.Present();
  return g_allocations.load() - before;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool interleaving = false;
  for (char* a : args) interleaving = interleaving || std::strstr(a, "random_interleaving") != nullptr;
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaving) args.push_back(interleave);
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool same = SamePicture();
  int64_t blendDiffering = 0;
  const int64_t blendCompared = BlendCheck(&blendDiffering);
  const double scaledAgree = ScaledAgreement();
  size_t cacheBytes = 0;
  const double cachePerByte = CacheBytesPerSheetByte(&cacheBytes);
  const uint64_t presentAllocs = PresentAllocations();
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  auto get = [&](const char* name) {
    auto it = recorder.ns.find(name);
    return it == recorder.ns.end() ? 0.0 : it->second;
  };
  auto ratio = [&](const char* label, const char* ours, const char* peer) {
    const double a = get(ours), b = get(peer);
    if (a > 0 && b > 0) std::printf("%s=%.3f\n", label, a / b);
  };
  std::printf("same_picture=%d\n", same ? 1 : 0);
  ratio("blit_vs_memcpy", "BM_SpritesOurs", "BM_SpritesMemcpy");
  ratio("blit_vs_sdl", "BM_SpritesOurs", "BM_SpritesSdl");
  ratio("frame_vs_sdl", "BM_FrameOurs", "BM_FrameSdl");
  ratio("frame_vs_sdl_best", "BM_FrameOurs", "BM_FrameSdlBest");
  ratio("blit_vs_sdl_best", "BM_SpritesDrawn", "BM_SpritesSdlBest");
  ratio("blend_vs_sdl", "BM_BlendOurs", "BM_BlendSdl");
  ratio("scaled_vs_sdl", "BM_ScaledOurs", "BM_ScaledSdl");
  if (get("BM_FrameOurs") > 0) std::printf("frame_ms=%.3f\n", get("BM_FrameOurs") / 1e6);
  if (get("BM_FrameSdlBest") > 0) std::printf("frame_sdl_best_ms=%.3f\n", get("BM_FrameSdlBest") / 1e6);
  if (get("BM_Present") > 0) std::printf("present_ms=%.3f\n", get("BM_Present") / 1e6);
  std::printf("blend_same_where_formulas_agree=%d\n", blendCompared > 0 ? 1 : 0);
  std::printf("blend_pixels_compared=%lld\n", static_cast<long long>(blendCompared));
  std::printf("blend_pixels_rounding_apart=%lld\n", static_cast<long long>(blendDiffering));
  std::printf("scaled_pixels_agree=%.3f\n", scaledAgree);
  std::printf("cache_bytes=%zu\n", cacheBytes);
  std::printf("cache_bytes_per_sheet_byte=%.3f\n", cachePerByte);
  std::printf("present_allocations=%llu\n", static_cast<unsigned long long>(presentAllocs));
  return same && blendCompared > 0 && presentAllocs == 0 ? 0 : 1;
}

// Kept out of line, so the compiler does not pair the replaced operators with
// the library's own when it checks matching allocation and release.
__attribute__((noinline)) void* TakeBlock(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
__attribute__((noinline)) void GiveBlock(void* p) { std::free(p); }

void* operator new(std::size_t n) {
  if (void* p = TakeBlock(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { GiveBlock(p); }
void operator delete[](void* p) noexcept { GiveBlock(p); }
void operator delete(void* p, std::size_t) noexcept { GiveBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { GiveBlock(p); }
