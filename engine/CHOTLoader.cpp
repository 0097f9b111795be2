/*
 * Moves frame tables between files and CFrameDesc objects; both load paths end in ReadTable, which
 * checks the header before it makes an object.
 */
#include "engine/CHOTLoader.h"

#include "engine/CFrameDesc.h"
#include "engine/ObjectFileHeader.h"

bool CHOTLoader::Save(const std::string& path, CObject* obj) {
  return SaveWithHeader(path, obj, ObjectFileHeader::kTagHOT, CATEGORY_DATA, KIND_FRAME_TABLE);
}

CObject* CHOTLoader::LoadFromHandle(plat::IFile* handle, uint32_t) {
  return LoadForeign(handle, [&] { return ReadTable(); });
}

CObject* CHOTLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadTable(); });
}

bool CHOTLoader::ReadTable() {
  uint32_t payload = 0;
  if (!ObjectFileHeader::ReadPayloadStart(*file, ObjectFileHeader::kTagHOT, payload)) return false;
  // A table without one whole record has no frame to clamp to.
  if (payload < sizeof(FrameRecord)) return false;
  // A size that is no multiple of 28 passes: 60 bytes give two records and 4 left over.
  return MakeObject<CFrameDesc>(payload) && ReadPayload();
}
