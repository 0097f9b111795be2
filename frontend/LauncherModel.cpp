/*
 * Decides what the launcher shows and does, without starting or drawing anything itself. The
 * constructor reads the settings once and fixes whether the game is installed and which folders
 * matter. CaptionOf and Click then work from that state and the constant tables, so both agree for
 * the model's whole life. Click only describes the work as an Action for the caller to carry out.
 */
#include "frontend/LauncherModel.h"

namespace frontend {

namespace {

// Five caption groups by five languages.
const char* const kCaptions[LauncherModel::kGroups][LauncherModel::kLanguages] = {
    {"SPELA", "SPIL", "SPILL", "PELAA", "PLAY"},
    {"INSTALLERA", "INSTALLER", "INSTALLER", "ASENNA", "INSTALL"},
    {"AVINSTALLERA", "AF-INSTALLER", "AVINSTALLER", "POISTA ASENNUS", "UNINSTALL"},
    {"BES\u00D6K WEBSIDA", "BES\u00D8G WEBSIDE", "BES\u00D8K NETTSTED", "KOTISIVUILLE", "VISIT WEBSITE"},
    {"AVSLUTA", "AFSLUT", "AVSLUTT", "LOPETA", "EXIT"},
};

// One host a language, under a domain reserved for examples.
const char* const kHosts[LauncherModel::kLanguages] = {
    "sv.example.com", "da.example.com", "no.example.com", "fi.example.com", "en.example.com",
};

// Installation keys: game 0, game 1, games 2 to 5.
const char* const kKeys[LauncherModel::kLanguages][3] = {
    {"Software\\Wendmarch\\Skarrowind", "Software\\Wendmarch\\Feldharrow", "Software\\Wendmarch\\Brokul"},
    {"Software\\Wendmarch\\Skarrowmark", "Software\\Wendmarch\\Feldharrowmark", "Software\\Wendmarch\\Brokelfolk"},
    {"Software\\Wendmarch\\Skarrownord", "Software\\Wendmarch\\Feldharrownord", "Software\\Wendmarch\\Brokelnorr"},
    {"Software\\Wendmarch\\Skarrowsuo", "Software\\Wendmarch\\Feldharrowsuo", "Software\\Wendmarch\\Brokelsuo"},
    {"Software\\Wendmarch\\Skarrowen", "Software\\Wendmarch\\Feldharrowen", "Software\\Wendmarch\\Brokel"},
};

constexpr int kProgramEntries = 36;
// Kept as separate parts because the constructor passes each one through JoinNoCase in turn.
constexpr const char* kInstallerPath[] = {"INSTALL", "SETUP"};

bool ValidLanguage(int language) { return language >= 0 && language < LauncherModel::kLanguages; }

}  // namespace

std::string LauncherModel::CaptionText(int group, int language) {
  if (group < 0 || group >= kGroups || !ValidLanguage(language)) return {};
  return kCaptions[group][language];
}

std::string LauncherModel::Host(int language) { return ValidLanguage(language) ? kHosts[language] : ""; }

// Only the game decides the name: entry 1 (language 0, game 1) and entry 7 (language 1, game 1)
// both give "Brokel2.exe".
std::string LauncherModel::ProgramName(int entry) {
  // Six names for each of the five languages; the sixth row is unused.
  if (entry < 0 || entry >= kLanguages * kGames) return {};
  return "Brokel" + std::to_string(entry % kGames + 1) + ".exe";
}

std::string LauncherModel::ProgramFile(int entry) {
  std::string name = ProgramName(entry);
  // The length test keeps the unsigned subtraction from wrapping and lets an empty name through
  // unchanged. "Brokel2.exe" has 11 characters and is cut to the 7 of "Brokel2".
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

// Games 2 to 5 share the third column, so language 4 with game 3 reads kKeys[4][2]. A bad index
// gives no value rather than an empty key, and the constructor then leaves the store unopened.
std::optional<std::string> LauncherModel::InstallKey(int language, int game) {
  if (!ValidLanguage(language) || game < 0 || game >= kGames) return std::nullopt;
  return std::string(kKeys[language][game < 2 ? game : 2]);
}

static_assert(kProgramEntries == LauncherModel::kGames * 6);

// The probe is held by reference and used again in Click, so it must outlive the model. The store
// is needed only during construction.
LauncherModel::LauncherModel(int language, int game, plat::SettingsStore& store, std::string ownFolder,
                             const FileProbe& probe)
    : language_(language), game_(game), probe_(probe), own_(std::move(ownFolder)) {
  std::optional<std::string> installPath, uninstall;
  if (auto key = InstallKey(language, game); key && store.Open(*key)) {
    installPath = store.GetString(kInstallPathValue, std::string::npos);
    uninstall = store.GetString(kUninstallValue, std::string::npos);
    store.Close();
  }
  // A key that cannot be opened, a missing value and an empty value all count as not installed.
  installed_ = installPath && !installPath->empty();
  if (installed_) {
    // Only one side is filled: bin_ and perhaps uninstall_ when installed, installer_ otherwise. A
    // missing uninstall value leaves uninstall_ empty, which Click reports as an error.
    bin_ = JoinNoCase(ResolveFolderValue(*installPath, own_, probe_), "Bin", probe_);
    if (uninstall && !uninstall->empty()) uninstall_ = ResolveFolderValue(*uninstall, own_, probe_);
  } else {
    installer_ = own_;
    for (const char* part : kInstallerPath) installer_ = JoinNoCase(installer_, part, probe_);
  }
}

std::string LauncherModel::Url() const {
  std::string host = Host(language_);
  return host.empty() ? std::string() : "http://" + host;
}

// Control and group numbers part after the second: the install control has two texts, so kWeb is 2
// but kWebText is 3. Passing a control straight to CaptionText would show the wrong caption.
LauncherModel::Caption LauncherModel::CaptionOf(int control) const {
  switch (control) {
    case kPlay:
      return {CaptionText(kPlayText, language_), installed_};
    case kInstall:
      return {CaptionText(installed_ ? kUninstallText : kInstallText, language_), true};
    case kWeb:
      return {CaptionText(kWebText, language_), true};
    case kQuit:
      return {CaptionText(kQuitText, language_), true};
    default:
      return {{}, false};
  }
}

// The program runs in its own folder with no arguments beyond its path. The name plays no part in
// the start; Perform uses it for the error text when the start fails.
Action LauncherModel::StartIn(const std::string& folder, const std::string& file, const std::string& name) const {
  Action a;
  a.kind = Action::kStart;
  a.start.program = JoinNoCase(folder, file, probe_);
  a.start.argv = {a.start.program};
  a.start.workingFolder = folder;
  a.name = name;
  return a;
}

Action LauncherModel::Click(int control) const {
  switch (control) {
    case kPlay: {
      if (!installed_) return {};
      // Row times six plus column: language 0 and game 1 give entry 1, hence "Brokel2".
      const std::string file = ProgramFile(language_ * kGames + game_);
      if (file.empty()) return ErrorAction(StartErrorText(plat::SpawnResult::kNotFound, ""));
      return StartIn(bin_, file, file);
    }
    case kInstall:
      // The same control installs or uninstalls, and both start a program of the same name; only
      // the folder differs.
      if (!installed_) return StartIn(installer_, kSetupProgram, "");
      // Without the uninstaller's folder nothing is started, whatever lies
      // where the launcher stands.
      if (uninstall_.empty()) return ErrorAction(StartErrorText(plat::SpawnResult::kNotFound, ""));
      return StartIn(uninstall_, kSetupProgram, "");
    case kWeb: {
      Action a;
      a.kind = Action::kOpenUrl;
      a.url = Url();
      return a;
    }
    case kQuit: {
      Action a;
      a.kind = Action::kClose;
      return a;
    }
    default:
      return {};
  }
}

}  // namespace frontend
