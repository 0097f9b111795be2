// The real output path: the sound layer on the sdl output, with SDL's disk
// driver writing what the device plays to a raw file in real time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "engine/CQelSound.h"
#include "engine/CSound.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/sound/AudioDevice.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

// The tones, the device setup and the time conversion all use this rate, so a frame number in the
// file times 1000/22050 (about 0.045) is its time in ms.
constexpr int kRate = 22050;

// AllocateData supplies the buffer that the copy fills, and the sound is marked ready last, once
// data and format are in place. The caller owns the result while the layer is given a raw pointer,
// so the sound has to be declared before the layer and outlive it.
std::unique_ptr<CSound> MakeSound(uint32_t id, uint32_t kind, const std::vector<uint8_t>& bytes, int32_t format) {
  auto s = std::make_unique<CSound>();
  s->id = id;
  s->kind = kind;
  std::copy(bytes.begin(), bytes.end(), s->AllocateData(bytes.size()));
  s->SetFormat(format);
  s->SetReady(1);
  return s;
}

TEST(SdlDiskAudio, WavAndMp3AreWrittenAtTheirTimes) {
  auto mp3 = fixtures::ToneMp3(500, 300, kRate);
  if (!mp3) GTEST_SKIP() << "no MP3 encoder installed";
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("brokel-sdl-disk-" + std::to_string(::getpid()) + ".raw"))
                              .string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("BROKEL_AUDIO", "sdl", 1);
  plat::SetAudioDeviceFactory(nullptr);

  auto wav = MakeSound(0x800301, KIND_EFFECT_SOUND, fixtures::Wav(kRate, 16, 1, fixtures::Tone(kRate, 1, 1000, 300)),
                       SOUND_FORMAT_WAV);
  auto music = MakeSound(0x2000003, KIND_MUSIC_SOUND, *mp3, SOUND_FORMAT_MP3);
  int64_t wavAt = 0, mp3At = 0, openAt = 0;
  {
    CQelSound layer;
    // Taken just before Init opens the device, so the times below count from about where the raw
    // file begins.
    openAt = plat::NowMs();
    ASSERT_EQ(layer.Init(nullptr, kRate, 16, 2), 1);
    EXPECT_EQ(layer.GetDriver()->Description(), "SDL disk");
    layer.SetMusicVolume(127);
    layer.SetEffectVolume(127);
    ASSERT_EQ(layer.RegisterSound(wav.get(), 0), 1);
    ASSERT_EQ(layer.RegisterSound(music.get(), 0), 1);
    plat::Sleep(200);
    SoundPlayParams p;
    p.soundId = wav->id;
    wavAt = plat::NowMs() - openAt;
    ASSERT_EQ(layer.PlaySound(p), 1);
    // The 300 ms tone ends well inside this wait, which leaves about 200 ms of silence to tell the
    // two sounds apart in the file.
    plat::Sleep(500);
    p.soundId = music->id;
    mp3At = plat::NowMs() - openAt;
    ASSERT_EQ(layer.PlaySound(p), 1);
    plat::Sleep(600);
    EXPECT_FALSE(layer.IsSoundPlaying(wav->id));
    EXPECT_FALSE(layer.IsSoundPlaying(music->id));
    layer.Shutdown();
  }
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  ::unsetenv("BROKEL_AUDIO");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(out, bytes));
  std::filesystem::remove(out);
  // The file is headerless interleaved 16-bit stereo: two bytes a sample, two samples a frame.
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  const double frameMs = 1000.0 / kRate;
  ASSERT_GT(pcm.size() / 2, static_cast<size_t>(kRate));  // more than a second was written

  // The device renders a buffer ahead, so a sound lands up to a few buffers
  // (46 ms each) after it was started.
  auto first = fixtures::SoundingFrames(pcm, 2, 1500, 0, static_cast<int64_t>((mp3At - 100) / frameMs));
  // The search stopped 100 ms before the MP3 was started, so the second tone cannot be taken for
  // part of the first.
  ASSERT_TRUE(first.Found());
  EXPECT_NEAR(first.first * frameMs, static_cast<double>(wavAt), 150);
  EXPECT_NEAR((first.last - first.first) * frameMs, 300, 5);
  EXPECT_NEAR(fixtures::PitchHz(pcm, 2, kRate, first.first, first.last), 1000.0, 5.0);

  auto second = fixtures::SoundingFrames(pcm, 2, 1500, first.last + 1);
  ASSERT_TRUE(second.Found());
  // Both sounds carry the device's delay, so their distance is held to a tighter limit than the
  // absolute start.
  EXPECT_NEAR((second.first - first.first) * frameMs, static_cast<double>(mp3At - wavAt), 100);
  // MP3 codes blocks of 576 samples at this rate, about 26 ms, so its edges are less exact than
  // the WAV's.
  EXPECT_NEAR((second.last - second.first) * frameMs, 300, 30);
  EXPECT_NEAR(fixtures::PitchHz(pcm, 2, kRate, second.first, second.last), 500.0, 5.0);
}

}  // namespace
