/*
 * Offers a path, a handle or an object to the owned loaders in the order they were added and stops
 * at the first that succeeds.
 */
#include "engine/CObjectIOManager.h"

CObjectIOManager::~CObjectIOManager() { DeleteLoaders(); }

int32_t CObjectIOManager::AddLoader(CObjectIO* loader) {
  // A null loader is skipped, yet the result is still 1.
  if (loader) loaders_.push_back(loader);
  return 1;
}

int32_t CObjectIOManager::DeleteLoaders() {
  for (CObjectIO* l : loaders_) delete l;
  loaders_.clear();
  return 1;
}

CObject* CObjectIOManager::LoadFile(const std::string& path) {
  for (CObjectIO* l : loaders_)
    if (CObject* o = l->LoadFromFile(path)) return o;
  return nullptr;
}

CObject* CObjectIOManager::LoadFromHandle(plat::IFile* handle, uint32_t size) {
  if (!handle) return nullptr;
  uint64_t start = handle->Tell();
  for (CObjectIO* l : loaders_) {
    if (CObject* o = l->LoadFromHandle(handle, size)) return o;
    // Each loader restores the position itself; this guards the chain against
    // one that does not.
    handle->Seek(static_cast<int64_t>(start));
  }
  return nullptr;
}

bool CObjectIOManager::SaveFile(const std::string& path, CObject* obj) {
  // A loader that refuses the object returns false, and the next one is tried.
  for (CObjectIO* l : loaders_)
    if (l->Save(path, obj)) return true;
  return false;
}
