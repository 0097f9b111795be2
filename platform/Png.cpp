/*
 * Converts 16-bit frames to RGB bytes and moves such bytes in and out of PNG form. EncodePng
 * writes the signature, then header, data and end chunks through Chunk, which frames each body
 * with its length and checksum. WritePngFile puts that result on disc. DecodePng walks the same
 * framing backwards, checks each chunk before using it, and inflates only after the end chunk has
 * been reached.
 */
#include "platform/Png.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "platform/PixelExpand.h"

namespace plat {

std::vector<uint8_t> ExpandFrame(const uint16_t* pixels, int32_t width, int32_t height, int32_t pitchBytes,
                                 bool is565) {
  std::vector<uint8_t> rgb;
  // The pitch must cover a full row of two-byte pixels, which also rejects a negative pitch.
  if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 2) return rgb;
  rgb.resize(static_cast<size_t>(width) * height * 3);
  uint8_t* out = rgb.data();
  for (int32_t y = 0; y < height; ++y) {
    // The pitch counts bytes and may include padding after the pixels, so rows are stepped through
    // a byte pointer, not a pixel pointer.
    const uint16_t* row =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) + static_cast<int64_t>(y) * pitchBytes);
    for (int32_t x = 0; x < width; ++x) {
      const Rgb8 c = Expand16(row[x], is565);
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
  }
  return rgb;
}

namespace {

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Works out one byte's effect bit by bit with the reflected CRC-32 polynomial, so Crc needs
      // just one lookup per byte.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Returns the running value without the closing inversion; callers apply the XOR with 0xFFFFFFFF
// themselves.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  const auto& t = CrcTable();
  for (size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 24));
  v.push_back(static_cast<uint8_t>(x >> 16));
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

uint32_t Get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& body) {
  Put32(out, static_cast<uint32_t>(body.size()));
  // The checksum covers type and body but not the length, so the start is noted after the length
  // is written.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int32_t kMaxSide = 16384;

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* rgb, int32_t width, int32_t height) {
  std::vector<uint8_t> out;
  if (!rgb || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return out;
  out.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(width));
  Put32(ihdr, static_cast<uint32_t>(height));
  // Bit depth 8 and colour type 2 (RGB), then the standard compression and filter methods and no
  // interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(out, "IHDR", ihdr);

  // The raw scanlines, each led by filter type 0.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + y * rowBytes, rgb + (y + 1) * rowBytes);
  }
  // Captures are mostly flat areas: deflate shrinks a frame to a few
  // kilobytes, and a fixed level keeps the bytes of equal pixels equal.
  uLongf zSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(zSize);
  // zSize goes in as the room available and comes back as the bytes used, so the buffer is trimmed
  // to it afterwards.
  if (compress2(z.data(), &zSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  z.resize(zSize);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

bool WritePngFile(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height) {
  const std::vector<uint8_t> png = EncodePng(rgb, width, height);
  if (png.empty()) return false;
  // The temporary file sits beside the target, so the rename stays within one folder and replaces
  // the old picture in one step.
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose comes first in the condition so that the file is closed in every case, and a write
  // error that shows only on flushing still stops the rename.
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool DecodePng(const std::vector<uint8_t>& png, int32_t* width, int32_t* height, std::vector<uint8_t>* rgb) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  size_t pos = 8;
  std::vector<uint8_t> z;
  int64_t w = 0, h = 0;
  bool ended = false;
  while (!ended) {
    // Twelve bytes are the length, type and checksum around an empty body. With the length test
    // below, pos never passes the end, so the subtraction cannot wrap.
    if (png.size() - pos < 12) return false;
    const uint64_t len = Get32(&png[pos]);
    if (len > png.size() - pos - 12) return false;
    const uint8_t* type = &png[pos + 4];
    const uint8_t* body = &png[pos + 8];
    // The XOR chain is zero only when the computed checksum equals the stored one.
    if (Crc(type, static_cast<size_t>(len) + 4) ^ 0xFFFFFFFFu ^ Get32(body + len)) return false;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // The length is tested first, so the fixed offsets lie inside the body; byte 12 is the
      // interlace method.
      if (len != 13 || body[8] != 8 || body[9] != 2 || body[12] != 0) return false;
      w = Get32(body);
      h = Get32(body + 4);
      if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // Compressed data may be spread over several chunks; their bodies join into one zlib stream.
      z.insert(z.end(), body, body + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    }
    pos += static_cast<size_t>(len) + 12;
  }
  // w is still 0 when no header chunk was met.
  if (w == 0 || z.empty()) return false;
  // The size the header promises bounds the inflated data: no more is made.
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  // Each row has one filter byte in front: 2 by 2 pixels need (6 + 1) * 2 = 14 bytes.
  const size_t expected = (rowBytes + 1) * static_cast<size_t>(h);
  std::vector<uint8_t> raw(expected);
  uLongf rawSize = static_cast<uLongf>(expected);
  if (uncompress(raw.data(), &rawSize, z.data(), static_cast<uLong>(z.size())) != Z_OK || rawSize != expected)
    return false;
  rgb->clear();
  rgb->reserve(rowBytes * static_cast<size_t>(h));
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = &raw[static_cast<size_t>(y) * (rowBytes + 1)];
    // A filtered row ends the decoding with the earlier rows already in rgb, while width and
    // height are left untouched.
    if (row[0] != 0) return false;
    rgb->insert(rgb->end(), row + 1, row + 1 + rowBytes);
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

}  // namespace plat
