/*
 * Loads archives into resources keyed by DataId and hands out the objects in them. An archive is
 * opened, its directory is read into entries, and the parts of each wanted entry go through the
 * loader chain that Init creates; without the chain each part loads as null. The resulting objects
 * belong to a CResource, so returned pointers are borrowed until Release. Further objects are made
 * on request by builders from one shared table and cached in the same resources.
 */
#include "engine/CResourceManager.h"

#include <mutex>
#include <new>

#include "engine/ByteOrder.h"
#include "engine/CBMPLoader.h"
#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CDLGLoader.h"
#include "engine/CFrameDesc.h"
#include "engine/CHOTLoader.h"
#include "engine/CLUTLoader.h"
#include "engine/CMP3Loader.h"
#include "engine/CObjectIOManager.h"
#include "engine/CSound.h"
#include "engine/CTimer.h"
#include "engine/CWAVLoader.h"
#include "platform/Log.h"

namespace {

struct TypeRule {
  uint32_t kind;  // KIND_NONE: keep what the loader set
  bool allParts;
};

// How an entry is loaded, by the type field of its DataId.
bool RuleFor(uint32_t type, TypeRule& rule) {
  switch (type) {
    case DATA_IMAGE_A: rule = {KIND_IMAGE_A, true}; return true;
    case DATA_BACKGROUND: rule = {KIND_BACKGROUND, false}; return true;
    case DATA_IMAGE_B: rule = {KIND_IMAGE_B, true}; return true;
    case DATA_IMAGE_C: rule = {KIND_IMAGE_C, true}; return true;
    case DATA_IMAGE_D: rule = {KIND_IMAGE_D, true}; return true;
    case DATA_IMAGE_E: rule = {KIND_IMAGE_E, true}; return true;
    case DATA_EFFECT_SOUND: rule = {KIND_EFFECT_SOUND, false}; return true;
    case DATA_SPEECH_SOUND: rule = {KIND_SPEECH_SOUND, false}; return true;
    case DATA_MUSIC_SOUND: rule = {KIND_MUSIC_SOUND, false}; return true;
    case DATA_DIALOG: rule = {KIND_NONE, false}; return true;
    case DATA_BACKGROUND_B: rule = {KIND_BACKGROUND_B, false}; return true;
    // An unlisted type is refused; LoadEntry then returns null without reading a part, though its
    // resource stays registered.
    default: return false;
  }
}

struct BuilderTable {
  std::mutex mutex;
  std::map<uint32_t, CResourceManager::Builder> builders;
  BuilderTable() {
    builders[CLASS_TIMER] = [](CResource&, ObjectId) -> CObject* { return new (std::nothrow) CTimer(); };
  }
};

// The table is built on first use, so builders can be registered even during static
// initialization.
BuilderTable& Builders() {
  static BuilderTable table;
  return table;
}

}  // namespace

CResourceManager::CResourceManager() = default;

CResourceManager::~CResourceManager() {
  // Owners call Shutdown first; this only frees what is left.
  Release(0, 1);
  delete chain_;
}

int32_t CResourceManager::Init() {
  delete chain_;
  chain_ = new CObjectIOManager;
  chain_->AddLoader(new CBMPLoader);
  chain_->AddLoader(new CLUTLoader);
  chain_->AddLoader(new CHOTLoader);
  chain_->AddLoader(new CWAVLoader);
  chain_->AddLoader(new CDLGLoader);
  chain_->AddLoader(new CMP3Loader);
  // Init drops the link, so it has to be set afterwards; until then ArchivePath uses the relative
  // folder.
  frameLink_ = nullptr;
  return 1;
}

int32_t CResourceManager::Shutdown() {
  Release(0, 1);
  CloseArchive();
  delete chain_;
  chain_ = nullptr;
  return 1;
}

// Replaces the builder already held for the class. An empty builder removes it, and FetchObject
// then returns null for that class unless the object is cached.
void CResourceManager::RegisterBuilder(uint32_t classCode, Builder builder) {
  BuilderTable& t = Builders();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (builder) t.builders[classCode] = std::move(builder);
  else t.builders.erase(classCode);
}

bool CResourceManager::HasBuilder(uint32_t classCode) {
  BuilderTable& t = Builders();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.builders.count(classCode) != 0;
}

CBitmap* CResourceManager::BitmapOf(const CResource& r) { return dynamic_cast<CBitmap*>(r.GetMainObject()); }
CFrameDesc* CResourceManager::FrameTableOf(const CResource& r) {
  return dynamic_cast<CFrameDesc*>(r.FindPart(KIND_FRAME_TABLE));
}
CSound* CResourceManager::SoundOf(const CResource& r) { return dynamic_cast<CSound*>(r.GetMainObject()); }

CResource* CResourceManager::CreateResource(DataId dataId) {
  auto* r = new CResource;
  if (resources_.count(dataId)) {
    delete r;
    return nullptr;
  }
  AddResource(dataId, r);
  return r;
}

CResource* CResourceManager::CreateAnonymousResource() {
  auto* r = new CResource;
  anonymous_.push_back(r);
  return r;
}

