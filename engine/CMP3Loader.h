#pragma once
#include "engine/CObjectIO.h"

// MP3 sounds: no header is checked, the bytes are kept whole and decoded only
// when played. From a handle it accepts any non-empty data, so it stands last
// in a chain. By name it takes only paths containing ".mp3". Does not write.
class CMP3Loader : public CObjectIO {
 public:
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  CObject* LoadFromFile(const std::string& path) override;

 private:
  bool ReadSound(uint64_t bytes);
};
