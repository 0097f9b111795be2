#pragma once
#include "engine/CObjectIO.h"

// The localisation file: an object file header (tag 0x701) and the slot
// payload, read into a CLocalisation; writes it back the same way.
class CLOCLoader : public CObjectIO {
 public:
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadTexts();
};
