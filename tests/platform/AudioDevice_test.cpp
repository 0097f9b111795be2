/*
 * Runs sound output on a virtual clock and checks what comes out. The environment or a factory
 * chooses the device; the tests then advance the clock to let sound time pass. For file output
 * they close the device, parse the WAV file it wrote, and compare where the sound starts and ends
 * with the clock times at which it was made.
 */
#include "platform/sound/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/headless/VirtualAudioDevice.h"
#include "platform/sound/Beep.h"
#include "platform/sound/WavDecoder.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock); }
  void TearDown() override {
    ::unsetenv("BROKEL_AUDIO");
    ::unsetenv("BROKEL_AUDIO_FILE");
    // The clock is a member of the fixture, so the global pointer to it must be dropped before the
    // fixture is destroyed.
    plat::SetClock(nullptr);
  }
  // The process id keeps parallel runs apart; within one process the tag has to differ.
  std::string TempPath(const char* tag) {
    return (std::filesystem::temp_directory_path() / ("brokel-" + std::string(tag) + "-" + std::to_string(::getpid()) + ".wav"))
        .string();
  }
  plat::VirtualClock clock;
};

TEST_F(AudioDeviceTest, TheEnvironmentChoosesTheOutput) {
  ::setenv("BROKEL_AUDIO", "none", 1);
  EXPECT_EQ(plat::CreateAudioDevice(), nullptr);
  ::setenv("BROKEL_AUDIO", "Virtual", 1);
  auto virt = plat::CreateAudioDevice();
  ASSERT_NE(virt, nullptr);
  EXPECT_TRUE(virt->Open(plat::AudioFormat{22050, 16, 2}, 0));
  EXPECT_EQ(virt->Description(), "Virtual output");
  // The device was open at 16 bits. A refused format does not leave the earlier output running:
  // the device ends up closed and without a mixer.
  EXPECT_FALSE(virt->Open(plat::AudioFormat{22050, 24, 2}, 0));
  EXPECT_FALSE(virt->IsOpen());
  EXPECT_EQ(virt->GetMixer(), nullptr);
  ::setenv("BROKEL_AUDIO", "bogus", 1);
  EXPECT_EQ(plat::CreateAudioDevice(), nullptr);
  // A factory set by a test wins over the environment.
  plat::SetAudioDeviceFactory([] { return std::make_unique<plat::VirtualAudioDevice>(); });
  EXPECT_NE(plat::CreateAudioDevice(), nullptr);
  // The factory is global and would otherwise decide the device for later tests too.
  plat::SetAudioDeviceFactory(nullptr);
}

TEST_F(AudioDeviceTest, FileOutputHoldsTheBeepAtItsTime) {
  const std::string path = TempPath("beep");
  ::setenv("BROKEL_AUDIO", "file", 1);
  ::setenv("BROKEL_AUDIO_FILE", path.c_str(), 1);
  auto device = plat::CreateAudioDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->Open(plat::AudioFormat{11025, 8, 1}, 0));
  // The counter is not reset by the test, so only differences from this value are compared.
  const uint64_t beeps = plat::BeepCount();
  clock.AdvanceBy(250 * plat::kNsPerMs);
  plat::Beep();
  EXPECT_EQ(plat::BeepCount(), beeps + 1);
  // With the 250 ms before the beep this makes one full second, which is why the file must hold
  // exactly 11025 one-byte samples.
  clock.AdvanceBy(750 * plat::kNsPerMs);
  device->Close();
  plat::Beep();  // no output now: counted, not heard
  EXPECT_EQ(plat::BeepCount(), beeps + 2);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  std::filesystem::remove(path);
  plat::WavInfo info;
  ASSERT_TRUE(plat::ParseWav(bytes, &info));
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.dataSize, 11025u);
  std::vector<int16_t> pcm;
  // 8-bit WAV samples are unsigned with silence at 128. Taking that off and scaling by 256 gives
  // the signed 16-bit range SoundingFrames takes: 128 becomes 0 and 228 becomes 25600.
  for (uint64_t i = 0; i < info.dataSize; ++i) pcm.push_back(static_cast<int16_t>((bytes[info.dataOffset + i] - 128) * 256));
  auto span = fixtures::SoundingFrames(pcm, 1, 1500);
  ASSERT_TRUE(span.Found());
  // A start 250 ms in is frame 2756 at 11025 Hz; the 150 ms beep lasts about 1654 frames.
  EXPECT_NEAR(span.first, 11025 * 0.25, 3);
  EXPECT_NEAR(span.last - span.first, 11025 * 0.15, 6);
}

TEST_F(AudioDeviceTest, PushedStreamReachesTheFileAtItsTime) {
  const std::string path = TempPath("stream");
  plat::VirtualAudioDevice device(path);
  ASSERT_TRUE(device.Open(plat::AudioFormat{22050, 16, 2}, 0));
  clock.AdvanceBy(100 * plat::kNsPerMs);
  // Film sound at its own rate and layout, pushed ahead of time.
  auto tone = fixtures::Tone(44100, 1, 700, 200);
  EXPECT_EQ(device.GetMixer()->StreamPush(tone.data(), tone.size(), 44100, 1), tone.size());
  // Longer than the 200 ms tone, so the queue has time to run empty.
  clock.AdvanceBy(400 * plat::kNsPerMs);
  EXPECT_EQ(device.GetMixer()->StreamQueuedFrames(), 0);
  device.Close();

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  std::filesystem::remove(path);
  plat::WavInfo info;
  ASSERT_TRUE(plat::ParseWav(bytes, &info));
  // Two bytes per sample, left and right interleaved, so this holds two entries per frame. The
  // channel count passed to SoundingFrames makes its result count frames.
  std::vector<int16_t> pcm(info.dataSize / 2);
  std::memcpy(pcm.data(), bytes.data() + info.dataOffset, info.dataSize);
  auto span = fixtures::SoundingFrames(pcm, 2, 1500);
  ASSERT_TRUE(span.Found());
  // Pushed at 100 ms, the sound starts at frame 2205 of the 22050 Hz output, whatever its own rate
  // was.
  EXPECT_NEAR(span.first, 22050 * 0.1, 3);
  // The converter keeps its last few frames until more sound is pushed.
  EXPECT_NEAR(span.last - span.first, 22050 * 0.2, 25);
  EXPECT_NEAR(fixtures::PitchHz(pcm, 2, 22050, span.first, span.last), 700.0, 3.0);
}

}  // namespace
