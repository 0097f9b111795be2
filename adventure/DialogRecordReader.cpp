/*
 * Decodes little-endian fields from a block it does not own, moving three offsets: the next
 * record, the field cursor and the current record's limit. All start at 0, so field reads fail
 * until NextRecord has succeeded.
 */
#include "adventure/DialogRecordReader.h"

#include <algorithm>
#include <cstring>

DialogRecordReader::DialogRecordReader(const void* block, uint64_t size)
    : data_(static_cast<const uint8_t*>(block)), size_(block ? size : 0) {}

bool DialogRecordReader::NextRecord() {
  if (next_ >= size_ || size_ - next_ < 4) return false;
  pos_ = next_;
  // A provisional four-byte window lets ReadU32 fetch the length itself, leaving pos_ on the first
  // payload byte. With length 10 at offset 0 of a 20-byte block, pos_ becomes 4, end_ and next_
  // 14.
  end_ = next_ + 4;
  uint32_t length = 0;
  ReadU32(&length);
  end_ = std::min<uint64_t>(pos_ + length, size_);
  next_ = pos_ + length;  // at most 2^32 + 3 past the block: no overflow in 64 bits
  return true;
}

bool DialogRecordReader::ReadU8(uint8_t* out) {
  if (end_ - pos_ < 1) return false;
  *out = data_[pos_++];
  return true;
}

bool DialogRecordReader::ReadU32(uint32_t* out) {
  if (end_ - pos_ < 4) return false;
  uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
               static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
  *out = v;
  pos_ += 4;
  return true;
}

bool DialogRecordReader::ReadString(std::string* out) {
  if (pos_ >= end_) return false;
  const uint8_t* start = data_ + pos_;
  const void* nul = std::memchr(start, 0, end_ - pos_);
  uint64_t len = nul ? static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - start) : end_ - pos_;
  out->assign(reinterpret_cast<const char*>(start), len);
  pos_ += nul ? len + 1 : len;
  return true;
}
