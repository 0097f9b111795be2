/*
 * Plays a film stored in a window of a larger file, giving pictures to the caller and sound to the
 * mixer. DecodeFrame fetches the next picture and, on the first call, starts the clock; CopyTo
 * draws that picture, NextFrame advances the frame number, and NsUntilDue tells how long to wait
 * for that number. Sound has no thread of its own: it is decoded and pushed only while packets are
 * being read in search of a picture. Pausing stops both the film's clock and the mixer's stream
 * input.
 */
#include "platform/video/Film.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/Mp3Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

constexpr int kIoBufferSize = 32768;
// Used when the container gives no frame rate between 1 and 240.
constexpr double kDefaultRate = 15.0;
// The mixer's stream input takes mono or stereo; more channels are mixed down.
constexpr int kMaxAudioChannels = 2;

// Reads of the film's window of the file, by offset.
struct WindowReader {
  // Not owned; the file must outlive the film, as packets are read from it during playback.
  IFile* file = nullptr;
  uint64_t offset = 0;
  uint64_t size = 0;
  // Relative to the window, not to the file; offset is added only when reading.
  uint64_t pos = 0;
};

// For a window of 50000 bytes, full reads of 32768 return 32768, then 17232, then the end. A read
// that yields nothing counts as the end as well.
int ReadPacket(void* opaque, uint8_t* buf, int bufSize) {
  auto* r = static_cast<WindowReader*>(opaque);
  if (r->pos >= r->size || bufSize <= 0) return AVERROR_EOF;
  uint64_t want = std::min<uint64_t>(r->size - r->pos, static_cast<uint64_t>(bufSize));
  uint64_t got = r->file->ReadAt(r->offset + r->pos, buf, want);
  if (got == 0) return AVERROR_EOF;
  r->pos += got;
  return static_cast<int>(got);
}

// FFmpeg sees the window as a whole file: position 0 is its first byte, and seeks outside it are
// refused.
int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<WindowReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  const int64_t size = static_cast<int64_t>(r->size);
  if (whence == AVSEEK_SIZE) return size;
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(r->pos) : whence == SEEK_END ? size : -1;
  if (base < 0) return -1;
  int64_t target = base + offset;
  if (target < 0 || target > size) return -1;
  r->pos = static_cast<uint64_t>(target);
  return target;
}

}  // namespace

// Everything one film owns or tracks. The I/O context keeps a pointer to reader, so a State must
// stay at one address; moving the unique_ptr that holds it is fine.
struct Film::State {
  WindowReader reader;
  // Set only once this film has a working sound decoder; null means it never touches the mixer.
  Mixer* mixer = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  int videoStream = -1;
  int audioStream = -1;
  AVPacket* packet = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  int resamplerRate = 0;
  int resamplerChannels = 0;
  int resamplerFormat = -1;
  uint64_t resamplerLayoutMask = 0;
  int outChannels = 0;
  std::vector<int16_t> pcm;
  // Holds a whole converted picture when only part of it is visible in the target.
  std::vector<uint16_t> staging;

  int32_t width = 0;
  int32_t height = 0;
  double rate = kDefaultRate;
  int64_t periodNs = 0;
  // 0 while unknown; replaced by the current frame number when decoding ends.
  int32_t frameCount = 0;
  // Counts from 1.
  int32_t current = 1;
  bool demuxEnded = false;
  // The null packet that starts draining must be sent once only.
  bool videoFlushed = false;
  bool havePicture = false;

  bool started = false;
  int64_t startNs = 0;
  // Total length of the finished pauses; a running one is measured from pauseBeganNs.
  int64_t pausedNs = 0;
  bool paused = false;
  int64_t pauseBeganNs = 0;

