/*
 * Packs the header's fields at fixed byte offsets and unpacks them again, so the struct's own
 * memory layout never reaches the file.
 */
#include "engine/ObjectFileHeader.h"

#include "engine/ByteOrder.h"
#include "platform/File.h"

ObjectFileHeader ObjectFileHeader::For(uint32_t tag, uint32_t payloadBytes) {
  ObjectFileHeader h;
  h.tag = tag;
  // The payload may be at most 0xFFFFFFEF bytes, or the 32-bit total wraps.
  h.totalSize = payloadBytes + kSize;
  h.payloadOffset = kSize;
  return h;
}

void ObjectFileHeader::Encode(uint8_t out[kSize]) const {
  PutU32(out, tag);
  PutU32(out + 4, totalSize);
  PutU32(out + 8, payloadOffset);
  PutU16(out + 12, reserved1);
  PutU16(out + 14, reserved2);
}

ObjectFileHeader ObjectFileHeader::Decode(const uint8_t in[kSize]) {
  ObjectFileHeader h;
  h.tag = GetU32(in);
  h.totalSize = GetU32(in + 4);
  h.payloadOffset = GetU32(in + 8);
  h.reserved1 = GetU16(in + 12);
  h.reserved2 = GetU16(in + 14);
  return h;
}

bool ObjectFileHeader::ReadPayloadStart(plat::IFile& file, uint32_t expectedTag, uint32_t& payloadSize) {
  uint64_t p = file.Tell();
  uint8_t raw[kSize];
  if (!file.ReadExact(raw, kSize)) return false;
  ObjectFileHeader h = Decode(raw);
  if (h.tag != expectedTag || h.totalSize <= kSize) return false;
  uint64_t payload = static_cast<uint64_t>(h.totalSize) - kSize;
  // With p = 100, total 48 and offset 0 the payload is 32 bytes from 116; a nonzero offset counts
  // from p.
  uint64_t start = h.payloadOffset ? p + h.payloadOffset : p + kSize;
  // The start is compared first, so the subtraction after it cannot wrap.
  if (start > file.Size() || payload > file.Size() - start) return false;
  if (!file.Seek(static_cast<int64_t>(start))) return false;
  payloadSize = static_cast<uint32_t>(payload);
  return true;
}