int32_t CResourceManager::AddResource(DataId dataId, CResource* resource) {
  resources_.emplace(dataId, resource);
  return 1;
}

CResource* CResourceManager::FindResource(DataId dataId) const {
  auto it = resources_.find(dataId);
  return it == resources_.end() ? nullptr : it->second;
}

// With all set, dataId is ignored. Anonymous resources have no id to look up, so only that mode
// frees them.
int32_t CResourceManager::Release(DataId dataId, int32_t all) {
  if (all) {
    for (auto& [id, r] : resources_) delete r;
    resources_.clear();
    for (CResource* r : anonymous_) delete r;
    anonymous_.clear();
  } else if (auto it = resources_.find(dataId); it != resources_.end()) {
    delete it->second;
    resources_.erase(it);
  }
  return 1;
}

// Appends to out without clearing it. Resources with no main object are skipped, and anonymous
// ones are not looked at. The pointers stay owned by their resources.
int32_t CResourceManager::CollectLoadedObjects(std::vector<CObject*>& out) const {
  for (const auto& [id, r] : resources_) {
    CObject* main = r->GetMainObject();
    if (main && main->kind != KIND_BACKGROUND_B) out.push_back(main);
  }
  return 1;
}

int32_t CResourceManager::OpenArchive(const std::string& path) {
  // The old archive is closed first, so a failed open leaves none open.
  archive_.reset();
  if (path.empty()) return 0;
  archive_ = plat::OpenRead(path);
  return archive_ ? 1 : 0;
}

void CResourceManager::CloseArchive() { archive_.reset(); }

int32_t CResourceManager::SeekArchive(uint64_t offset) {
  if (archive_) archive_->Seek(static_cast<int64_t>(offset));
  return 1;
}

