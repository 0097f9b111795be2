#pragma once
#include "engine/CObjectIO.h"

// Colour tables: an object file header (tag 0x201) and 256 5-5-5 entries
// followed by 256 5-6-5 entries; writes them back the same way.
class CLUTLoader : public CObjectIO {
 public:
  static constexpr uint32_t kTableBytes = 1024;
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadTable();
};
