/*
 * Converts runs of samples to interleaved 16-bit at another rate, appending to a vector the caller
 * owns. Configure chooses between a plain copy and a libswresample context, Convert may then be
 * called for piece after piece, and Flush fetches what the filter still holds. ConvertS16 runs
 * that sequence over one whole buffer. AdaptChannels stands apart and keeps no state.
 */
#include "platform/sound/Resampler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace plat {

Resampler::~Resampler() { swr_free(&swr_); }

// Earlier state is dropped first, so a failure leaves Configured() false. Samples still inside the
// old filter are lost unless Flush was called before.
bool Resampler::Configure(int inRate, int avSampleFormat, int channels, int outRate) {
  swr_free(&swr_);
  passThrough_ = false;
  if (inRate <= 0 || outRate <= 0 || channels < 1 || channels > 8) return false;
  channels_ = channels;
  inRate_ = inRate;
  outRate_ = outRate;
  // Only packed 16-bit qualifies for the plain copy; planar 16-bit has one plane per channel and
  // must be interleaved by swr.
  if (inRate == outRate && avSampleFormat == AV_SAMPLE_FMT_S16) {
    passThrough_ = true;
    return true;
  }
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  int rc = swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16, outRate, &layout,
                               static_cast<AVSampleFormat>(avSampleFormat), inRate, 0, nullptr);
  av_channel_layout_uninit(&layout);
  if (rc < 0 || !swr_ || swr_init(swr_) < 0) {
    swr_free(&swr_);
    return false;
  }
  return true;
}

bool Resampler::Convert(const uint8_t* const* planes, int frames, std::vector<int16_t>& out) {
  if (frames <= 0) return true;
  if (passThrough_) {
    const auto* s = reinterpret_cast<const int16_t*>(planes[0]);
    out.insert(out.end(), s, s + static_cast<size_t>(frames) * channels_);
    return true;
  }
  if (!swr_) return false;
  // An upper bound that includes samples buffered earlier. The vector grows to it and is cut back
  // to what really came out.
  int room = swr_get_out_samples(swr_, frames);
  if (room < 0) return false;
  size_t old = out.size();
  out.resize(old + static_cast<size_t>(room) * channels_);
  // Taken only after the resize, which may have moved the storage.
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + old);
  int got = swr_convert(swr_, &dst, room, const_cast<const uint8_t**>(planes), frames);
  if (got < 0) {
    out.resize(old);
    return false;
  }
  out.resize(old + static_cast<size_t>(got) * channels_);
  return true;
}

bool Resampler::Flush(std::vector<int16_t>& out) {
  // A plain copy holds nothing back, so there is nothing to drain and it succeeds; an unconfigured
  // resampler fails.
  if (passThrough_ || !swr_) return passThrough_;
  for (;;) {
    int room = swr_get_out_samples(swr_, 0);
    if (room <= 0) return true;
    size_t old = out.size();
    out.resize(old + static_cast<size_t>(room) * channels_);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + old);
    int got = swr_convert(swr_, &dst, room, nullptr, 0);
    if (got <= 0) {
      out.resize(old);
      return got == 0;
    }
    out.resize(old + static_cast<size_t>(got) * channels_);
  }
}

// Replaces the contents of out, unlike Convert and Flush, which append.
bool Resampler::ConvertS16(const std::vector<int16_t>& in, int channels, int inRate, int outRate,
                           std::vector<int16_t>& out) {
  if (inRate == outRate) {
    out = in;
    return true;
  }
  Resampler r;
  if (!r.Configure(inRate, AV_SAMPLE_FMT_S16, channels, outRate)) return false;
  out.clear();
  out.reserve(static_cast<size_t>(static_cast<double>(in.size()) * outRate / inRate) + 64);
  const uint8_t* plane = reinterpret_cast<const uint8_t*>(in.data());
  // Fed in pieces: swr takes an int frame count.
  const size_t chunk = 1 << 20;
  size_t frames = in.size() / static_cast<size_t>(channels);
  for (size_t done = 0; done < frames;) {
    size_t n = std::min(chunk, frames - done);
    // Byte offset of the next piece: for stereo the second one starts at 1048576 * 2 * 2 =
    // 4194304.
    const uint8_t* p = plane + done * channels * sizeof(int16_t);
    if (!r.Convert(&p, static_cast<int>(n), out)) return false;
    done += n;
  }
  return r.Flush(out);
}

// Channel pairs other than equal, 1 to 2 and 2 to 1 give an empty vector.
std::vector<int16_t> AdaptChannels(std::vector<int16_t> in, int inChannels, int outChannels) {
  if (inChannels == outChannels) return in;
  std::vector<int16_t> out;
  if (inChannels == 1 && outChannels == 2) {
    out.resize(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) out[2 * i] = out[2 * i + 1] = in[i];
  } else if (inChannels == 2 && outChannels == 1) {
    out.resize(in.size() / 2);
    // The sum is made in int, so 32767 + 32767 does not overflow; halves round toward zero, -3
    // giving -1.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>((in[2 * i] + in[2 * i + 1]) / 2);
  }
  return out;
}

}  // namespace plat
