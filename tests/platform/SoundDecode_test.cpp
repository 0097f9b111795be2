/*
 * Checks the path from WAV and MP3 bytes to PCM samples in a requested output format. ParseWav
 * walks the chunks and reports where the data lies, while DecodeWav and DecodeMp3 convert bits,
 * channels and rate. Where no resampling takes part, the WAV tests compare exact sample values;
 * where it does, length and pitch are compared within a margin.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sound/Mp3Decoder.h"
#include "platform/sound/WavDecoder.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

using fixtures::Chunk;
using fixtures::FmtBody;
using fixtures::RiffWave;

std::vector<uint8_t> Bytes(size_t n, uint8_t v = 0) { return std::vector<uint8_t>(n, v); }

// One row of the chunk walk test. Offset and size are in bytes; in refused rows the numbers are 0
// and are not compared.
struct WalkCase {
  const char* name;
  std::vector<uint8_t> file;
  bool accepted;
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
  uint64_t dataOffset;
  uint64_t dataSize;
};

TEST(WavChunkWalk, AcceptsPcmInAnyChunkOrderAndRefusesTheRest) {
  // 100 samples of 2 bytes make 200 data bytes after a 44-byte header.
  std::vector<uint8_t> canonical = fixtures::Wav(22050, 16, 1, std::vector<int16_t>(100, 7));
  std::vector<uint8_t> truncated = canonical;
  truncated.resize(44 + 51);  // half a frame too many: cut to whole frames
  std::vector<uint8_t> oversized = canonical;
  // Bytes 40 and 41 are the low half of the little-endian data size, which now claims 65535 bytes
  // where 200 follow.
  oversized[40] = 0xFF;  // data size far beyond the file
  oversized[41] = 0xFF;
  std::vector<uint8_t> badMark = canonical;
  badMark[8] = 'X';
  // Offsets add up chunk by chunk. In the LIST row, 12 bytes of RIFF header, 14 for LIST (8
  // header, 5 body, 1 pad), 24 for fmt (8 + 16) and the 8-byte data header put the samples at byte
  // 58. A walk that ignored the pad byte would look for the next chunk one byte too early.
  std::vector<WalkCase> cases = {
      {"canonical", canonical, true, 1, 22050, 16, 44, 200},
      {"list before fmt, odd pad", RiffWave({{"LIST", Bytes(5, 1)}, {"fmt ", FmtBody(1, 2, 44100, 16)}, {"data", Bytes(8)}}),
       true, 2, 44100, 16, 12 + 14 + 24 + 8, 8},
      {"data before fmt", RiffWave({{"data", Bytes(4)}, {"fmt ", FmtBody(1, 1, 11025, 8)}}), true, 1, 11025, 8, 20, 4},
      {"extended fmt body", RiffWave({{"fmt ", [] { auto b = FmtBody(1, 1, 8000, 8); b.resize(18); return b; }()},
                                      {"data", Bytes(3)}}),
       true, 1, 8000, 8, 12 + 26 + 8, 3},
      {"truncated data cut to frames", truncated, true, 1, 22050, 16, 44, 50},
      {"data size beyond the bytes", oversized, true, 1, 22050, 16, 44, 200},
      {"not WAVE", badMark, false, 0, 0, 0, 0, 0},
      {"no data chunk", RiffWave({{"fmt ", FmtBody(1, 1, 22050, 16)}}), false, 0, 0, 0, 0, 0},
      {"no fmt chunk", RiffWave({{"data", Bytes(4)}}), false, 0, 0, 0, 0, 0},
      {"short fmt", RiffWave({{"fmt ", Bytes(12)}, {"data", Bytes(4)}}), false, 0, 0, 0, 0, 0},
      {"compressed tag", RiffWave({{"fmt ", FmtBody(2, 1, 22050, 4)}, {"data", Bytes(4)}}), false, 0, 0, 0, 0, 0},
      {"24 bits", RiffWave({{"fmt ", FmtBody(1, 1, 22050, 24)}, {"data", Bytes(6)}}), false, 0, 0, 0, 0, 0},
      {"three channels", RiffWave({{"fmt ", FmtBody(1, 3, 22050, 16)}, {"data", Bytes(6)}}), false, 0, 0, 0, 0, 0},
      {"rate 0", RiffWave({{"fmt ", FmtBody(1, 1, 0, 16)}, {"data", Bytes(6)}}), false, 0, 0, 0, 0, 0},
      {"only the header", Bytes(12), false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::WavInfo info;
    bool ok = plat::ParseWav(c.file, &info);
    ASSERT_EQ(ok, c.accepted);
    if (!ok) continue;
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.bits, c.bits);
    EXPECT_EQ(info.dataOffset, c.dataOffset);
    EXPECT_EQ(info.dataSize, c.dataSize);
    // A reader may index the whole reported range without running off the file, even where the
    // size field claims more.
    EXPECT_LE(info.dataOffset + info.dataSize, c.file.size());
  }
}

TEST(WavDecode, SampleValuesSurviveBitsAndChannelMapping) {
  const plat::AudioFormat stereo{22050, 16, 2};
  // 16-bit mono: every sample lands on both sides unchanged.
  auto pcm = plat::DecodeWav(fixtures::Wav(22050, 16, 1, {1000, -1000, 32767, -32768}), stereo);
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{1000, 1000, -1000, -1000, 32767, 32767, -32768, -32768}));
  // 8-bit is unsigned around 128.
  pcm = plat::DecodeWav(fixtures::RiffWave({{"fmt ", fixtures::FmtBody(1, 1, 22050, 8)}, {"data", {128, 255, 0}}}),
                        stereo);
  ASSERT_TRUE(pcm);
  // (255 - 128) * 256 is 127 * 256 and (0 - 128) * 256 is -32768, each written to both channels.
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));
  // Stereo to a mono output averages.
  pcm = plat::DecodeWav(fixtures::Wav(22050, 16, 2, {1000, 3000}), plat::AudioFormat{22050, 16, 1});
  ASSERT_TRUE(pcm);
  EXPECT_EQ(pcm->samples, (std::vector<int16_t>{2000}));
}

TEST(WavDecode, ResamplingKeepsDurationAndPitch) {
  struct Case {
    int inRate, bits, outRate;
  };
  for (Case c : {Case{11025, 8, 44100}, Case{22050, 16, 44100}, Case{44100, 16, 22050}, Case{8000, 16, 22050}}) {
    SCOPED_TRACE(testing::Message() << c.inRate << " Hz " << c.bits << " bits to " << c.outRate);
    auto pcm = plat::DecodeWav(fixtures::Wav(c.inRate, c.bits, 1, fixtures::Tone(c.inRate, 1, 440, 500)),
                               plat::AudioFormat{c.outRate, 16, 2});
    ASSERT_TRUE(pcm);
    // Half a second at the output rate: for 44100 Hz that is 22050 frames, give or take 88.
    EXPECT_NEAR(static_cast<double>(pcm->Frames()), c.outRate * 0.5, c.outRate * 0.002);
    // A wrong resampling ratio would shift the pitch away from 440 Hz.
    EXPECT_NEAR(fixtures::PitchHz(pcm->samples, 2, c.outRate, 0, pcm->Frames()), 440.0, 2.0);
  }
}

TEST(Mp3Decode, SilentFramesDecodeToTheirDuration) {
  auto pcm = plat::DecodeMp3(fixtures::Mp3SilentFrames(38), plat::AudioFormat{44100, 16, 2});
  ASSERT_TRUE(pcm);
  // 38 frames of 1152 samples; the decoder may hold back its start-up delay.
  EXPECT_NEAR(static_cast<double>(pcm->Frames()), 38 * 1152, 1152 * 2);
  EXPECT_FALSE(fixtures::SoundingFrames(pcm->samples, 2, 0).Found());
  auto half = plat::DecodeMp3(fixtures::Mp3SilentFrames(38), plat::AudioFormat{22050, 16, 1});
  ASSERT_TRUE(half);
  // Half the output rate gives half the frames for the same duration.
  EXPECT_NEAR(static_cast<double>(half->Frames()), pcm->Frames() / 2.0, 64);
}

TEST(Mp3Decode, DataThatIsNoMp3DecodesToNothing) {
  std::vector<uint8_t> text(5000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("not a sound "[i % 12]);
  // No bytes, three bytes that look like the start of a frame sync, repeated text and a valid WAV
  // file: the decoder must find no sound in them.
  for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>(3, 0xFF), text,
                            fixtures::Wav(22050, 16, 1, fixtures::Tone(22050, 1, 440, 100))}) {
    EXPECT_FALSE(plat::DecodeMp3(bytes, plat::AudioFormat{22050, 16, 2}));
  }
}

TEST(Mp3Decode, ToneKeepsItsPitchAndLength) {
  auto mp3 = fixtures::ToneMp3(1000, 600, 22050);
  if (!mp3) GTEST_SKIP() << "no MP3 encoder installed";
  auto pcm = plat::DecodeMp3(*mp3, plat::AudioFormat{44100, 16, 2});
  ASSERT_TRUE(pcm);
  // The threshold of 2000 leaves out near silence before and after the tone, so the span measures
  // the tone itself: 0.6 s is 26460 frames, with a margin of 1323.
  auto span = fixtures::SoundingFrames(pcm->samples, 2, 2000);
  ASSERT_TRUE(span.Found());
  EXPECT_NEAR(static_cast<double>(span.last - span.first), 44100 * 0.6, 44100 * 0.03);
  EXPECT_NEAR(fixtures::PitchHz(pcm->samples, 2, 44100, span.first, span.last), 1000.0, 5.0);
}

}  // namespace