// The directory is a 32-bit byte length d, then entries made of a 32-bit id, a one-byte part count
// and one 32-bit size per part. Part data follows back to back in the same order. For example, one
// entry with parts of 100 and 50 bytes takes 4 + 1 + 8 = 13 bytes, so d is 13 and the parts start
// at 17 and 117. On false, entries holds what was read completely before the failure.
bool CResourceManager::ReadDirectoryFrom(plat::IFile& file, std::vector<ArchiveEntry>& entries) {
  entries.clear();
  if (!file.Seek(0)) return false;
  uint8_t b[4];
  if (!file.ReadExact(b, 4)) return false;
  const uint32_t d = GetU32(b);
  // A directory longer than the file is damage, not a list: read as one, a
  // huge length would turn the whole file into entries.
  if (d > file.Size() - 4) return false;
  // Signed, so that a size list running past d takes it below zero and ends the loop instead of
  // wrapping.
  int64_t remaining = d;
  uint64_t offset = 4ull + d;
  while (remaining > 0) {
    ArchiveEntry e;
    uint8_t n = 0;
    if (!file.ReadExact(b, 4)) return false;
    e.dataId = GetU32(b);
    if (!file.ReadExact(&n, 1)) return false;
    remaining -= 5;
    for (unsigned i = 0; i < n; ++i) {
      if (!file.ReadExact(b, 4)) return false;
      remaining -= 4;
      uint32_t size = GetU32(b);
      e.partSizes.push_back(size);
      e.partOffsets.push_back(offset);
      offset += size;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// Damage is only logged: entries read before it stay in the list for loading, and the result is 1
// in every case.
int32_t CResourceManager::ReadDirectory(std::vector<ArchiveEntry>& entries) {
  entries.clear();
  if (!archive_) return 1;
  if (!ReadDirectoryFrom(*archive_, entries))
    plat::LogMessage("archive directory ends early or does not fit in the file; " + std::to_string(entries.size()) +
                     " entries read");
  return 1;
}

CObject* CResourceManager::LoadPart(const ArchiveEntry& entry, size_t part, plat::IFile& handle) {
  const uint64_t offset = entry.partOffsets[part];
  // The check below compares size with the bytes left after offset, which avoids a sum that could
  // wrap. In a 1000-byte file, offset 900 accepts size 100 and refuses 101.
  const uint64_t size = entry.partSizes[part];
  // A part that runs past the end of the archive is not accepted.
  if (offset > handle.Size() || size > handle.Size() - offset) return nullptr;
  handle.Seek(static_cast<int64_t>(offset));
  plat::SubFile view(handle, offset, size);
  CObject* obj = chain_ ? chain_->LoadFromHandle(&view, static_cast<uint32_t>(size)) : nullptr;
  // The view counts from the start of the part, so offset is added back to leave the archive where
  // the loader stopped.
  handle.Seek(static_cast<int64_t>(offset + view.Tell()));
  return obj;
}

// Returns the main object, or null when part 0 or an extra part is refused. After a refused extra
// part, the main object and the extras already added stay in the resource, and a later call
// returns that main object through the early exit.
CObject* CResourceManager::LoadEntry(const ArchiveEntry& entry, plat::IFile* handle) {
  CResource* res = FindResource(entry.dataId);
  if (res && res->GetMainObject()) return res->GetMainObject();
  // A resource registered empty (by a fetch before the load, or an entry whose
  // part 0 failed) gets its part 0 now; what was built on it is kept.
  if (!res) res = CreateResource(entry.dataId);

  TypeRule rule{};
  if (!RuleFor(DataTypeOf(entry.dataId), rule)) return nullptr;
  if (entry.partSizes.empty() || !handle) return nullptr;

  CObject* main = LoadPart(entry, 0, *handle);
  if (!main) return nullptr;
  main->id = entry.dataId;
  if (rule.kind != KIND_NONE) main->kind = rule.kind;
  main->changed = 1;
  res->SetMainObject(main);
  if (!rule.allParts) return main;

  for (size_t i = 1; i < entry.partSizes.size(); ++i) {
    CObject* extra = LoadPart(entry, i, *handle);
    if (!extra) return nullptr;
    auto* table = dynamic_cast<CFrameDesc*>(extra);
    auto* lut = dynamic_cast<CColorLUT*>(extra);
    auto* bitmap = dynamic_cast<CBitmap*>(main);
    const int32_t kind = table ? KIND_FRAME_TABLE : KIND_COLOR_LUT;
    // Only a frame table, or a colour table for a bitmap, belongs to an
    // entry; anything else ends it. The first of each kind wins.
    if (!table && !(lut && bitmap)) {
      delete extra;
      return nullptr;
    }
    // Tested before colorTable is set, so the bitmap points to the table the resource owns and
    // never to a deleted duplicate.
    if (res->FindPart(kind)) {
      delete extra;
      continue;
    }
    extra->id = entry.dataId;
    extra->changed = 1;
    if (lut) bitmap->colorTable = lut;
    res->AddPart(kind, extra);
  }
  return main;
}

std::string CResourceManager::ArchivePath(const std::string& baseName, int32_t discMask) const {
  // discMask matters only when a link is set.
  if (frameLink_) return frameLink_->BuildResourcePath(discMask, baseName, ".KRF");
  return "..\\Resources\\" + baseName + ".KRF";
}

bool CResourceManager::OpenWithDirectory(const std::string& baseName, int32_t discMask,
                                         std::vector<ArchiveEntry>& entries) {
  const std::string path = ArchivePath(baseName, discMask);
  if (!OpenArchive(path)) {
    plat::LogMessage("cannot open archive " + baseName + " (" + (path.empty() ? "no path" : path) + ")");
    return false;
  }
  ReadDirectory(entries);
  return true;
}

CObject* CResourceManager::LoadAll(const std::string& baseName, int32_t discMask, bool scene) {
  std::vector<ArchiveEntry> entries;
  if (!OpenWithDirectory(baseName, discMask, entries)) return nullptr;
  CObject* background = nullptr;
  for (const auto& e : entries) {
    CObject* o = LoadEntry(e, archive_.get());
    // The last entry of this type decides, so a failed one after a good one gives null.
    // DATA_BACKGROUND_B does not count.
    if (scene && DataTypeOf(e.dataId) == DATA_BACKGROUND) background = o;
  }
  CloseArchive();
  return background;
}

int32_t CResourceManager::LoadArchive(const std::string& baseName, int32_t discMask) {
  LoadAll(baseName, discMask, false);
  return 1;
}

CObject* CResourceManager::LoadSceneArchive(const std::string& baseName, int32_t discMask) {
  return LoadAll(baseName, discMask, true);
}

CObject* CResourceManager::LoadArchiveEntry(DataId dataId, const std::string& baseName, int32_t discMask) {
  std::vector<ArchiveEntry> entries;
  if (!OpenWithDirectory(baseName, discMask, entries)) return nullptr;
  CObject* result = nullptr;
  for (const auto& e : entries)
    if (e.dataId == dataId) {
      result = LoadEntry(e, archive_.get());
      break;
    }
  CloseArchive();
  return result;
}

// With dataId 0 each call builds a new object in its own anonymous resource, so nothing is reused.
// Otherwise the object is cached by dataId and objectId. A resource created here stays registered
// even when the build fails, and LoadEntry can still give it a main object.
CObject* CResourceManager::FetchObject(DataId dataId, ObjectId objectId) {
  CResource* res;
  if (dataId == 0) {
    res = CreateAnonymousResource();
  } else {
    res = FindResource(dataId);
    if (res)
      if (CObject* cached = res->FindObject(objectId)) return cached;
    if (!res) res = CreateResource(dataId);
  }
  Builder builder;
  {
    BuilderTable& t = Builders();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.builders.find(ClassCodeOf(objectId));
    // The builder is copied under the lock but called after its release, so it may itself register
    // builders or fetch objects without deadlocking on the non-recursive mutex.
    if (it != t.builders.end()) builder = it->second;
  }
  if (!builder) return nullptr;
  CObject* built = builder(*res, objectId);
  if (!built) return nullptr;
  built->id = objectId;
  built->changed = 1;
  res->AddObject(objectId, built);
  return built;
}
