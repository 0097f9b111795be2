#pragma once
#include <cstdint>
#include <string>

#include "engine/CObjectIO.h"

class CGame;

// The savegame format: a 20-byte header, then the packed CGame payload.
// Savegames are files of their own, never archive parts.
class CGAMLoader : public CObjectIO {
 public:
  static constexpr uint32_t kHeaderSize = 20;
  static constexpr uint16_t kTag = 0x0602;

  // Writes header and data block of a packed CGame; anything else is refused.
  // The file is replaced only when the whole write succeeded.
  bool Save(const std::string& path, CObject* obj) override;
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) override;
  // A new CGame whose data block is the payload, not yet unpacked; null when
  // the header does not fit or the payload is not all there.
  CObject* LoadFromFile(const std::string& path) override;

  // Reads a savegame from the start of `file` (the header at position 0).
  static CGame* ReadGame(plat::IFile& file);

 private:
  bool ReadBody();
};
