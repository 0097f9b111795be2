/*
 * Puts the data block of a packed CGame behind a fixed header on disk and turns such a file back
 * into a CGame. Saving needs CGame::Pack to have filled the block first, and after loading the
 * caller still has to run Unpack. Both ways of reading end in ReadBody, one on a file opened by
 * path, the other on a file handed in by ReadGame.
 */
#include "adventure/CGAMLoader.h"

#include <memory>

#include "adventure/CGame.h"
#include "engine/ByteOrder.h"
#include "platform/File.h"

namespace {
constexpr uint32_t kOffTotal = 8;
constexpr uint32_t kOffPayload = 12;
}  // namespace

bool CGAMLoader::Save(const std::string& path, CObject* obj) {
  CGame* game = dynamic_cast<CGame*>(obj);
  if (!game || game->category != CATEGORY_DATA || game->kind != KIND_SAVEGAME || !game->data) return false;
  if (game->size > CGame::kMaxPayload) return false;
  uint8_t header[kHeaderSize] = {};
  PutU16(header, kTag);
  header[2] = 1;
  header[3] = 0;
  header[4] = 1;
  // The total counts the header too: a block of 100 bytes is stored as 120.
  PutU32(header + kOffTotal, game->size + kHeaderSize);
  PutU32(header + kOffPayload, kHeaderSize);
  if (!OpenForWrite(path)) return false;
  bool ok = WriteBytes(header, sizeof header) && WriteBytes(game->data, game->size);
  return FinishWrite(ok);
}

CObject* CGAMLoader::LoadFromHandle(plat::IFile*, uint32_t) { return nullptr; }

CObject* CGAMLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadBody(); });
}

// The header tests in the order of the format, then the payload's place: the
// total is refused when the payload it names is not all in the file.
bool CGAMLoader::ReadBody() {
  const uint64_t start = file->Tell();
  uint8_t h[kHeaderSize];
  if (!file->ReadExact(h, sizeof h)) return false;
  if (GetU16(h) != kTag || h[2] != 1 || h[3] > 2 || h[4] > 1) return false;
  const uint32_t total = GetU32(h + kOffTotal);
  if (total <= kHeaderSize) return false;
  // Cannot wrap, since the total is already known to exceed the header; a total of 21 leaves one
  // byte.
  const uint64_t payload = total - kHeaderSize;
  if (payload > CGame::kMaxPayload) return false;
  const uint32_t offset = GetU32(h + kOffPayload);
  // A stored offset of 0 puts the payload right behind the header; others count from where the
  // header began.
  const uint64_t at = offset ? start + offset : start + kHeaderSize;
  if (at > file->Size() || payload > file->Size() - at) return false;
  if (!file->Seek(static_cast<int64_t>(at))) return false;
  if (!MakeObject<CGame>(payload)) return false;
  return ReadPayload();
}

CGame* CGAMLoader::ReadGame(plat::IFile& source) {
  CGAMLoader loader;
  return static_cast<CGame*>(loader.LoadForeign(&source, [&] { return loader.ReadBody(); }));
}
