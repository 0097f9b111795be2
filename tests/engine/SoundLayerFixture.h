/*
 * Tests derive from this fixture to drive a real sound layer without audio hardware or real time.
 * Its setup installs only the clock and the device factory; a test calls Open itself, so it can
 * still set noDevice or capturePath beforehand. The fixture owns the sounds it makes, while the
 * layer is handed raw pointers to them.
 */
#pragma once
// A sound layer opened on the virtual output under a virtual clock, with
// helpers to make registered sounds from fixture files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/CQelSound.h"
#include "engine/CSound.h"
#include "platform/Clock.h"
#include "platform/headless/VirtualAudioDevice.h"
#include "tests/fixtures/SoundFiles.h"

class SoundLayerTest : public ::testing::Test {
 protected:
  static constexpr int kRate = 22050;

  void SetUp() override {
    plat::SetClock(&clock);
    plat::SetAudioDeviceFactory([this]() -> std::unique_ptr<plat::AudioDevice> {
      if (noDevice) return nullptr;
      return std::make_unique<plat::VirtualAudioDevice>(capturePath);
    });
  }
  void TearDown() override {
    // The layer goes before the sounds because it was given raw pointers to them.
    layer.reset();
    sounds.clear();
    plat::SetAudioDeviceFactory(nullptr);
    plat::SetClock(nullptr);
  }

  // A failed ASSERT here returns only from Open, so the calling test runs on.
  void Open(uint32_t rate = kRate) {
    layer = std::make_unique<CQelSound>();
    ASSERT_EQ(layer->Init(nullptr, rate, 16, 2), 1);
  }

  // A registered sound of `kind` holding `bytes` in the given format.
  CSound* Sound(uint32_t id, uint32_t kind, std::vector<uint8_t> bytes, int32_t format = SOUND_FORMAT_WAV) {
    auto s = std::make_unique<CSound>();
    s->id = id;
    s->kind = kind;
    uint8_t* block = s->AllocateData(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block);
    s->SetFormat(format);
    s->SetReady(1);
    CSound* raw = s.get();
    sounds.push_back(std::move(s));
    // A sound made before Open is kept but not registered; the test must then register it itself.
    if (layer) layer->RegisterSound(raw, 0);
    return raw;
  }
  // A tone WAV of `ms` milliseconds at the layer's rate.
  CSound* ToneSound(uint32_t id, uint32_t kind, int ms, int hz = 1000) {
    return Sound(id, kind, fixtures::Wav(kRate, 16, 1, fixtures::Tone(kRate, 1, hz, ms)));
  }

  SoundPlayParams Once(uint32_t id) {
    SoundPlayParams p;
    p.soundId = id;
    return p;
  }

  void AdvanceMs(int64_t ms) { clock.AdvanceBy(ms * plat::kNsPerMs); }
  int SampleVolume(uint32_t id) {
    SoundEntry* e = Entry(id);
    // Gives -1 both when the id has no entry and when its entry holds no sample.
    return e && e->sample != kNoSample ? layer->GetDriver()->GetMixer()->Volume(e->sample) : -1;
  }
  SoundEntry* Entry(uint32_t id) {
    // Speech is searched first, then music, then effects, and the first match wins.
    for (auto* t : {&layer->speechTable, &layer->musicTable, &layer->effectTable}) {
      auto it = t->find(id);
      if (it != t->end()) return it->second;
    }
    return nullptr;
  }

  plat::VirtualClock clock;
  bool noDevice = false;
  std::string capturePath;
  std::unique_ptr<CQelSound> layer;
  std::vector<std::unique_ptr<CSound>> sounds;
};
