/*
 * Plays a small generated film through Film and checks its pictures, timing, sound and the bytes
 * it reads. PackFilm puts the film between filler bytes in a WatchedFile, which notes the range
 * that reads touch, so a test can tell whether Film stayed inside the part it was given. The usual
 * round is DecodeFrame, then CopyTo if the picture is wanted, then NextFrame. Time comes from a
 * virtual clock that the fixture installs for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/sound/Mixer.h"
#include "platform/video/Film.h"
#include "tests/fixtures/Films.h"

namespace {

using plat::Film;

// Records the furthest byte any read touched.
class WatchedFile final : public plat::IFile {
 public:
  explicit WatchedFile(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  uint64_t Read(void* dst, uint64_t n) override { return inner_.Read(dst, n); }
  bool Seek(int64_t offset, plat::SeekFrom from) override { return inner_.Seek(offset, from); }
  uint64_t Tell() const override { return inner_.Tell(); }
  uint64_t Size() const override { return inner_.Size(); }
  uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) override {
    uint64_t got = inner_.ReadAt(offset, dst, n);
    // Only bytes really delivered count; a read that returns nothing leaves the marks as they are.
    if (got) {
      lowest = std::min(lowest, offset);
      highest = std::max(highest, offset + got);
    }
    return got;
  }
  // The marks start at opposite extremes, so the first read sets both.
  uint64_t lowest = UINT64_MAX;
  uint64_t highest = 0;

 private:
  plat::MemoryFile inner_;
};

// A null file means that the test film could not be made; tests check it before using the rest.
struct Packed {
  std::vector<uint8_t> film;
  uint64_t offset = 0;
  std::unique_ptr<WatchedFile> file;
};

// The film between two blocks of other bytes, as an archive part sits.
Packed PackFilm(const fixtures::FilmSpec& spec) {
  Packed p;
  auto film = fixtures::TestFilm(spec);
  if (!film) return p;
  p.film = *film;
  // Not zero, so a reader that forgets to add the offset lands in the filler instead of the film.
  p.offset = 777;
  std::vector<uint8_t> bytes(p.offset + film->size() + 5000, 0xCD);
  std::fill_n(bytes.begin(), p.offset, uint8_t{0xAB});
  std::copy(film->begin(), film->end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.offset));
  p.file = std::make_unique<WatchedFile>(std::move(bytes));
  return p;
}

// Scales the five red bits back to 0 to 248 in steps of 8: 0xF800 gives 31, then 248. The lost low
// bits are one reason the comparison below allows a difference of 8.
int RedOf565(uint16_t px) { return (px >> 11) << 3; }

class FilmTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetClock(&clock_); }
  void TearDown() override { plat::SetClock(nullptr); }
  plat::VirtualClock clock_;
};

TEST_F(FilmTest, DecodesEveryFrameOfAFilmInsideALargerFileAndReadsOnlyItsPart) {
  Packed p = PackFilm({});
  ASSERT_TRUE(p.file) << "ffmpeg could not make the test film";
  auto film = Film::Open(*p.file, p.offset, p.film.size(), nullptr);
  ASSERT_TRUE(film);
  EXPECT_EQ(film->Width(), 64);
  EXPECT_EQ(film->Height(), 48);
  EXPECT_EQ(film->FrameCount(), 10);
  EXPECT_DOUBLE_EQ(film->FrameRate(), 10.0);
  EXPECT_EQ(film->CurrentFrame(), 1);

  std::vector<uint16_t> screen(64 * 48);
  for (int n = 1; n <= 10; ++n) {
    ASSERT_EQ(film->CurrentFrame(), n);
    ASSERT_TRUE(film->DecodeFrame()) << n;
    film->CopyTo(screen.data(), 64 * 2, 64, 48, 0, 0, true);
    EXPECT_NEAR(RedOf565(screen[10 * 64 + 10]), fixtures::FilmFrameRed(n), 8) << n;
    // The last frame is not stepped past, so the current number stays within the count.
    if (n < 10) film->NextFrame();
  }
  EXPECT_GE(p.file->lowest, p.offset);
  EXPECT_LE(p.file->highest, p.offset + p.film.size());
}

TEST_F(FilmTest, AWindowCutShortEndsEarlyAndNeverReadsPastIt) {
  Packed p = PackFilm({});
  ASSERT_TRUE(p.file);
  const uint64_t part = p.film.size() / 2;
  auto film = Film::Open(*p.file, p.offset, part, nullptr);
  // Half a film may be refused at once or open and run out early; both are accepted, as long as no
  // read passes the cut.
  if (film) {
    int decoded = 0;
    // The limit of 20 ends the loop even if decoding never fails.
    while (decoded < 20 && film->DecodeFrame()) {
      ++decoded;
      film->NextFrame();
    }
    EXPECT_LT(decoded, 10);
    // The frame that did not decode is now the last one.
    EXPECT_EQ(film->FrameCount(), film->CurrentFrame());
  }
  EXPECT_LE(p.file->highest, p.offset + part);
}

TEST_F(FilmTest, RefusesWhatIsNotAFilm) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t offset, size;
  };
  std::vector<uint8_t> noise(4096);
  // The product is shifted before the cast keeps its low byte: for i = 1, 7919 >> 3 is 989, which
  // becomes 221.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
  const Case cases[] = {
      {"noise", noise, 0, noise.size()},
      {"empty window", noise, 100, 0},
      {"offset past the end", noise, 5000, 100},
  };
  for (const Case& c : cases) {
    plat::MemoryFile file(c.bytes);
    EXPECT_FALSE(Film::Open(file, c.offset, c.size, nullptr)) << c.name;
  }
}

TEST_F(FilmTest, CopiesClippedToTheTarget) {
  Packed p = PackFilm({});
  ASSERT_TRUE(p.file);
  auto film = Film::Open(*p.file, p.offset, p.film.size(), nullptr);
  ASSERT_TRUE(film);
  ASSERT_TRUE(film->DecodeFrame());
  struct Case {
    const char* name;
    int x, y;
  };
  const Case cases[] = {{"hanging over the right and bottom", 20, 30},
                        {"hanging over the left and top", -40, -20},
                        {"wholly outside", 200, 0}};
  constexpr int kW = 50, kH = 40, kPitch = 60;  // a pitch wider than the row
  for (const Case& c : cases) {
    // One row more than the target and ten pixels more per row, all preset to 0x1234, so a write
    // past the right or bottom edge shows up.
    std::vector<uint16_t> target(kPitch * (kH + 1), 0x1234);
    film->CopyTo(target.data(), kPitch * 2, kW, kH, c.x, c.y, true);
    for (int y = 0; y <= kH; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        // The part of the 64x48 picture that falls on the 50x40 target: at (20, 30) columns 20 to
        // 49 and rows 30 to 39, at (-40, -20) columns 0 to 23 and rows 0 to 27, at (200, 0)
        // nothing.
        const bool inside = x < kW && y < kH && x >= c.x && x < c.x + 64 && y >= c.y && y < c.y + 48;
        const uint16_t px = target[y * kPitch + x];
        if (inside)
          EXPECT_NE(px, 0x1234) << c.name << " " << x << "," << y;
        else
          ASSERT_EQ(px, 0x1234) << c.name << " " << x << "," << y;
      }
    }
  }
}

TEST_F(FilmTest, PacedByTheClockWithPausedTimeLeftOut) {
  Packed p = PackFilm({});
  ASSERT_TRUE(p.file);
  auto film = Film::Open(*p.file, p.offset, p.film.size(), nullptr);
  ASSERT_TRUE(film);
  clock_.AdvanceBy(5 * plat::kNsPerMs);  // opening long before playing does not count
  ASSERT_TRUE(film->DecodeFrame());
  // Time counts from the start of playing, not from Open, so the first frame is due at once
  // despite the 5 ms before it.
  EXPECT_EQ(film->NsUntilDue(), 0);
  film->NextFrame();
  // At 10 frames per second the second frame is due 100 ms after the first.
  EXPECT_EQ(film->NsUntilDue(), 100 * plat::kNsPerMs);
  clock_.AdvanceBy(30 * plat::kNsPerMs);
  EXPECT_EQ(film->NsUntilDue(), 70 * plat::kNsPerMs);
  film->Pause(true);
  clock_.AdvanceBy(500 * plat::kNsPerMs);
  EXPECT_EQ(film->NsUntilDue(), 70 * plat::kNsPerMs);
  film->Pause(false);
  // The 500 ms spent paused are left out for good, not caught up on resuming.
  EXPECT_EQ(film->NsUntilDue(), 70 * plat::kNsPerMs);
  clock_.AdvanceBy(100 * plat::kNsPerMs);
  // 30 ms late by now, which reads as 0 and not as a negative time.
  EXPECT_EQ(film->NsUntilDue(), 0);
}

TEST_F(FilmTest, SoundGoesToTheStreamInputPausesWithTheFilmAndStopsWithIt) {
  Packed p = PackFilm({});
  ASSERT_TRUE(p.file);
  // Declared before the film, so it outlives the film that holds a pointer to it.
  plat::Mixer mixer(plat::AudioFormat{22050, 16, 2});
  auto film = Film::Open(*p.file, p.offset, p.film.size(), &mixer);
  ASSERT_TRUE(film);
  // Nothing is mixed during these frames, so their sound stays in the queue.
  for (int n = 0; n < 5; ++n) {
    ASSERT_TRUE(film->DecodeFrame());
    film->NextFrame();
  }
  EXPECT_GT(mixer.StreamQueuedFrames(), 0);
  // Two samples for each of the 256 stereo frames.
  std::vector<int16_t> out(2 * 256);
  film->Pause(true);
  mixer.Mix(reinterpret_cast<uint8_t*>(out.data()), 256);
  // Sound is known to be queued, so silence here comes from the pause and not from an empty
  // stream.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
  film->Pause(false);
  mixer.Mix(reinterpret_cast<uint8_t*>(out.data()), 256);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return std::abs(s) > 1000; }));
  film.reset();
  // Destroying the film drops its unplayed sound, so none is heard after it ends.
  EXPECT_EQ(mixer.StreamQueuedFrames(), 0);
}

}  // namespace
