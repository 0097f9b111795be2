/*
 * Moves localisation texts between files and CLocalisation; both load paths share ReadTexts.
 */
#include "engine/CLOCLoader.h"

#include "engine/CLocalisation.h"
#include "engine/ObjectFileHeader.h"

bool CLOCLoader::Save(const std::string& path, CObject* obj) {
  return SaveWithHeader(path, obj, ObjectFileHeader::kTagLOC, CATEGORY_DATA, KIND_LOCALISATION);
}

CObject* CLOCLoader::LoadFromHandle(plat::IFile* handle, uint32_t) {
  return LoadForeign(handle, [&] { return ReadTexts(); });
}

CObject* CLOCLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadTexts(); });
}

bool CLOCLoader::ReadTexts() {
  uint32_t payload = 0;
  if (!ObjectFileHeader::ReadPayloadStart(*file, ObjectFileHeader::kTagLOC, payload)) return false;
  // A payload shorter than kPayloadSize is accepted here, because GetText checks each slot against
  // the block's size and returns less text or none.
  return MakeObject<CLocalisation>(payload) && ReadPayload();
}
