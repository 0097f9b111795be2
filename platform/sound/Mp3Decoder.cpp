/*
 * Turns a complete MP3 held in memory into one block of 16-bit samples. FFmpeg's demuxer pulls the
 * bytes through ReadPacket and SeekPacket, packets go to the codec, and the drain step passes
 * decoded frames through the resampler into one growing buffer. That buffer keeps the source's
 * channel count until AdaptChannels maps it at the very end. DecodeSession holds the FFmpeg
 * objects, so an early return on failure needs no cleanup of its own.
 */
#include "platform/sound/Mp3Decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/sound/Resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace plat {

namespace {

// Longest sound we are prepared to hold decoded; a corrupt or hostile part
// cannot make us allocate without bound.
constexpr int64_t kMaxSeconds = 20 * 60;
constexpr int kIoBufferSize = 4096;

// Borrows the caller's bytes without copying, so they must stay alive until the session is
// destroyed.
struct MemoryReader {
  const uint8_t* data;
  int64_t size;
  int64_t pos;
};

// The end is reported as AVERROR_EOF, because FFmpeg does not accept 0 as end of data from a read
// callback. With 10000 bytes and requests of 4096 the calls return 4096, 4096, 1808 and then the
// end.
int ReadPacket(void* opaque, uint8_t* buf, int bufSize) {
  auto* r = static_cast<MemoryReader*>(opaque);
  int64_t left = r->size - r->pos;
  if (left <= 0) return AVERROR_EOF;
  int n = static_cast<int>(std::min<int64_t>(left, bufSize));
  std::memcpy(buf, r->data + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return n;
}

// AVSEEK_SIZE only asks for the length and leaves the position alone. Seeking exactly to the end
// is allowed; the next read then reports the end.
int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return r->size;
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : whence == SEEK_END ? r->size : -1;
  if (base < 0) return -1;
  int64_t target = base + offset;
  if (target < 0 || target > r->size) return -1;
  r->pos = target;
  return target;
}

// Owns every FFmpeg object of one decode, freed in reverse order.
struct DecodeSession {
  MemoryReader reader{};
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~DecodeSession() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // Freed through the context because FFmpeg may have replaced the buffer first given to it. The
    // custom I/O flag makes avformat_close_input leave io alone, so it is released here, after the
    // demuxer that reads through it.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

}  // namespace

void QuietMediaLogs() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::shared_ptr<Pcm> DecodeMp3(std::span<const uint8_t> bytes, const AudioFormat& target) {
  if (!target.Valid() || bytes.empty()) return nullptr;
  QuietMediaLogs();
  DecodeSession s;
  s.reader = {bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  s.io = avio_alloc_context(buffer, kIoBufferSize, 0, &s.reader, ReadPacket, nullptr, SeekPacket);
  // Until the context exists nothing else owns the buffer, so it is freed by hand.
  if (!s.io) {
    av_free(buffer);
    return nullptr;
  }
  s.format = avformat_alloc_context();
  if (!s.format) return nullptr;
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  const AVInputFormat* mp3 = av_find_input_format("mp3");
  if (!mp3) return nullptr;
  if (avformat_open_input(&s.format, nullptr, mp3, nullptr) < 0) return nullptr;  // frees format on failure
  if (avformat_find_stream_info(s.format, nullptr) < 0) return nullptr;
  const AVCodec* decoder = nullptr;
  int stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return nullptr;
  s.codec = avcodec_alloc_context3(decoder);
  if (!s.codec || avcodec_parameters_to_context(s.codec, s.format->streams[stream]->codecpar) < 0) return nullptr;
  if (avcodec_open2(s.codec, decoder, nullptr) < 0) return nullptr;
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return nullptr;

  Resampler resampler;
  int srcRate = 0;
  int srcChannels = 0;
  int srcFormat = -1;
  std::vector<int16_t> converted;
  // Counted in samples of two channels at the target rate: at 44100 Hz the cap is 1200 * 44100 * 2
  // = 105840000.
  const int64_t maxSamples = kMaxSeconds * target.rate * 2;
  bool failed = false;

  auto drain = [&]() {
    for (;;) {
      int rc = avcodec_receive_frame(s.codec, s.frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) return;  // a broken frame is skipped, as players do
      int channels = s.frame->ch_layout.nb_channels;
      if (channels < 1 || channels > 2 || s.frame->sample_rate <= 0) {
        av_frame_unref(s.frame);
        continue;
      }
      if (!resampler.Configured() || s.frame->sample_rate != srcRate || channels != srcChannels ||
          s.frame->format != srcFormat) {
        if (resampler.Configured() && srcChannels != channels) {
          // A channel change mid-stream: keep what we have in one layout.
          av_frame_unref(s.frame);
          continue;
        }
        // The old filter's tail must land before samples made with the new settings, and Configure
        // would discard it.
        if (resampler.Configured()) resampler.Flush(converted);
        srcRate = s.frame->sample_rate;
        srcChannels = channels;
        srcFormat = s.frame->format;
        if (!resampler.Configure(srcRate, srcFormat, srcChannels, target.rate)) {
          failed = true;
          av_frame_unref(s.frame);
          return;
        }
      }
      if (!resampler.Convert(s.frame->extended_data, s.frame->nb_samples, converted)) failed = true;
      av_frame_unref(s.frame);
      if (static_cast<int64_t>(converted.size()) > maxSamples) failed = true;
      if (failed) return;
    }
  };

  while (!failed && av_read_frame(s.format, s.packet) >= 0) {
    if (s.packet->stream_index == stream) {
      if (avcodec_send_packet(s.codec, s.packet) >= 0) drain();
    }
    av_packet_unref(s.packet);
  }
  if (failed) return nullptr;
  // A null packet puts the decoder into draining mode, so frames it held back come out in the last
  // drain.
  avcodec_send_packet(s.codec, nullptr);
  drain();
  if (failed || !resampler.Configured()) return nullptr;
  resampler.Flush(converted);
  if (converted.empty()) return nullptr;
  auto pcm = std::make_shared<Pcm>();
  pcm->rate = target.rate;
  pcm->channels = target.channels;
  // Frames with a different channel count were skipped, so srcChannels holds for the whole buffer.
  pcm->samples = AdaptChannels(std::move(converted), srcChannels, target.channels);
  return pcm;
}

}  // namespace plat
