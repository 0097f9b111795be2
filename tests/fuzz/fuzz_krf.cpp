// Resource archives: the directory, then every entry through the resource
// manager's loader chain, as the game loads an archive.
#include <vector>

#include "engine/CResourceManager.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MemoryFile file(data, size);
  std::vector<ArchiveEntry> entries;
  CResourceManager::ReadDirectoryFrom(file, entries);
  CResourceManager mgr;
  mgr.Init();
  for (const auto& e : entries) {
    mgr.LoadEntry(e, &file);
    mgr.FetchObject(e.dataId, 0xF0001);
  }
  std::vector<CObject*> loaded;
  mgr.CollectLoadedObjects(loaded);
  mgr.Shutdown();
  return 0;
}
