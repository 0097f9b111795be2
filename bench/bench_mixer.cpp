// The cost of the sound output's two steady loads: rendering a full set of
// voices (the device callback's work, about 23 ms of sound per call) and the
// idle pass's fade step when nothing is due.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/CQelSound.h"
#include "platform/headless/VirtualAudioDevice.h"
#include "platform/sound/Mixer.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

void BM_RenderFourteenVoices(benchmark::State& state) {
  const plat::AudioFormat format{44100, 16, 2};
  plat::Mixer mixer(format);
  auto pcm = std::make_shared<plat::Pcm>();
  pcm->rate = format.rate;
  pcm->channels = 2;
  pcm->samples = fixtures::Tone(format.rate, 2, 440, 2000);
  for (int v = 0; v < mixer.VoiceCount(); ++v) {
    mixer.Load(v, pcm);
    mixer.SetLoopCount(v, 0);
    mixer.SetVolume(v, 100);
    mixer.Start(v);
  }
  std::vector<uint8_t> out(1024 * 4);
  for (auto _ : state) {
    mixer.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RenderFourteenVoices);

void BM_IdleFadeStep(benchmark::State& state) {
  plat::SetAudioDeviceFactory([] { return std::make_unique<plat::VirtualAudioDevice>(); });
  CQelSound layer;
  layer.Init(nullptr, 22050, 16, 2);
  for (auto _ : state) layer.UpdateFades();
  layer.Shutdown();
  plat::SetAudioDeviceFactory(nullptr);
}
BENCHMARK(BM_IdleFadeStep);

}  // namespace

BENCHMARK_MAIN();
