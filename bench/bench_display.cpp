// Speed of the plain keyed sprite path and of a whole composed frame, against
// SDL's own software blitter on the same pictures and memcpy as the floor.
// The last lines are blit_vs_sdl=R, frame_vs_sdl=R (our time / SDL's, same
// run, each the fastest of five repetitions in CPU time) and frame_ms=T (one
// frame composed by our display layer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/BlitFlags.h"
#include "engine/CBlitter.h"
#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBlitCompare.h"
#include "tests/fixtures/Pictures.h"

namespace {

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
  void Frame() {
    Scene& s = TheScene();
    draw.DrawBackground(0x2000, 0);
    const RECT src{0, 0, kSpriteW, kSpriteH};
    for (int i = 0; i < kSprites; ++i) draw.DrawBitmapAt(0x1000 + i % kSheets, &src, &s.at[i], 0, 0, 0);
  }
};

struct SdlDisplay {
  plat::SdlBlitCompare sdl{kW, kH};
  std::vector<int32_t> sprites;
  SdlDisplay() {
    Scene& s = TheScene();
    const std::vector<uint8_t> rgb = s.Rgb256();
    for (auto& sheet : s.sheets)
      sprites.push_back(sdl.AddSprite(sheet->Pixels(), kSpriteW, kSpriteH, static_cast<int32_t>(sheet->stride), rgb.data(), 0));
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
BENCHMARK(BM_SpritesOurs)->Repetitions(5);

void BM_SpritesSdl(benchmark::State& state) {
  SdlDisplay sdl;
  for (auto _ : state) {
    sdl.Sprites();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SpritesSdl)->Repetitions(5);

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
BENCHMARK(BM_SpritesMemcpy)->Repetitions(5);

void BM_FrameOurs(benchmark::State& state) {
  OurDisplay ours;
  for (auto _ : state) {
    ours.Frame();
    benchmark::ClobberMemory();
  }
  ours.draw.Shutdown();
  plat::SetBackend(nullptr);
}
BENCHMARK(BM_FrameOurs)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_FrameSdl(benchmark::State& state) {
  SdlDisplay sdl;
  for (auto _ : state) {
    sdl.Frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameSdl)->Unit(benchmark::kMillisecond)->Repetitions(5);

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

// Both compositions give the same picture, so the times compare like with like.
bool SamePicture() {
  OurDisplay ours;
  ours.Frame();
  SdlDisplay sdl;
  sdl.Frame();
  plat::Surface16* back = ours.draw.BackBuffer();
  bool same = true;
  for (int y = 0; y < kH && same; ++y)
    same = std::memcmp(back->Row(y), reinterpret_cast<const uint8_t*>(sdl.sdl.Pixels()) + y * sdl.sdl.Pitch(), kW * 2) == 0;
  ours.draw.Shutdown();
  plat::SetBackend(nullptr);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool same = SamePicture();
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  auto get = [&](const char* name) {
    auto it = recorder.ns.find(name);
    return it == recorder.ns.end() ? 0.0 : it->second;
  };
  std::printf("same_picture=%d\n", same ? 1 : 0);
  const double ours = get("BM_SpritesOurs"), sdl = get("BM_SpritesSdl"), floor = get("BM_SpritesMemcpy");
  const double frameOurs = get("BM_FrameOurs"), frameSdl = get("BM_FrameSdl");
  if (floor > 0) std::printf("blit_vs_memcpy=%.3f\n", ours / floor);
  if (ours > 0 && sdl > 0) std::printf("blit_vs_sdl=%.3f\n", ours / sdl);
  if (frameOurs > 0 && frameSdl > 0) std::printf("frame_vs_sdl=%.3f\n", frameOurs / frameSdl);
  if (frameOurs > 0) std::printf("frame_ms=%.3f\n", frameOurs / 1e6);
  return same ? 0 : 1;
}
