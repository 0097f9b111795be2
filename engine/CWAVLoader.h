#pragma once
#include "engine/CObjectIO.h"

// WAV sounds: checks the RIFF/WAVE marks, copies the format fields of the
// canonical layout and keeps the whole file as the sound's data. Does not write.
class CWAVLoader : public CObjectIO {
 public:
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadSound(uint64_t bytes);
};
