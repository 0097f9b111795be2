/*
 * Mixes voices, a pushed stream and a beep into PCM output and checks what is rendered. Most tests
 * load a voice, start it, call Mix for a number of frames and compare the samples, so playback
 * moves on just as far as frames are rendered. One test lets a virtual clock do the rendering, and
 * the last has a second thread call Mix while the test's own thread controls the voices.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/sound/Mixer.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

using plat::Mixer;
using plat::VoiceState;

constexpr int kRate = 1000;  // one frame per millisecond keeps the arithmetic plain
// One frame is 2 bytes and lasts 1 ms, so after four frames PositionMs is 4 and PositionBytes is
// 8.
const plat::AudioFormat kMono16{kRate, 16, 1};

// Samples count up from base, so a rendered value names its source: with base 1, the value 5 in
// mono is frame 4.
std::shared_ptr<const plat::Pcm> Ramp(int frames, int channels = 1, int16_t base = 1) {
  auto p = std::make_shared<plat::Pcm>();
  p->rate = kRate;
  p->channels = channels;
  for (int i = 0; i < frames * channels; ++i) p->samples.push_back(static_cast<int16_t>(base + i));
  return p;
}

// For 16-bit formats only, since the bytes Mix writes are read as int16_t. The result holds frames
// times channels samples, interleaved.
std::vector<int16_t> Render(Mixer& m, size_t frames) {
  std::vector<int16_t> out(frames * m.Format().channels);
  m.Mix(reinterpret_cast<uint8_t*>(out.data()), frames);
  return out;
}

TEST(MixerThreaded, PlaysItsDataOnceAndIsDoneExactlyAtTheEnd) {
  Mixer m(kMono16);
  EXPECT_EQ(m.VoiceCount(), 14);
  ASSERT_TRUE(m.Load(3, Ramp(10)));
  EXPECT_EQ(m.State(3), VoiceState::Stopped);
  EXPECT_EQ(Render(m, 4), (std::vector<int16_t>{0, 0, 0, 0}));  // loaded, not started
  m.Start(3);
  EXPECT_EQ(Render(m, 4), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(m.PositionMs(3), 4);
  EXPECT_EQ(m.PositionBytes(3), 8);
  EXPECT_EQ(m.LengthMs(3), 10);
  EXPECT_EQ(Render(m, 6), (std::vector<int16_t>{5, 6, 7, 8, 9, 10}));
  // Done as soon as the last frame has been rendered.
  EXPECT_EQ(m.State(3), VoiceState::Done);
  EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{0}));
}

// The loop count is the total number of passes, with 0 for endless, and an end of -1 means the end
// of the data. Offsets are bytes, rounded down to whole frames: bytes 3 to 7 become frames 1 to 3,
// end excluded, which hold the values 2 and 3.
TEST(MixerThreaded, LoopBlocksAndCounts) {
  struct Case {
    const char* name;
    int64_t startByte, endByte;
    int count;
    std::vector<int16_t> expect;
    VoiceState after;
  };
  std::vector<Case> cases = {
      {"whole, twice", 0, -1, 2, {1, 2, 3, 4, 1, 2, 3, 4, 0, 0}, VoiceState::Done},
      {"block 1..3, three times", 2, 6, 3, {2, 3, 2, 3, 2, 3, 0, 0, 0, 0}, VoiceState::Done},
      {"from 2 to the end, endless", 4, -1, 0, {3, 4, 3, 4, 3, 4, 3, 4, 3, 4}, VoiceState::Playing},
      {"odd bytes round down to frames", 3, 7, 2, {2, 3, 2, 3, 0, 0, 0, 0, 0, 0}, VoiceState::Done},
      {"empty block ends at once", 6, 6, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, VoiceState::Done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mixer m(kMono16);
    ASSERT_TRUE(m.Load(1, Ramp(4)));
    m.SetLoopBlock(1, c.startByte, c.endByte);
    m.SetPositionBytes(1, c.startByte);
    m.SetLoopCount(1, c.count);
    m.Start(1);
    EXPECT_EQ(Render(m, 10), c.expect);
    EXPECT_EQ(m.State(1), c.after);
  }
}

TEST(MixerThreaded, PauseResumeEndAndInit) {
  Mixer m(kMono16);
  ASSERT_TRUE(m.Load(2, Ramp(6)));
  m.Start(2);
  Render(m, 2);
  m.Pause(2);
  EXPECT_EQ(m.State(2), VoiceState::Stopped);
  EXPECT_EQ(Render(m, 3), (std::vector<int16_t>{0, 0, 0}));
  m.Resume(2);
  // Pause kept the position: two frames were played before it, so the third and fourth follow.
  EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{3, 4}));
  m.End(2);
  EXPECT_EQ(m.State(2), VoiceState::Done);
  EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{0, 0}));
  m.Resume(2);  // nothing to resume once ended
  EXPECT_EQ(m.State(2), VoiceState::Done);
  // Volume and loop count are changed so that Init has something to reset: back to volume 127 and
  // a single pass.
  m.SetVolume(2, 5);
  m.SetLoopCount(2, 0);
  m.Init(2);
  EXPECT_EQ(m.Volume(2), 127);
  ASSERT_TRUE(m.Load(2, Ramp(2)));
  m.Start(2);
  EXPECT_EQ(Render(m, 3), (std::vector<int16_t>{1, 2, 0}));  // one pass again after Init
  // Wrong layout and bad voice numbers are refused.
  EXPECT_FALSE(m.Load(2, Ramp(2, 2)));
  EXPECT_FALSE(m.Load(14, Ramp(2)));
  EXPECT_EQ(m.State(-1), VoiceState::Done);
}

TEST(MixerThreaded, VolumesScaleAndTheSumSaturates) {
  Mixer m(plat::AudioFormat{kRate, 16, 2});
  auto loud = std::make_shared<plat::Pcm>();
  loud->rate = kRate;
  loud->channels = 2;
  loud->samples = {30000, -30000, 30000, -30000};
  ASSERT_TRUE(m.Load(1, loud));
  ASSERT_TRUE(m.Load(2, loud));
  m.Start(1);
  m.Start(2);
  // The sum 60000 is clipped to 32767 and -60000 to -32768 instead of wrapping round.
  EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{32767, -32768}));
  m.SetVolume(1, 0);
  m.SetVolume(2, 200);  // clamped to 127
  EXPECT_EQ(m.Volume(2), 127);
  m.SetVolume(2, 127 / 2);
  // 127 / 2 is 63, and 30000 * 63 / 127 gives 14881, cut toward zero for both signs. Voice 1 is at
  // volume 0, so only voice 2 is heard.
  EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{30000 * 63 / 127, -30000 * 63 / 127}));
}

TEST(MixerThreaded, EightBitOutputIsUnsigned) {
  Mixer m(plat::AudioFormat{kRate, 8, 1});
  auto p = std::make_shared<plat::Pcm>();
  p->rate = kRate;
  p->channels = 1;
  p->samples = {0, 32767, -32768, 256};
  ASSERT_TRUE(m.Load(0, p));
  m.Start(0);
  std::vector<uint8_t> out(5);
  m.Mix(out.data(), out.size());
  // Each sample keeps its high byte and is shifted up by 128: 32767 gives 127 + 128 = 255, and 256
  // gives 1 + 128 = 129. The fifth frame lies past the end, and silence is 128 here, not 0.
  EXPECT_EQ(out, (std::vector<uint8_t>{128, 255, 0, 129, 128}));
}

TEST(MixerThreaded, PeakFollowsThePosition) {
  Mixer m(kMono16);
  auto p = std::make_shared<plat::Pcm>();
  p->rate = kRate;
  p->channels = 1;
  p->samples.assign(100, 0);
  for (int i = 50; i < 60; ++i) p->samples[i] = static_cast<int16_t>(i % 2 ? 9000 : -9000);
  ASSERT_TRUE(m.Load(0, p));
  EXPECT_EQ(m.Peak(0, 23), 0);  // first 23 ms are quiet
  m.Start(0);
  Render(m, 40);
  // At position 40 a look 23 ms ahead would reach the burst at frame 50, so 0 shows that the peak
  // does not look that far forward.
  EXPECT_EQ(m.Peak(0, 23), 0);
  Render(m, 15);
  EXPECT_EQ(m.Peak(0, 23), 9000);
  Render(m, 30);  // position 85: the burst lies more than 23 ms back
  EXPECT_EQ(m.Peak(0, 23), 0);
  EXPECT_EQ(m.Peak(5, 23), 0);  // no data
}

TEST(MixerThreaded, StreamInputIsConvertedQueuedPausedAndFlushed) {
  Mixer m(plat::AudioFormat{2000, 16, 2});
  std::vector<int16_t> mono = {100, 200, 300, 400};
  EXPECT_EQ(m.StreamPush(mono.data(), 4, 2000, 1), 4u);
  EXPECT_EQ(m.StreamQueuedFrames(), 4);
  EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{100, 100, 200, 200}));
  m.StreamPause(true);
  EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{0, 0}));
  m.StreamPause(false);
  m.SetStreamVolume(0);
  EXPECT_EQ(Render(m, 1), (std::vector<int16_t>{0, 0}));  // drained silently
  m.StreamFlush();
  EXPECT_EQ(m.StreamQueuedFrames(), 0);
  // Another rate is resampled: twice the frames at half the input rate.
  std::vector<int16_t> tone = fixtures::Tone(1000, 1, 50, 200);
  m.StreamPush(tone.data(), tone.size(), 1000, 1);
  EXPECT_NEAR(static_cast<double>(m.StreamQueuedFrames()), 400, 40);
}

TEST(MixerThreaded, BeepIsAShortToneOfItsOwn) {
  Mixer m(plat::AudioFormat{44100, 16, 1});
  m.Beep();
  std::vector<int16_t> out = Render(m, 44100 / 2);
  auto span = fixtures::SoundingFrames(out, 1, 1000);
  ASSERT_TRUE(span.Found());
  EXPECT_LT(span.first, 100);
  EXPECT_NEAR(static_cast<double>(span.last), 44100 * 0.15, 100);
  // The beep occupies no voice: all of them still report Done, the state of a voice without data.
  for (int v = 0; v < m.VoiceCount(); ++v) EXPECT_EQ(m.State(v), VoiceState::Done);
}

TEST(MixerThreaded, ClockDrivenRenderingFollowsVirtualTime) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  {
    // The inner block ends the mixer's life before the clock is taken away below.
    Mixer m(kMono16);
    std::vector<int16_t> sink;
    m.DriveByClock([&](const uint8_t* b, size_t n) {
      auto* s = reinterpret_cast<const int16_t*>(b);
      sink.insert(sink.end(), s, s + n / 2);
    });
    ASSERT_TRUE(m.Load(1, Ramp(30)));
    clock.AdvanceBy(5 * plat::kNsPerMs);
    m.Start(1);  // renders the first 5 ms of silence before starting
    clock.AdvanceBy(29 * plat::kNsPerMs);
    EXPECT_EQ(m.State(1), VoiceState::Playing);
    EXPECT_EQ(m.PositionMs(1), 29);
    clock.AdvanceBy(1 * plat::kNsPerMs);
    EXPECT_EQ(m.State(1), VoiceState::Done);  // ends at exactly 30 ms of play
    clock.AdvanceBy(10 * plat::kNsPerMs);
    // The callback refers to sink, which is destroyed before m, so the driving stops while sink
    // still exists.
    m.StopDriving();
    // 5 ms of silence, 30 of ramp and 10 after the end make 45 frames.
    ASSERT_EQ(sink.size(), 45u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sink[i], 0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(sink[5 + i], i + 1);
    EXPECT_EQ(m.FramesRendered(), 45u);
  }
  plat::SetClock(nullptr);
}

// A device callback thread renders while the game thread drives the voices.
TEST(MixerThreaded, RenderingThreadAndControllingThreadDoNotRace) {
  Mixer m(plat::AudioFormat{8000, 16, 2});
  auto pcm = std::make_shared<plat::Pcm>();
  pcm->rate = 8000;
  pcm->channels = 2;
  pcm->samples = fixtures::Tone(8000, 2, 300, 50);
  std::atomic<bool> stop{false};
  std::atomic<int> rendered{0};
  std::thread device([&] {
    std::vector<uint8_t> buf(256 * 4);
    while (!stop.load()) {
      m.Mix(buf.data(), 256);
      rendered.fetch_add(1);
    }
  });
  for (int round = 0; round < 2000; ++round) {
    // Voices 1 to 13 take turns, leaving voice 0 out. As 13 and 5 share no factor, each voice
    // meets each remainder of round % 5 within 65 rounds.
    int v = 1 + round % 13;
    if (m.State(v) == VoiceState::Done) {
      m.Init(v);
      ASSERT_TRUE(m.Load(v, pcm));
      m.SetVolume(v, round % 128);
      // A count of 0 loops endlessly, so such a voice is Done again only after End.
      m.SetLoopCount(v, round % 3);
      m.Start(v);
    } else if (round % 5 == 0) {
      m.Pause(v);
    } else if (round % 5 == 1) {
      m.Resume(v);
    } else if (round % 7 == 0) {
      m.End(v);
    }
    (void)m.Peak(v, 23);
    (void)m.PositionMs(v);
    if (round % 50 == 0) m.Beep();
    if (round % 20 == 0) m.StreamPush(pcm->samples.data(), 100, 8000, 2);
  }
  while (rendered.load() < 10) std::this_thread::yield();
  stop = true;
  device.join();
  // Sample values are not checked; a data race would show as a crash or in a tool such as
  // ThreadSanitizer.
  SUCCEED();
}

}  // namespace
