#pragma once
#include "engine/CObjectIO.h"

// Windows bitmap files (uncompressed, bottom-up, 40-byte or 12-byte core
// header) into a CBitmap with its rows stored top first. Does not write.
class CBMPLoader : public CObjectIO {
 public:
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadBitmap();
};
