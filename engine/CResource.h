#pragma once
#include <cstdint>
#include <map>

#include "engine/CObject.h"
#include "engine/ObjectId.h"

// Everything made from one archive entry: the main object (part 0), the extra
// parts by kind (13 frame table, 15 colour table) and the typed objects built
// from the entry on request. Owns all of them; deleting the resource deletes
// them, so whoever borrows them must let go first.
class CResource {
 public:
  CResource() = default;
  CResource(const CResource&) = delete;
  CResource& operator=(const CResource&) = delete;
  virtual ~CResource();

  void SetMainObject(CObject* obj);
  CObject* GetMainObject() const { return main_; }
  int32_t DeleteMainObject();

  int32_t AddObject(ObjectId id, CObject* obj);
  CObject* FindObject(ObjectId id) const;
  int32_t RemoveObject(ObjectId id, int32_t all);

  int32_t AddPart(int32_t kind, CObject* obj);
  CObject* FindPart(int32_t kind) const;
  int32_t RemovePart(int32_t kind, int32_t all);

  // For inspection: the maps exist only while they hold something.
  bool HasObjectMap() const { return objects_ != nullptr; }
  bool HasPartMap() const { return parts_ != nullptr; }

 private:
  CObject* main_ = nullptr;
  std::map<ObjectId, CObject*>* objects_ = nullptr;
  std::map<int32_t, CObject*>* parts_ = nullptr;
};