  ~State() {
    // Sound still queued would otherwise play on after the film is gone, and a paused input would
    // stay silent for the next user.
    if (mixer) {
      mixer->StreamFlush();
      mixer->StreamPause(false);
    }
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&sound);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    avformat_close_input(&format);
    // avformat_close_input leaves custom I/O alone, so buffer and context are freed here, after
    // the demuxer. FFmpeg may have swapped the buffer, hence the access through io.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Sets *out only on success; a context that fails half way is freed here.
  bool OpenDecoder(int stream, AVCodecContext** out) {
    const AVCodecParameters* par = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return false;
    if (avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
      avcodec_free_context(&ctx);
      return false;
    }
    *out = ctx;
    return true;
  }

  // Converts one decoded sound frame to interleaved 16-bit PCM at its own
  // rate (mono or stereo) and hands it to the mixer.
  void PushSound() {
    if (!mixer) return;
    const int rate = sound->sample_rate;
    const int inChannels = sound->ch_layout.nb_channels;
    if (rate <= 0 || inChannels <= 0 || sound->nb_samples <= 0) return;
    // The converter is kept between frames and rebuilt when the sound's rate, channel count or
    // format changes.
    if (!resampler || rate != resamplerRate || inChannels != resamplerChannels || sound->format != resamplerFormat) {
      swr_free(&resampler);
      outChannels = std::min(inChannels, kMaxAudioChannels);
      AVChannelLayout outLayout;
      av_channel_layout_default(&outLayout, outChannels);
      AVChannelLayout inLayout;
      if (av_channel_layout_copy(&inLayout, &sound->ch_layout) < 0) return;
      // Without known speaker positions there is nothing to mix down by, so the usual layout for
      // that channel count is assumed.
      if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_default(&inLayout, inChannels);
      }
      // The same rate on both sides: only format and channels change here, and the mixer's input
      // does the rate conversion.
      int rc = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                   static_cast<AVSampleFormat>(sound->format), rate, 0, nullptr);
      av_channel_layout_uninit(&inLayout);
      av_channel_layout_uninit(&outLayout);
      if (rc < 0 || !resampler || swr_init(resampler) < 0) {
        // Leaves a null pointer, so the next sound frame tries again.
        swr_free(&resampler);
        return;
      }
      resamplerRate = rate;
      resamplerChannels = inChannels;
      resamplerFormat = sound->format;
    }
    const int capacity = swr_get_out_samples(resampler, sound->nb_samples);
    if (capacity <= 0) return;
    pcm.resize(static_cast<size_t>(capacity) * static_cast<size_t>(outChannels));
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
    int got = swr_convert(resampler, outPlanes, capacity, const_cast<const uint8_t**>(sound->extended_data),
                          sound->nb_samples);
    // Frames that do not fit the mixer's queue are dropped, so a full queue never holds up the
    // pictures.
    if (got > 0) mixer->StreamPush(pcm.data(), static_cast<size_t>(got), rate, outChannels);
  }

  void DrainSound() {
    while (avcodec_receive_frame(audio, sound) == 0) {
      PushSound();
      av_frame_unref(sound);
    }
  }

  // Reads packets until the video decoder gives a picture; sound packets met
  // on the way are decoded and pushed.
  bool NextPicture() {
    for (;;) {
      // The decoder is asked before more is read, since it may still hold pictures from earlier
      // packets.
      int rc = avcodec_receive_frame(video, picture);
      if (rc == 0) return true;
      if (rc != AVERROR(EAGAIN)) return false;  // end of stream or a broken decoder
      // After the last packet a single null packet makes the decoder release its delayed pictures;
      // the loop then collects them, one per call, until it reports the end.
      if (demuxEnded) {
        if (videoFlushed) return false;
        avcodec_send_packet(video, nullptr);
        videoFlushed = true;
        continue;
      }
      rc = av_read_frame(format, packet);
      if (rc < 0) {
        // A read error is treated like the end of the film. The flag also ensures that the sound
        // decoder is flushed just once.
        demuxEnded = true;
        if (audio) {
          avcodec_send_packet(audio, nullptr);
          DrainSound();
        }
        continue;
      }
      if (packet->stream_index == videoStream) {
        // A packet the decoder refuses is dropped, as players do.
        avcodec_send_packet(video, packet);
      } else if (audio && packet->stream_index == audioStream) {
        if (avcodec_send_packet(audio, packet) == 0) DrainSound();
      }
      av_packet_unref(packet);
    }
  }
};

