/*
 * Mixes the voices, the beep and the stream into one block of output PCM, all under a single
 * mutex. Output is either pulled through Mix or, after DriveByClock, pushed to a sink as time
 * passes. In the second mode the voice and stream calls first render everything due up to now, so
 * a change is heard from the moment it was made and queries see current positions.
 */
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

namespace plat {

namespace {
constexpr int kBeepHz = 880;
constexpr int kBeepMs = 150;
constexpr int kBeepAmplitude = 8000;
constexpr size_t kStreamSeconds = 10;
constexpr size_t kPumpFrames = 4096;

std::shared_ptr<const Pcm> MakeBeep(const AudioFormat& f) {
  auto pcm = std::make_shared<Pcm>();
  pcm->rate = f.rate;
  pcm->channels = f.channels;
  // At 44100 Hz this gives 44100 * 150 / 1000 = 6615 frames, or 13230 samples in stereo.
  const int64_t frames = static_cast<int64_t>(f.rate) * kBeepMs / 1000;
  pcm->samples.resize(static_cast<size_t>(frames * f.channels));
  for (int64_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / f.rate;
    auto s = static_cast<int16_t>(std::lround(kBeepAmplitude * std::sin(2.0 * M_PI * kBeepHz * t)));
    for (int c = 0; c < f.channels; ++c) pcm->samples[static_cast<size_t>(i * f.channels + c)] = s;
  }
  return pcm;
}
}  // namespace

// At least one voice exists whatever is asked for. The beep tone is built once in the output's
// rate and channel count, so it needs no conversion when played.
Mixer::Mixer(const AudioFormat& format, int voices)
    : format_(format),
      voices_(static_cast<size_t>(std::max(voices, 1))),
      beepTone_(MakeBeep(format)),
      stream_(format.rate, format.channels, kStreamSeconds * static_cast<size_t>(format.rate)) {}

// Call with the mutex held; the pointer is meant for use under that same lock. Null marks a voice
// number out of range.
Mixer::Voice* Mixer::At(int voice) {
  if (voice < 0 || voice >= VoiceCount()) return nullptr;
  return &voices_[static_cast<size_t>(voice)];
}

void Mixer::Init(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  if (Voice* v = At(voice)) *v = Voice{};
}

// Nothing is resampled here, so rate and channels must equal the output's; a refused load leaves
// the voice as it was. Volume and loop settings survive a successful one.
bool Mixer::Load(int voice, std::shared_ptr<const Pcm> pcm) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (!v || !pcm || pcm->rate != format_.rate || pcm->channels != format_.channels) return false;
  v->pcm = std::move(pcm);
  v->state = VoiceState::Stopped;
  v->pos = 0;
  v->passes = 0;
  return true;
}

// Plays on from the current position without rewinding. A voice that has finished or been ended
// holds no PCM, so it needs a new Load first.
void Mixer::Start(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (!v || !v->pcm) return;
  v->passes = 0;
  v->state = VoiceState::Playing;
}

void Mixer::Pause(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (v && v->state == VoiceState::Playing) v->state = VoiceState::Stopped;
}

// Unlike Start, keeps the count of passes already played, so a paused loop does not gain repeats.
void Mixer::Resume(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (v && v->pcm && v->state == VoiceState::Stopped) v->state = VoiceState::Playing;
}

void Mixer::End(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (!v) return;
  v->state = VoiceState::Done;
  v->pcm.reset();
}

VoiceState Mixer::State(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  return v ? v->state : VoiceState::Done;
}

void Mixer::SetVolume(int voice, int volume) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  if (Voice* v = At(voice)) v->volume = std::clamp(volume, 0, kMaxVolume);
}

int Mixer::Volume(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  return v ? v->volume : 0;
}

void Mixer::SetLoopCount(int voice, int count) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  // Zero means endless, and negative counts become zero, so they loop endlessly too.
  if (Voice* v = At(voice)) v->loopCount = std::max(count, 0);
}

