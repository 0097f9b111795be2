#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "platform/sound/AudioFormat.h"
#include "platform/sound/Pcm.h"

namespace plat {

// Decodes MP3 data held in memory (read through a custom I/O context, never a
// file) to the rate and channel count of `target`. Null when nothing decodes.
std::shared_ptr<Pcm> DecodeMp3(std::span<const uint8_t> bytes, const AudioFormat& target);

// Quietens the media libraries' own logging; called by every user of them.
void QuietMediaLogs();

}  // namespace plat