Film::Film(std::unique_ptr<State> state) : s_(std::move(state)) {}
Film::~Film() = default;

// Null when the window is empty or no video can be opened. A window running past the file is
// shortened: offset 900 and size 500 in a file of 1000 bytes leave 100.
std::unique_ptr<Film> Film::Open(IFile& file, uint64_t offset, uint64_t size, Mixer* mixer) {
  const uint64_t fileSize = file.Size();
  if (offset >= fileSize) return nullptr;
  size = std::min<uint64_t>(size, fileSize - offset);
  if (size == 0) return nullptr;
  QuietMediaLogs();

  auto s = std::make_unique<State>();
  s->reader = {&file, offset, size, 0};
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  s->io = avio_alloc_context(buffer, kIoBufferSize, 0, &s->reader, ReadPacket, nullptr, SeekPacket);
  // The buffer has no owner until the context exists.
  if (!s->io) {
    av_free(buffer);
    return nullptr;
  }
  s->format = avformat_alloc_context();
  if (!s->format) return nullptr;
  s->format->pb = s->io;
  s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // No format is named, so FFmpeg detects the container from the data.
  if (avformat_open_input(&s->format, nullptr, nullptr, nullptr) < 0) return nullptr;  // frees format on failure
  if (avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;

  s->videoStream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoStream < 0 || !s->OpenDecoder(s->videoStream, &s->video)) return nullptr;
  // Bounds the size of the staging picture and the later pixel arithmetic.
  if (s->video->width <= 0 || s->video->height <= 0 || s->video->width > kMaxSide || s->video->height > kMaxSide)
    return nullptr;
  s->width = s->video->width;
  s->height = s->video->height;

  AVStream* stream = s->format->streams[s->videoStream];
  AVRational fps = av_guess_frame_rate(s->format, stream, nullptr);
  if (fps.num > 0 && fps.den > 0) {
    double r = av_q2d(fps);
    if (r >= 1.0 && r <= 240.0) s->rate = r;
  }
  // Rounded to the nearest nanosecond: 15 frames per second give 66666667.
  s->periodNs = static_cast<int64_t>(1e9 / s->rate + 0.5);
  if (stream->nb_frames > 0 && stream->nb_frames <= INT32_MAX) s->frameCount = static_cast<int32_t>(stream->nb_frames);

  if (mixer) {
    // Passing the video stream makes FFmpeg prefer sound that belongs to the same programme.
    s->audioStream = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, s->videoStream, nullptr, 0);
    // A film whose sound cannot be decoded still plays, silently.
    if (s->audioStream >= 0 && !s->OpenDecoder(s->audioStream, &s->audio)) s->audioStream = -1;
    if (s->audioStream >= 0) {
      s->mixer = mixer;
      // Clears what an earlier user may have left queued or paused.
      mixer->StreamFlush();
      mixer->StreamPause(false);
    }
  }
  s->packet = av_packet_alloc();
  s->picture = av_frame_alloc();
  s->sound = av_frame_alloc();
  if (!s->packet || !s->picture || !s->sound) return nullptr;
  return std::unique_ptr<Film>(new Film(std::move(s)));
}

int32_t Film::Width() const { return s_->width; }
int32_t Film::Height() const { return s_->height; }
double Film::FrameRate() const { return s_->rate; }
int64_t Film::FramePeriodNs() const { return s_->periodNs; }
int32_t Film::FrameCount() const { return s_->frameCount; }
int32_t Film::CurrentFrame() const { return s_->current; }
bool Film::IsPaused() const { return s_->paused; }

bool Film::DecodeFrame() {
  // The clock starts before the first picture is decoded, so that decoding time counts against the
  // schedule.
  if (!s_->started) {
    s_->started = true;
    s_->startNs = NowNs();
  }
  // The previous picture is released even if no new one follows, and CopyTo then draws nothing.
  av_frame_unref(s_->picture);
  s_->havePicture = s_->NextPicture();
  if (!s_->havePicture) {
    s_->frameCount = s_->current;
    return false;
  }
  return true;
}