void Mixer::SetLoopBlock(int voice, int64_t startByte, int64_t endByte) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (!v) return;
  // Voice data is 16-bit whatever the output depth, hence channels * 2 and not FrameBytes(). In
  // stereo, byte 4410 falls in frame 1102.
  const int64_t fb = format_.channels * 2;
  v->loopStart = std::max<int64_t>(startByte, 0) / fb;
  // A negative end is kept as -1, which MixVoice reads as the end of the sample.
  v->loopEnd = endByte < 0 ? -1 : endByte / fb;
}

int64_t Mixer::PositionBytes(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  return v ? v->pos * format_.channels * 2 : 0;
}

void Mixer::SetPositionBytes(int voice, int64_t bytes) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  // Rounds towards the frame's start and stays within the sample; a position at the very end is
  // allowed and is handled as a finished pass.
  if (Voice* v = At(voice)) v->pos = std::clamp<int64_t>(bytes / (format_.channels * 2), 0, Total(*v));
}

int64_t Mixer::PositionMs(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  return v ? v->pos * 1000 / format_.rate : 0;
}

void Mixer::SetPositionMs(int voice, int64_t ms) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  if (Voice* v = At(voice)) v->pos = std::clamp<int64_t>(std::max<int64_t>(ms, 0) * format_.rate / 1000, 0, Total(*v));
}

int64_t Mixer::LengthMs(int voice) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  return v ? Total(*v) * 1000 / format_.rate : 0;
}

// Loudest raw sample in the window just played, before volume is applied. At 22050 Hz a window of
// 100 ms spans 2205 frames; it is at least one frame.
int Mixer::Peak(int voice, int windowMs) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  Voice* v = At(voice);
  if (!v || !v->pcm) return 0;
  const int64_t window = std::max<int64_t>(1, static_cast<int64_t>(format_.rate) * windowMs / 1000);
  int64_t to = std::min(v->pos, Total(*v));
  int64_t from = to - window;
  if (from < 0) {
    // Just started: judge by what is about to play.
    from = 0;
    to = std::min(window, Total(*v));
  }
  int peak = 0;
  const int16_t* s = v->pcm->samples.data();
  for (int64_t i = from * format_.channels; i < to * format_.channels; ++i) peak = std::max(peak, std::abs(int{s[i]}));
  return peak;
}

size_t Mixer::StreamPush(const int16_t* samples, size_t frames, int rate, int channels) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  return stream_.Push(samples, frames, rate, channels);
}

void Mixer::StreamPause(bool paused) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  stream_.SetPaused(paused);
}

void Mixer::StreamFlush() {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  stream_.Flush();
}

int64_t Mixer::StreamQueuedFrames() {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  return stream_.QueuedFrames();
}

void Mixer::SetStreamVolume(int volume) {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  stream_.SetVolume(std::clamp(volume, 0, kMaxVolume));
}

void Mixer::Beep() {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  // A beep during another replaces it, so the two never overlap.
  beep_ = Voice{};
  beep_.pcm = beepTone_;
  beep_.state = VoiceState::Playing;
}

// The pull path: the caller sets the pace, and rendered_ is left alone because it counts
// clock-driven frames only.
void Mixer::Mix(uint8_t* out, size_t frames) {
  std::lock_guard<std::mutex> g(mutex_);
  RenderLocked(out, frames);
}

void Mixer::DriveByClock(Sink sink) {
  std::lock_guard<std::mutex> g(mutex_);
  sink_ = std::move(sink);
  // Start time and frame count are reset together, as the frames due are measured from this start.
  driveStartNs_ = NowNs();
  rendered_ = 0;
}

void Mixer::StopDriving() {
  std::lock_guard<std::mutex> g(mutex_);
  // Must come before the sink is dropped, or the sound since the last catch-up would never reach
  // it.
  CatchUpLocked();
  sink_ = nullptr;
}

