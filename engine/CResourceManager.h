#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ArchiveEntry.h"
#include "engine/CResource.h"
#include "engine/DataId.h"
#include "engine/IResourcePathBuilder.h"
#include "engine/ObjectId.h"
#include "platform/File.h"

class CBitmap;
class CFrameDesc;
class CObjectIOManager;
class CSound;

// Reads resource archives, keeps every loaded entry as a CResource keyed by
// its DataId, and builds the live objects of the game from those entries on
// request, caching each under its ObjectId. Everything it made belongs to it.
class CResourceManager {
 public:
  // Builds the typed object `objectId` from `resource`; null when the entry
  // lacks what the class needs. See RegisterBuilder.
  using Builder = std::function<CObject*(CResource& resource, ObjectId objectId)>;

  CResourceManager();
  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;
  virtual ~CResourceManager();

  int32_t Init();
  int32_t Shutdown();
  void SetFrameLink(const IResourcePathBuilder* link) { frameLink_ = link; }
  const IResourcePathBuilder* GetFrameLink() const { return frameLink_; }

  int32_t LoadArchive(const std::string& baseName, int32_t discMask);
  CObject* LoadSceneArchive(const std::string& baseName, int32_t discMask);
  CObject* LoadArchiveEntry(DataId dataId, const std::string& baseName, int32_t discMask);
  CObject* FetchObject(DataId dataId, ObjectId objectId);

  CResource* CreateResource(DataId dataId);
  CResource* CreateAnonymousResource();
  int32_t AddResource(DataId dataId, CResource* resource);
  CResource* FindResource(DataId dataId) const;
  int32_t Release(DataId dataId, int32_t all);
  int32_t CollectLoadedObjects(std::vector<CObject*>& out) const;

  int32_t OpenArchive(const std::string& path);
  void CloseArchive();
  int32_t ReadDirectory(std::vector<ArchiveEntry>& entries);
  CObject* LoadEntry(const ArchiveEntry& entry, plat::IFile* handle);
  int32_t SeekArchive(uint64_t offset);
  plat::IFile* GetArchiveHandle() const { return archive_.get(); }

  // Reads a directory from the file's start; false when it ended early (the
  // entries read completely before that are kept). Shared with the krf tool.
  static bool ReadDirectoryFrom(plat::IFile& file, std::vector<ArchiveEntry>& entries);
  // The path LoadArchive opens for a base name (through the frame link; the
  // local resource folder when there is none).
  std::string ArchivePath(const std::string& baseName, int32_t discMask) const;

  // The builder table of FetchObject, one entry per class code, shared by
  // every manager. Each library registers the builders of its own classes
  // from an explicit registration function that start-up (and tests) call
  // before the first fetch: the display's for 0x60000, the sound objects'
  // for 0xB0000-0xD0000, the sprites', controls' and fonts' for theirs. A
  // registration function is called explicitly, never from a static
  // initialiser: the linker drops unreferenced objects of a static library,
  // and their initialisers with them. A later registration replaces an
  // earlier one; a class code without a builder gives null. The timer
  // (0xF0000) is built in.
  static void RegisterBuilder(uint32_t classCode, Builder builder);
  static bool HasBuilder(uint32_t classCode);

  // What builders take from an entry, type-checked: the main object when it
  // is a bitmap or a sound, part 13 when it is a frame table.
  static CBitmap* BitmapOf(const CResource& resource);
  static CFrameDesc* FrameTableOf(const CResource& resource);
  static CSound* SoundOf(const CResource& resource);

  CObjectIOManager* GetLoaderChain() const { return chain_; }

 private:
  bool OpenWithDirectory(const std::string& baseName, int32_t discMask, std::vector<ArchiveEntry>& entries);
  CObject* LoadAll(const std::string& baseName, int32_t discMask, bool scene);
  CObject* LoadPart(const ArchiveEntry& entry, size_t part, plat::IFile& handle);

  CObjectIOManager* chain_ = nullptr;
  std::map<DataId, CResource*> resources_;
  std::vector<CResource*> anonymous_;
  std::unique_ptr<plat::IFile> archive_;
  const IResourcePathBuilder* frameLink_ = nullptr;
};
