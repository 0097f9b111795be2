#pragma once
// Walks the records of one dialogue entry: each record is a u32 length L and
// L bytes, the next one starts 4 + L bytes later. Field reads stay inside the
// current record as far as the block holds it, so a damaged entry can never
// be read past its end.
#include <cstdint>
#include <string>

class DialogRecordReader {
 public:
  DialogRecordReader(const void* block, uint64_t size);

  // Moves to the next record; false at the end of the block (fewer than four
  // bytes left).
  bool NextRecord();

  // Each read is false, and reads nothing, when the field does not fit into
  // what is left of the record.
  bool ReadU8(uint8_t* out);
  bool ReadU32(uint32_t* out);
  // Up to the NUL, which is consumed; a string without one ends at the end
  // of the record. False only when no byte of the record is left.
  bool ReadString(std::string* out);

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t next_ = 0;  // start of the next record
  uint64_t pos_ = 0;   // field cursor inside the current record
  uint64_t end_ = 0;   // end of the current record, clipped to the block
};
