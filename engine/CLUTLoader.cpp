/*
 * Moves colour tables between files and CColorLUT; both load paths share ReadTable, which sets the
 * tables up last.
 */
#include "engine/CLUTLoader.h"

#include "engine/CColorLUT.h"
#include "engine/ObjectFileHeader.h"

bool CLUTLoader::Save(const std::string& path, CObject* obj) {
  return SaveWithHeader(path, obj, ObjectFileHeader::kTagLUT, CATEGORY_DATA, KIND_COLOR_LUT);
}

CObject* CLUTLoader::LoadFromHandle(plat::IFile* handle, uint32_t) {
  return LoadForeign(handle, [&] { return ReadTable(); });
}

CObject* CLUTLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadTable(); });
}

bool CLUTLoader::ReadTable() {
  uint32_t payload = 0;
  if (!ObjectFileHeader::ReadPayloadStart(*file, ObjectFileHeader::kTagLUT, payload)) return false;
  // Both tables must be there in full: the blitters index them with any byte.
  if (payload < kTableBytes) return false;
  auto* lut = MakeObject<CColorLUT>(payload);
  if (!lut || !ReadPayload()) return false;
  // Reached only after a complete read. Two tables of 256 entries at 2 bytes each make the 1024
  // bytes demanded above.
  lut->SetTables(256, 256);
  return true;
}
