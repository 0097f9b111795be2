#pragma once
#include <cstdint>
#include <memory>

#include "platform/File.h"

namespace plat {

class Mixer;

// One open film, read in place out of a window of a larger file (an archive
// part) and decoded frame by frame. Frames are numbered from 1; frame 1 is
// current after opening. Pacing is on plat's clock: frame n is due one frame
// period after frame n - 1, paused time not counted, from the moment frame 1
// was decoded. The film's sound goes into the mixer's external stream input
// as it is demultiplexed; without a mixer the film is silent.
class Film {
 public:
  // Biggest picture we are prepared to decode; anything larger is refused.
  static constexpr int kMaxSide = 4096;

  // Opens the film held in [offset, offset + size) of `file` (clamped to the
  // file). The file is read with positioned reads only, so its own position
  // does not matter, and it must outlive the film. Null when the bytes are
  // not a film with a video stream of a sane size.
  static std::unique_ptr<Film> Open(IFile& file, uint64_t offset, uint64_t size, Mixer* mixer);

  Film(const Film&) = delete;
  Film& operator=(const Film&) = delete;
  // Stops the film's sound at once and frees everything.
  ~Film();

  int32_t Width() const;
  int32_t Height() const;
  // Frames per second as the container gives it (15 when it gives none).
  double FrameRate() const;
  int64_t FramePeriodNs() const;
  // The number of frames. When the container does not say (0 from it), or
  // the decoder ends early, the last frame decoded becomes the last frame.
  int32_t FrameCount() const;
  int32_t CurrentFrame() const;

  // Decodes the current frame's picture; false when nothing more decodes
  // (the current frame then counts as the last one). The first call starts
  // the film's clock.
  bool DecodeFrame();
  // Converts the last decoded picture into a 16-bit target at (x, y),
  // clipped to the target's width and height.
  void CopyTo(uint16_t* pixels, int32_t pitchBytes, int32_t targetWidth, int32_t targetHeight, int32_t x, int32_t y,
              bool is565);
  // Makes the next frame current.
  void NextFrame();
  // Nanoseconds until the current frame is due (0 when due or late).
  int64_t NsUntilDue() const;

  // Stops (on) or goes on (off) with both the clock and the sound.
  void Pause(bool on);
  bool IsPaused() const;

  struct State;

 private:
  explicit Film(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace plat
