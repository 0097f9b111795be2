/*
 * Works out where a resource file is to be loaded from, using the install method, the discs found
 * in the drives and a listing of the local folder. LocateData gathers these three first, because
 * the path of the localisation file it then loads depends on them. BuildResourcePath reads only
 * this stored state, so a changed disc or folder goes unnoticed until the next enumeration or
 * scan.
 */
#include "engine/CDataLocation.h"

#include "engine/CLocalisation.h"
#include "engine/CObjectIOManager.h"
#include "platform/OpticalDrives.h"
#include "platform/Path.h"
#include "platform/SettingsStore.h"

CDataLocation::CDataLocation() = default;
CDataLocation::~CDataLocation() = default;

int32_t CDataLocation::ReadInstallMethod(const std::string& keyPath) {
  plat::SettingsStore store;
  // On failure installMethod keeps its former value; a store that opens but lacks the entry gives
  // 1.
  if (!store.Open(keyPath)) return 0;
  installMethod = static_cast<int32_t>(store.GetU32("InstallMethod").value_or(1));
  store.Close();
  return 1;
}

int32_t CDataLocation::DiscMaskOf(const std::string& root) {
  std::string folder = plat::ResolvePath(root + "/Resources");
  if (!plat::IsDirectory(folder)) return 0;
  auto has = [&](const char* name) {
    std::string found = plat::FindEntryNoCase(folder, name);
    return !found.empty() && plat::IsRegularFile(folder + "/" + found);
  };
  int32_t mask = 0;
  // One archive of a pair is enough: a folder with K44.KRF and K47.KRF gives mask 3.
  if (has("K44.KRF") || has("K46.KRF")) mask |= 1;
  if (has("K45.KRF") || has("K47.KRF")) mask |= 2;
  return mask;
}

void CDataLocation::EnumCDDrives() { EnumCDDrives(plat::OpticalRoots()); }

void CDataLocation::EnumCDDrives(const std::vector<std::string>& roots) {
  // All slots are cleared, so no entry of an earlier, longer enumeration survives.
  for (auto& d : cdDrives) d = CDDriveEntry{};
  cdDriveCount = 0;
  for (const auto& root : roots) {
    if (cdDriveCount >= kMaxDrives) break;
    // A drive without a game disc still takes a slot and counts towards the limit.
    CDDriveEntry& d = cdDrives[cdDriveCount++];
    d.root = root;
    d.discMask = DiscMaskOf(root);
    d.present = d.discMask != 0;
  }
}

static bool HasSuffixNoCase(const std::string& name, const std::string& upperSuffix) {
  return name.size() > upperSuffix.size() &&
         plat::UpperAscii(name.substr(name.size() - upperSuffix.size())) == upperSuffix;
}

int32_t CDataLocation::ScanLocalArchives() {
  localFiles.clear();
  const std::vector<std::string> files = plat::ListRegularFiles(plat::ResolvePath(kLocalFolder));
  auto collect = [&](const std::string& suffix) {
    for (const auto& f : files)
      if (HasSuffixNoCase(f, suffix)) localFiles.push_back(plat::UpperAscii(f));
  };
  collect(".KRF");
  // Without any archive the folder is not a data folder: no .LOC is listed.
  if (localFiles.empty()) return 1;
  collect(".LOC");
  return 1;
}

int32_t CDataLocation::IsArchiveLocal(const std::string& fileName) const {
  // The comparison is exact and the list is stored in upper case, so a lower-case name is not
  // found.
  for (const auto& f : localFiles)
    if (f == fileName) return 1;
  return 0;
}

std::string CDataLocation::BuildResourcePath(int32_t discMask, const std::string& baseName,
                                             const std::string& extension) const {
  const std::string fileName = baseName + extension;
  const std::string local = std::string(kLocalFolder) + "\\" + fileName;
  auto fromDisc = [&]() -> std::string {
    // A local copy wins over any disc. Otherwise one shared bit is enough: mask 2 skips a drive
    // with mask 1 and takes one with mask 3. No match gives an empty path.
    if (IsArchiveLocal(fileName)) return local;
    std::string path;
    for (int i = 0; i < cdDriveCount; ++i)
      if (cdDrives[i].present && (cdDrives[i].discMask & discMask))
        path = cdDrives[i].root + "/Resources/" + fileName;  // the last match wins
    return path;
  };
  switch (installMethod) {
    case 1: return fromDisc();
    case 2:
      // Only these four archives are looked up on disc under method 2; other names get the local
      // path without a check that the file exists.
      if (baseName == "K44" || baseName == "K45" || baseName == "K46" || baseName == "K47") return fromDisc();
      return local;
    case 3: return local;
    default: return {};
  }
}

int32_t CDataLocation::LocateData(CObjectIOManager& fileManager) {
  if (!ReadInstallMethod()) return 0;
  EnumCDDrives();
  ScanLocalArchives();
  localisation_.reset();
  const std::string path = BuildResourcePath(3, "K60", ".LOC");
  CObject* loaded = path.empty() ? nullptr : fileManager.LoadFile(path);
  // An object of another type is deleted here, since nothing else would hold it.
  if (auto* loc = dynamic_cast<CLocalisation*>(loaded)) localisation_.reset(loc);
  else delete loaded;
  return localisation_ ? 1 : 0;
}

// Ownership passes to the caller, and GetLocalisation returns null afterwards.
std::unique_ptr<CLocalisation> CDataLocation::TakeLocalisation() { return std::move(localisation_); }
