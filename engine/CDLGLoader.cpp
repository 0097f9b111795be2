/*
 * Loads dialogue data by checking a small header, choosing the object kind from its tag and
 * reading the bytes it points to. Both load functions run the same ReadData inside the base
 * class's wrappers; Save always reports failure.
 */
#include "engine/CDLGLoader.h"

#include "engine/ByteOrder.h"

bool CDLGLoader::Save(const std::string&, CObject*) { return false; }

CObject* CDLGLoader::LoadFromHandle(plat::IFile* handle, uint32_t) {
  return LoadForeign(handle, [&] { return ReadData(); });
}

CObject* CDLGLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadData(); });
}

bool CDLGLoader::ReadData() {
  const uint64_t p = file->Tell();
  uint8_t h[kHeaderSize];
  if (!file->ReadExact(h, sizeof h)) return false;
  uint32_t kind;
  switch (GetU16(h)) {
    case 0x0301: kind = KIND_DIALOG_DATA1; break;
    case 0x0401: kind = KIND_DIALOG_DATA2; break;
    case 0x0501: kind = KIND_DIALOG_DATA3; break;
    default: return false;
  }
  const uint32_t total = GetU32(h + 2);
  const uint32_t offset = GetU32(h + 6);
  // The total includes the header, so 14 or less means no payload, and the subtraction below
  // cannot wrap.
  if (total <= kHeaderSize) return false;
  const uint64_t payload = total - kHeaderSize;
  // The offset counts from the container's start: with p at 100, offset 32 gives 132 and offset 0
  // gives 114.
  const uint64_t start = offset ? p + offset : p + kHeaderSize;
  if (start > file->Size() || payload > file->Size() - start) return false;
  if (!file->Seek(static_cast<int64_t>(start))) return false;
  CObject* o = MakeObject<CObject>(payload);
  if (!o) return false;
  o->category = CATEGORY_DATA;
  o->kind = kind;
  return ReadPayload();
}
