#pragma once
#include <cstdint>

namespace plat {
class IFile;
}

// The 16-byte header in front of every LOC, HOT and LUT file or archive part.
struct ObjectFileHeader {
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kTagLOC = 0x701;
  static constexpr uint32_t kTagHOT = 0x101;
  static constexpr uint32_t kTagLUT = 0x201;

  uint32_t tag = 0;
  uint32_t totalSize = 0;      // header + payload
  uint32_t payloadOffset = 0;  // from the header's first byte; 0: right behind it
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;

  // The header a writer puts in front of a payload of that size.
  static ObjectFileHeader For(uint32_t tag, uint32_t payloadBytes);
  void Encode(uint8_t out[kSize]) const;
  static ObjectFileHeader Decode(const uint8_t in[kSize]);

  // Reads a header at the file's position p and checks it: the tag must be
  // `expectedTag`, the total must exceed 16, and the payload (total - 16 bytes,
  // starting at p + payload offset, or right behind the header when that is 0)
  // must lie within the file. Leaves the file at the payload's start and gives
  // its size. On refusal the position is unspecified (the loader restores it).
  static bool ReadPayloadStart(plat::IFile& file, uint32_t expectedTag, uint32_t& payloadSize);
};
