#pragma once
#include "engine/CObjectIO.h"

// Frame tables: an object file header (tag 0x101) and 28-byte frame records;
// writes them back the same way.
class CHOTLoader : public CObjectIO {
 public:
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadTable();
};
