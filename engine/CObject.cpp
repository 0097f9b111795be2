/*
 * Manages an object's data block, freeing an owned one when a different block is set or the object
 * is destroyed.
 */
#include "engine/CObject.h"

#include <new>

CObject::~CObject() { FreeData(); }

void CObject::FreeData() {
  if (owns && data) delete[] static_cast<uint8_t*>(data);
  data = nullptr;
  size = 0;
  owns = 0;
}

void* CObject::SetData(void* block, uint32_t blockSize, int32_t ownsBlock) {
  // Setting the current block again must not free it.
  if (block != data) FreeData();
  data = block;
  size = blockSize;
  owns = ownsBlock;
  changed = 1;
  return block;
}

uint16_t CObject::SetOrder(uint16_t newOrder) {
  order = newOrder;
  changed = 1;
  return order;
}

uint8_t* CObject::AllocBlock(uint64_t bytes) {
  // Block sizes are kept in 32 bits.
  if (bytes > 0xFFFFFFFFull) return nullptr;
  return new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]();
}
