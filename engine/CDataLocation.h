#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/IResourcePathBuilder.h"

class CLocalisation;
class CObjectIOManager;

// The settings key of the game (also the source of InstallMethod).
inline constexpr const char* kGameSettingsKey = "Software\\Wendmarch\\Feldharrow";

// One optical drive: its root, whether a game disc is in it and which.
struct CDDriveEntry {
  std::string root;
  int32_t present = 0;
  int32_t discMask = 0;  // bit 0 disc 1, bit 1 disc 2
};

// Where the data files are: the install method from the settings, the optical
// drives and the files of the local resource folder ("..\Resources" beside the
// executable's folder). The frame owns one and answers path requests with it.
//
// A disc is recognised by what its Resources folder holds: the film and voice
// archives exist only on the discs, one pair per disc, so K44.KRF or K46.KRF
// there marks disc 1 and K45.KRF or K47.KRF marks disc 2 (both pairs: both
// bits). A drive without either is not present.
class CDataLocation : public IResourcePathBuilder {
 public:
  static constexpr int kMaxDrives = 10;
  static constexpr const char* kLocalFolder = "..\\Resources";

  CDataLocation();
  ~CDataLocation() override;

  // Steps of the data location at start-up: the install method, the drives,
  // the local files, then the localisation file through `fileManager`.
  // 1 when the localisation was loaded.
  int32_t LocateData(CObjectIOManager& fileManager);
  // Reads InstallMethod (default 1) from the settings key; 0 when the store
  // cannot be opened.
  int32_t ReadInstallMethod(const std::string& keyPath = kGameSettingsKey);
  void EnumCDDrives();
  // The same from given roots (in order; at most ten are kept).
  void EnumCDDrives(const std::vector<std::string>& roots);
  int32_t ScanLocalArchives();
  int32_t IsArchiveLocal(const std::string& fileName) const;
  std::string BuildResourcePath(int32_t discMask, const std::string& baseName,
                                const std::string& extension) const override;

  // Which discs a root holds, by the rule above.
  static int32_t DiscMaskOf(const std::string& root);

  CLocalisation* GetLocalisation() const { return localisation_.get(); }
  std::unique_ptr<CLocalisation> TakeLocalisation();

  int32_t installMethod = 3;
  CDDriveEntry cdDrives[kMaxDrives];
  int32_t cdDriveCount = 0;
  std::vector<std::string> localFiles;

 private:
  std::unique_ptr<CLocalisation> localisation_;
};
