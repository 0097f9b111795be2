#pragma once
#include "engine/CObjectIO.h"

// Dialogue data: strips the 14-byte container header and keeps the payload
// in a plain data object of kind 16, 17 or 18 by the container's tag. Does not
// write.
class CDLGLoader : public CObjectIO {
 public:
  static constexpr uint32_t kHeaderSize = 14;
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadData();
};