void Mixer::CatchUp() {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
}

uint64_t Mixer::FramesRendered() {
  std::lock_guard<std::mutex> g(mutex_);
  CatchUpLocked();
  return rendered_;
}

// Needs the mutex held and keeps it during the sink call, so a sink must not call back into the
// mixer.
void Mixer::CatchUpLocked() {
  if (!sink_) return;
  int64_t elapsed = NowNs() - driveStartNs_;
  if (elapsed <= 0) return;
  // Whole seconds and the remainder separately, so days of clock time do
  // not overflow the product.
  const int64_t rate = format_.rate;
  // At 44100 Hz, 2.5 s gives 88200 + 22050 = 110250 frames. Counting from the start each time
  // keeps rounding errors from adding up.
  const uint64_t due = static_cast<uint64_t>((elapsed / 1000000000) * rate + (elapsed % 1000000000) * rate / 1000000000);
  const size_t frameBytes = static_cast<size_t>(format_.FrameBytes());
  pumpBuffer_.resize(kPumpFrames * frameBytes);
  // Works in blocks of at most 4096 frames to bound the buffer; 110250 frames take 26 full blocks
  // and one of 3754.
  while (rendered_ < due) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(due - rendered_, kPumpFrames));
    RenderLocked(pumpBuffer_.data(), n);
    sink_(pumpBuffer_.data(), n * frameBytes);
    rendered_ += n;
  }
}

void Mixer::MixVoice(Voice& v, int32_t* acc, size_t frames) {
  const int ch = format_.channels;
  // The end test comes before the frame test, so a voice whose last frame has
  // just been rendered reports done at once.
  while (v.state == VoiceState::Playing) {
    const int64_t total = Total(v);
    const int64_t end = v.loopEnd < 0 ? total : std::min(v.loopEnd, total);
    if (v.pos >= end) {
      ++v.passes;
      // The count is of total plays: with 2, the first end gives 1 < 2 and jumps back, the second
      // finishes. An empty loop block also finishes, since jumping back into it would spin
      // forever.
      if ((v.loopCount == 0 || v.passes < v.loopCount) && v.loopStart < end) {
        v.pos = v.loopStart;
      } else {
        v.state = VoiceState::Done;
        v.pcm.reset();
      }
      continue;
    }
    if (frames == 0) break;
    // Renders up to the loop end or the block's end, whichever is nearer, so one block can hold
    // several passes of a short loop.
    const size_t n = static_cast<size_t>(std::min<int64_t>(end - v.pos, static_cast<int64_t>(frames)));
    const int16_t* src = v.pcm->samples.data() + v.pos * ch;
    const int vol = v.volume;
    for (size_t i = 0; i < n * ch; ++i) acc[i] += src[i] * vol / kMaxVolume;
    acc += n * ch;
    frames -= n;
    v.pos += static_cast<int64_t>(n);
  }
}

void Mixer::RenderLocked(uint8_t* out, size_t frames) {
  const int ch = format_.channels;
  // Sums are kept in 32 bits and clipped only at the end: 30000 + 10000 becomes 32767 instead of
  // wrapping, and a later negative voice can still bring it back in range.
  acc_.assign(frames * ch, 0);
  for (Voice& v : voices_) MixVoice(v, acc_.data(), frames);
  MixVoice(beep_, acc_.data(), frames);
  stream_.MixInto(acc_.data(), frames);
  const size_t n = frames * ch;
  if (format_.bits == 16) {
    auto* o = reinterpret_cast<int16_t*>(out);
    for (size_t i = 0; i < n; ++i) o[i] = static_cast<int16_t>(std::clamp(acc_[i], -32768, 32767));
  } else {
    // Shifts signed samples to unsigned and keeps the high byte: silence becomes 128, -32768
    // becomes 0 and 32767 becomes 255.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((std::clamp(acc_[i], -32768, 32767) + 32768) >> 8);
  }
}

}  // namespace plat
