#pragma once
#include <cstdint>

#include "engine/ObjectTypes.h"

// Root of the object model. Builders and managers read and write the public
// fields directly. An owned data block is allocated with CObject::AllocBlock
// (or new uint8_t[]) and freed with delete[].
class CObject {
 public:
  CObject() = default;
  CObject(uint32_t category, uint32_t kind) : category(category), kind(kind) {}
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject();

  virtual uint16_t SetOrder(uint16_t newOrder);

  void* SetData(void* block, uint32_t blockSize, int32_t ownsBlock);

  // A zeroed block for SetData(..., 1); null when the memory cannot be had.
  static uint8_t* AllocBlock(uint64_t bytes);

  uint32_t id = 0;
  uint32_t parentId = 0;
  uint16_t order = 0;
  uint32_t category = CATEGORY_NONE;
  uint32_t kind = KIND_NONE;
  int32_t changed = 0;
  void* data = nullptr;
  uint32_t size = 0;
  int32_t owns = 0;

 private:
  void FreeData();
};
