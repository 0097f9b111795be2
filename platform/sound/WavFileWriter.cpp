/*
 * Streams PCM to a WAV file whose length is unknown at the start. Open writes a header with a size
 * of zero, Write appends and counts, and Close goes back to the start to write the header again
 * with the real size.
 */
#include "platform/sound/WavFileWriter.h"

#include <algorithm>

namespace plat {

namespace {
// A RIFF file cannot describe more than this many data bytes.
constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

bool WavFileWriter::Open(const std::string& path, const AudioFormat& format) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  format_ = format;
  dataBytes_ = 0;
  failed_ = false;
  WriteHeader(0);
  return !failed_;
}

// Writes at the current file position, so the caller must be at the start of the file.
void WavFileWriter::WriteHeader(uint32_t dataBytes) {
  uint8_t h[44];
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own first 8 bytes: 1000 data bytes give 1036.
  Put32(h + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint16_t>(format_.channels));
  Put32(h + 24, static_cast<uint32_t>(format_.rate));
  Put32(h + 28, static_cast<uint32_t>(format_.rate * format_.FrameBytes()));
  Put16(h + 32, static_cast<uint16_t>(format_.FrameBytes()));
  Put16(h + 34, static_cast<uint16_t>(format_.bits));
  std::copy_n("data", 4, h + 36);
  Put32(h + 40, dataBytes);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
}

void WavFileWriter::Write(const uint8_t* bytes, size_t count) {
  if (!file_ || failed_) return;
  // Cut to what the 32-bit size fields can still describe; dataBytes_ never passes kMaxData, so
  // the subtraction cannot wrap.
  count = static_cast<size_t>(std::min<uint64_t>(count, kMaxData - dataBytes_));
  if (count == 0) return;
  if (std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
  dataBytes_ += count;
}

bool WavFileWriter::Close() {
  // Repeated calls give the last result again, so the destructor may follow an explicit Close.
  if (!file_) return !failed_;
  if (!failed_ && std::fseek(file_, 0, SEEK_SET) == 0) WriteHeader(static_cast<uint32_t>(dataBytes_));
  else failed_ = true;
  // fclose writes out buffered data, so its failure is a write failure too.
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace plat
