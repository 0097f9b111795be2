#pragma once
// The disc launcher's logic without a window: its tables for five languages
// and six games, the installation found through the game's settings, the
// captions and enabled flags, and one action for each click.
#include <optional>
#include <string>

#include "frontend/Action.h"
#include "frontend/FileProbe.h"
#include "platform/SettingsStore.h"

namespace frontend {

class LauncherModel {
 public:
  static constexpr int kLanguages = 5;  // 0 Swedish, 1 Danish, 2 Norwegian, 3 Finnish, 4 English
  static constexpr int kGames = 6;
  // The one row and column this program is built for.
  static constexpr int kBuildLanguage = 0;
  static constexpr int kBuildGame = 1;

  enum Control { kPlay, kInstall, kWeb, kQuit, kControls };
  enum Group { kPlayText, kInstallText, kUninstallText, kWebText, kQuitText, kGroups };

  struct Caption {
    std::string text;
    bool enabled = true;
  };

  // Probes the installation at once: opens the key of (language, game) in
  // `store` and reads its values. ownFolder: the launcher's own folder.
  LauncherModel(int language, int game, plat::SettingsStore& store, std::string ownFolder,
                const FileProbe& probe = DiskProbe());

  Caption CaptionOf(int control) const;
  Action Click(int control) const;

  bool Installed() const { return installed_; }
  // The installation's Bin folder (installed only).
  const std::string& BinFolder() const { return bin_; }
  // The uninstaller's folder; empty when the value is missing or empty.
  const std::string& UninstallFolder() const { return uninstall_; }
  // The disc's installer folder (not installed only).
  const std::string& InstallerFolder() const { return installer_; }
  std::string Url() const;

  // The tables. Texts are UTF-8; empty outside the table.
  static std::string CaptionText(int group, int language);
  static std::string Host(int language);
  // Entry language * 6 + game of the program table ("Brokel2.exe").
  static std::string ProgramName(int entry);
  // The name of that program on this system ("Brokel2").
  static std::string ProgramFile(int entry);
  static std::optional<std::string> InstallKey(int language, int game);

  static constexpr const char* kInstallPathValue = "InstallPath";
  static constexpr const char* kUninstallValue = "Uninstall";
  static constexpr const char* kSetupProgram = "setup";

 private:
  Action StartIn(const std::string& folder, const std::string& file, const std::string& name) const;

  int language_;
  int game_;
  const FileProbe& probe_;
  std::string own_;
  bool installed_ = false;
  std::string bin_, uninstall_, installer_;
};

}  // namespace frontend