void Film::CopyTo(uint16_t* pixels, int32_t pitchBytes, int32_t targetWidth, int32_t targetHeight, int32_t x,
                  int32_t y, bool is565) {
  State& s = *s_;
  if (!s.havePicture || !pixels || pitchBytes <= 0 || targetWidth <= 0 || targetHeight <= 0) return;
  const AVFrame* f = s.picture;
  if (f->width != s.width || f->height != s.height) return;  // a mid-film size change is not followed
  const AVPixelFormat dstFormat = is565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
  // The context is reused while size and formats stay the same. Source and target sizes match, so
  // this only converts colours and point sampling loses nothing.
  s.scaler = sws_getCachedContext(s.scaler, s.width, s.height, static_cast<AVPixelFormat>(f->format), s.width,
                                  s.height, dstFormat, SWS_POINT, nullptr, nullptr, nullptr);
  if (!s.scaler) return;

  // Computed in 64 bits because x plus the width could overflow 32.
  const int64_t right = int64_t{x} + s.width;
  const int64_t bottom = int64_t{y} + s.height;
  if (x >= 0 && y >= 0 && right <= targetWidth && bottom <= targetHeight) {
    // The whole picture fits: straight into the target.
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(pixels) + int64_t{y} * pitchBytes + int64_t{x} * 2};
    int dstStride[1] = {pitchBytes};
    sws_scale(s.scaler, f->data, f->linesize, 0, s.height, dst, dstStride);
    return;
  }
  // The visible part in target coordinates: a 320 wide picture at x = -10 on a 200 wide target
  // gives x0 = 0 and x1 = 200, taken from source column 10 onward.
  const int32_t x0 = std::max(0, x), y0 = std::max(0, y);
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(right, targetWidth));
  const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(bottom, targetHeight));
  if (x0 >= x1 || y0 >= y1) return;
  // The picture is converted whole first, then just the visible part of each row is copied, so
  // nothing is written outside the target.
  s.staging.resize(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
  uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(s.staging.data())};
  int dstStride[1] = {s.width * 2};
  sws_scale(s.scaler, f->data, f->linesize, 0, s.height, dst, dstStride);
  for (int32_t row = y0; row < y1; ++row) {
    const uint16_t* src = s.staging.data() + static_cast<size_t>(row - y) * s.width + (x0 - x);
    // The pitch is in bytes and may exceed the row's pixels, so the address is built on a byte
    // pointer with 2 bytes per pixel.
    uint8_t* out = reinterpret_cast<uint8_t*>(pixels) + int64_t{row} * pitchBytes + int64_t{x0} * 2;
    std::memcpy(out, src, static_cast<size_t>(x1 - x0) * 2);
  }
}

// Moves the schedule only; the picture itself comes from DecodeFrame.
void Film::NextFrame() { ++s_->current; }

// Due times are counted from the start and not from the previous frame, so small delays do not add
// up. At 66666667 ns per frame, frame 4 is due 200000001 ns after the start, plus pauses. A late
// frame gives 0.
int64_t Film::NsUntilDue() const {
  const State& s = *s_;
  if (!s.started) return 0;
  // During a pause time stands still at its beginning, so the answer does not change.
  const int64_t now = s.paused ? s.pauseBeganNs : NowNs();
  const int64_t due = s.startNs + s.pausedNs + int64_t{s.current - 1} * s.periodNs;
  return due > now ? due - now : 0;
}

void Film::Pause(bool on) {
  State& s = *s_;
  // Repeating the current state must do nothing: a second pause would move pauseBeganNs and lose
  // the time already waited.
  if (on == s.paused) return;
  if (on) {
    s.pauseBeganNs = NowNs();
  } else {
    // Shifts later due times by the length of the pause, so the film continues without skipping
    // ahead.
    s.pausedNs += NowNs() - s.pauseBeganNs;
  }
  s.paused = on;
  if (s.mixer) s.mixer->StreamPause(on);
}

}  // namespace plat
