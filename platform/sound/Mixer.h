#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/AudioFormat.h"
#include "platform/sound/Pcm.h"
#include "platform/sound/StreamInput.h"

namespace plat {

// States of a voice, with the values the sound layer compares against.
enum class VoiceState : int { Done = 2, Playing = 4, Stopped = 8 };

// Our own software mixer: a fixed set of voices (voice 0 is kept for the
// dialogue voice by its user), an external stream input and the beep, summed
// with saturation into the output format. Every operation takes the one mixer
// mutex for a short time; the output side (the device callback or the clock
// pump) renders under the same mutex and never waits on anything else.
//
// Positions and loop blocks are in bytes of the decoded 16-bit stream, so the
// proportional millisecond/byte mapping the sound layer does is exact.
class Mixer {
 public:
  static constexpr int kDefaultVoices = 14;
  static constexpr int kMaxVolume = 127;

  explicit Mixer(const AudioFormat& format, int voices = kDefaultVoices);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  const AudioFormat& Format() const { return format_; }
  int VoiceCount() const { return static_cast<int>(voices_.size()); }

  // Back to the initial state: done, no data, volume 127, one pass, no loop
  // block, position 0.
  void Init(int voice);
  // Attaches decoded data (in the mixer's rate and channels) at position 0;
  // the voice is then stopped until started. Refuses data of another layout.
  bool Load(int voice, std::shared_ptr<const Pcm> pcm);
  // Plays from the current position, with the pass count started afresh.
  void Start(int voice);
  void Pause(int voice);
  void Resume(int voice);
  // Ends the voice at once and drops its data.
  void End(int voice);
  VoiceState State(int voice);

  void SetVolume(int voice, int volume);
  int Volume(int voice);
  // 0 plays endlessly, n plays the loop block n times.
  void SetLoopCount(int voice, int count);
  // endByte -1 = to the end of the data.
  void SetLoopBlock(int voice, int64_t startByte, int64_t endByte);
  int64_t PositionBytes(int voice);
  void SetPositionBytes(int voice, int64_t bytes);
  int64_t PositionMs(int voice);
  void SetPositionMs(int voice, int64_t ms);
  int64_t LengthMs(int voice);
  // Peak absolute sample (0..32768) of the voice's data over the last
  // windowMs before its position; 0 when it has no data.
  int Peak(int voice, int windowMs);

  // External stream input (film sound).
  size_t StreamPush(const int16_t* samples, size_t frames, int rate, int channels);
  void StreamPause(bool paused);
  void StreamFlush();
  int64_t StreamQueuedFrames();
  void SetStreamVolume(int volume);

  // A short tone on a voice of its own, restarted by every call.
  void Beep();

  // Renders `frames` frames in the output format. For device callbacks.
  void Mix(uint8_t* out, size_t frames);

  // Clock-driven output for devices without a callback: from now on every
  // operation first renders everything due up to plat::NowNs() and hands it
  // to the sink (called under the mixer mutex: it must not call back in).
  using Sink = std::function<void(const uint8_t* bytes, size_t count)>;
  void DriveByClock(Sink sink);
  // Renders what is due, then stops driving.
  void StopDriving();
  // Brings a clock-driven mixer up to the current time.
  void CatchUp();
  uint64_t FramesRendered();

 private:
  struct Voice {
    std::shared_ptr<const Pcm> pcm;
    VoiceState state = VoiceState::Done;
    int volume = kMaxVolume;
    int loopCount = 1;
    int passes = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = -1;
    int64_t pos = 0;
  };

  Voice* At(int voice);
  void CatchUpLocked();
  void RenderLocked(uint8_t* out, size_t frames);
  void MixVoice(Voice& v, int32_t* acc, size_t frames);
  static int64_t Total(const Voice& v) { return v.pcm ? v.pcm->Frames() : 0; }

  AudioFormat format_;
  std::mutex mutex_;
  std::vector<Voice> voices_;
  Voice beep_;
  std::shared_ptr<const Pcm> beepTone_;
  StreamInput stream_;
  std::vector<int32_t> acc_;
  Sink sink_;
  int64_t driveStartNs_ = 0;
  uint64_t rendered_ = 0;
  std::vector<uint8_t> pumpBuffer_;
};

}  // namespace plat
