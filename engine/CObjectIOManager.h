#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/CObjectIO.h"

// An ordered chain of owned loaders; the first that accepts the data wins, so
// formats are told apart by content, in the order the loaders were added.
class CObjectIOManager {
 public:
  CObjectIOManager() = default;
  CObjectIOManager(const CObjectIOManager&) = delete;
  CObjectIOManager& operator=(const CObjectIOManager&) = delete;
  virtual ~CObjectIOManager();

  int32_t AddLoader(CObjectIO* loader);
  int32_t DeleteLoaders();
  CObject* LoadFile(const std::string& path);
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t size);
  bool SaveFile(const std::string& path, CObject* obj);
  size_t LoaderCount() const { return loaders_.size(); }

 private:
  std::vector<CObjectIO*> loaders_;
};
