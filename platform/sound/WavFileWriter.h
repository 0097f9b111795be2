#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sound/AudioFormat.h"

namespace plat {

// Writes PCM as it arrives into a canonical 44-byte-header WAV file; the
// sizes in the header are filled in when the file is closed.
class WavFileWriter {
 public:
  WavFileWriter() = default;
  ~WavFileWriter() { Close(); }
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  bool Open(const std::string& path, const AudioFormat& format);
  void Write(const uint8_t* bytes, size_t count);
  // Returns false when any write failed.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void WriteHeader(uint32_t dataBytes);
  std::FILE* file_ = nullptr;
  AudioFormat format_;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace plat
