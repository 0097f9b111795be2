// MP3 sounds as the game plays them: any non-empty part is kept whole by the
// loader, then decoded as the sound layer decodes it for the two outputs the
// game opens (44100 and 22050 Hz, stereo); what decodes must be whole frames
// in the output's layout and within the decoder's length limit.
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/CMP3Loader.h"
#include "engine/CSound.h"
#include "platform/sound/Mp3Decoder.h"
#include "tests/fuzz/LoaderFuzz.h"

namespace {

void Decode(const CSound& s, const plat::AudioFormat& format) {
  auto pcm = plat::DecodeMp3(std::span<const uint8_t>(static_cast<const uint8_t*>(s.data), s.size), format);
  if (!pcm) return;
  if (pcm->rate != format.rate || pcm->channels != format.channels) std::abort();
  if (pcm->samples.size() % static_cast<size_t>(pcm->channels) != 0) std::abort();
  // Far more than any sound the game has: the decoder's cap holds.
  if (pcm->Frames() > static_cast<int64_t>(format.rate) * 60 * 60) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool decoded = false;
  FuzzLoader<CMP3Loader>(data, size, [data, size, &decoded](CObject& o) {
    auto& s = dynamic_cast<CSound&>(o);
    if (s.size != size || std::memcmp(s.data, data, size) != 0 || s.GetFormat() != SOUND_FORMAT_MP3) std::abort();
    if (decoded) return;  // the same bytes behind a lead byte decode alike
    decoded = true;
    // One output per input keeps runs fast; the first byte picks it.
    Decode(s, size && (data[0] & 1) ? plat::AudioFormat{22050, 16, 2} : plat::AudioFormat{44100, 16, 2});
  });
  return 0;
}
