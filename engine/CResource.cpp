/*
 * Holds one main object and two maps that share the same three helper templates. A map is
 * allocated at the first add and freed when its last object goes, so a null pointer means empty
 * and each helper checks for it. Stored pointers are owned, and removal deletes them.
 */
#include "engine/CResource.h"

#include <cassert>

namespace {

template <class Key>
int32_t AddTo(std::map<Key, CObject*>*& map, Key key, CObject* obj) {
  if (!map) map = new std::map<Key, CObject*>;
  map->emplace(key, obj);  // an id already present keeps its object
  return 1;
}

template <class Key>
CObject* FindIn(const std::map<Key, CObject*>* map, Key key) {
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : it->second;
}

template <class Key>
int32_t RemoveFrom(std::map<Key, CObject*>*& map, Key key, int32_t all) {
  if (!map) return 1;
  if (all) {
    // With all set the key is ignored, which is why the destructor can pass 0.
    for (auto& [k, obj] : *map) delete obj;
    map->clear();
  } else if (auto it = map->find(key); it != map->end()) {
    delete it->second;
    map->erase(it);
  }
  if (map->empty()) {
    delete map;
    map = nullptr;
  }
  return 1;
}

}  // namespace

CResource::~CResource() {
  // The main object goes first: a bitmap's colour table may be one of the parts, so its borrowed
  // pointer never outlives the table.
  DeleteMainObject();
  RemoveObject(0, 1);
  RemovePart(0, 1);
}

void CResource::SetMainObject(CObject* obj) {
  // The manager sets the main object once; a second set would leak the first.
  assert(main_ == nullptr || main_ == obj);
  main_ = obj;
}

int32_t CResource::DeleteMainObject() {
  delete main_;
  main_ = nullptr;
  return 1;
}

int32_t CResource::AddObject(ObjectId id, CObject* obj) { return AddTo(objects_, id, obj); }
CObject* CResource::FindObject(ObjectId id) const { return FindIn(objects_, id); }
int32_t CResource::RemoveObject(ObjectId id, int32_t all) { return RemoveFrom(objects_, id, all); }

int32_t CResource::AddPart(int32_t kind, CObject* obj) { return AddTo(parts_, kind, obj); }
CObject* CResource::FindPart(int32_t kind) const { return FindIn(parts_, kind); }
int32_t CResource::RemovePart(int32_t kind, int32_t all) { return RemoveFrom(parts_, kind, all); }
