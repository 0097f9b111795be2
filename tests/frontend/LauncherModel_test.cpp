/*
 * Tests the decisions of the launcher and the chooser without windows or child processes. A test
 * writes a settings file into a temporary folder, builds a model over a made-up set of disk paths,
 * and compares the captions, folders and the Action that a click returns. Nothing is started: an
 * Action only describes the program, working folder, web address or error text. Settings are
 * written before the model that is to read them is built, and a file stays in place until the test
 * writes it again.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <map>
#include <set>

#include "frontend/ChooserModel.h"
#include "frontend/LauncherModel.h"
#include "tests/frontend/FrontendSupport.h"

namespace {

using frontend::Action;
using frontend::ChooserModel;
using frontend::LauncherModel;

// A disc and an installation as a set of paths, looked up as the real probe does.
class FakeProbe : public frontend::FileProbe {
 public:
  // Takes full paths. A folder has to be listed as an entry of its own to be found, which is why
  // the tests spell out every level.
  explicit FakeProbe(std::set<std::string> paths) : paths_(std::move(paths)) {}
  // Returns the name as it is spelled on the disk, or an empty string if there is none. For folder
  // "/opt" and name "game", an entry "/opt/Game" has the prefix "/opt/" and the right length of 9,
  // so "Game" comes back.
  std::string FindEntryNoCase(const std::string& folder, const std::string& name) const override {
    // The root already ends in a separator; adding another would make "//" and match nothing.
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    // An exact match wins over one that differs in case. Without one, the first fitting path in
    // the set's sorted order is taken.
    if (paths_.count(prefix + name)) return name;
    for (const std::string& p : paths_) {
      if (p.size() != prefix.size() + name.size() || p.compare(0, prefix.size(), prefix) != 0) continue;
      if (::strcasecmp(p.c_str() + prefix.size(), name.c_str()) == 0) return p.substr(prefix.size());
    }
    return {};
  }

 private:
  std::set<std::string> paths_;
};

class LauncherModelTest : public ::testing::Test {
 protected:
  // The variable points the settings at the test's own folder, so no real settings file is read.
  // It is removed again in the destructor, because the folder goes away with the fixture.
  LauncherModelTest() : config_("model-config") { ::setenv("BROKEL_CONFIG", config_.path.c_str(), 1); }
  ~LauncherModelTest() override { ::unsetenv("BROKEL_CONFIG"); }
  // The settings file of a key, "Software\" left off.
  void Settings(const std::string& key, const std::string& text) {
    // "Software\" is 9 characters long, so "Software\Wendmarch\Feldharrow" becomes
    // "Wendmarch/Feldharrow.conf". A key without that prefix would be cut in the wrong place.
    std::string rel = key.substr(9);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    fe::WriteText(config_.path / (rel + ".conf"), text);
  }
  // Builds a fresh model on each call, so a test that changes the settings calls it again. The
  // defaults are language 0, game 1 and a launcher in /disc/SWEDISH.
  LauncherModel Model(const FakeProbe& probe, int language = 0, int game = 1, const std::string& own = "/disc/SWEDISH") {
    return LauncherModel(language, game, store_, own, probe);
  }
  fe::TempFolder config_;
  plat::SettingsStore store_;
  // A disk with nothing on it: each lookup fails, so folder names come out as the settings or the
  // model spell them.
  FakeProbe none_{{}};
};

TEST_F(LauncherModelTest, CaptionsAndEnabledFlagsForEveryLanguageInstalledAndNot) {
  struct Row {
    const char* play;
    const char* install;
    const char* uninstall;
    const char* web;
    const char* quit;
  };
  // One row for each language number. The accented letters are written as UTF-8 bytes. A hex
  // escape runs on for as long as hex digits follow, which works here because K and G are none.
  const Row rows[] = {
      {"SPELA", "INSTALLERA", "AVINSTALLERA", "BES\xC3\x96K WEBSIDA", "AVSLUTA"},
      {"SPIL", "INSTALLER", "AF-INSTALLER", "BES\xC3\x98G WEBSIDE", "AFSLUT"},
      {"SPILL", "INSTALLER", "AVINSTALLER", "BES\xC3\x98K NETTSTED", "AVSLUTT"},
      {"PELAA", "ASENNA", "POISTA ASENNUS", "KOTISIVUILLE", "LOPETA"},
      {"PLAY", "INSTALL", "UNINSTALL", "VISIT WEBSITE", "EXIT"},
  };
  for (int language = 0; language < 5; ++language) {
    const std::string key = *LauncherModel::InstallKey(language, 1);
    for (bool installed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "language " << language << (installed ? " installed" : " not installed"));
      // In the state without an installation the file does exist but lacks the path, so the flag
      // has to come from the value and not from the file.
      Settings(key, installed ? "InstallPath=/opt/game\n" : "Other=1\n");
      LauncherModel m = Model(none_, language);
      EXPECT_EQ(m.Installed(), installed);
      EXPECT_EQ(m.CaptionOf(LauncherModel::kPlay).text, rows[language].play);
      EXPECT_EQ(m.CaptionOf(LauncherModel::kPlay).enabled, installed);
      // One control serves both jobs: its caption changes with the installation while it stays
      // enabled. Only the play button is ever disabled.
      EXPECT_EQ(m.CaptionOf(LauncherModel::kInstall).text, installed ? rows[language].uninstall : rows[language].install);
      EXPECT_EQ(m.CaptionOf(LauncherModel::kWeb).text, rows[language].web);
      EXPECT_EQ(m.CaptionOf(LauncherModel::kQuit).text, rows[language].quit);
      for (int c : {LauncherModel::kInstall, LauncherModel::kWeb, LauncherModel::kQuit})
        EXPECT_TRUE(m.CaptionOf(c).enabled);
    }
  }
}

TEST_F(LauncherModelTest, KeysByLanguageAndGameAndNoneOutsideTheGames) {
  // Rows are languages, columns are games. Games 2 to 5 share the third column, hence the min:
  // language 4 with game 5 gives "Brokel".
  const char* stems[5][3] = {{"Skarrowind", "Feldharrow", "Brokul"},
                             {"Skarrowmark", "Feldharrowmark", "Brokelfolk"},
                             {"Skarrownord", "Feldharrownord", "Brokelnorr"},
                             {"Skarrowsuo", "Feldharrowsuo", "Brokelsuo"},
                             {"Skarrowen", "Feldharrowen", "Brokel"}};
  for (int language = 0; language < 5; ++language)
    for (int game = 0; game < 6; ++game)
      EXPECT_EQ(LauncherModel::InstallKey(language, game),
                std::string("Software\\Wendmarch\\") + stems[language][std::min(game, 2)])
          << language << " " << game;
  // The valid games are 0 to 5, and the numbers on both sides of that range give no key.
  EXPECT_FALSE(LauncherModel::InstallKey(0, 6));
  EXPECT_FALSE(LauncherModel::InstallKey(0, -1));
  // The build's own key is the game's, so both read one settings file.
  EXPECT_EQ(LauncherModel::InstallKey(LauncherModel::kBuildLanguage, LauncherModel::kBuildGame),
            "Software\\Wendmarch\\Feldharrow");
  EXPECT_EQ(plat::SettingsStore::FileFor(*LauncherModel::InstallKey(0, 1)),
            config_.path.string() + "/Wendmarch/Feldharrow.conf");
  // A game without a key is never installed, whatever the files say.
  Settings("Software\\Wendmarch\\Feldharrow", "InstallPath=/opt/game\n");
  // Language 0 with game 1 would be installed by this file. Games 6 and -1 have no key to look up,
  // so they are not, and a click on play does nothing.
  EXPECT_FALSE(Model(none_, 0, 6).Installed());
  EXPECT_FALSE(Model(none_, 0, -1).Installed());
  EXPECT_EQ(Model(none_, 0, 6).Click(LauncherModel::kPlay).kind, Action::kNone);
}

TEST_F(LauncherModelTest, ProgramEntryIsLanguageTimesSixPlusGame) {
  for (int language = 0; language < 5; ++language)
    for (int game = 0; game < 6; ++game) {
      // Runs from 0 to 29: language 4 with game 5 is 4 * 6 + 5 = 29, which makes 30 the first
      // number outside the table. The language does not change the name, so entries 5 and 29 are
      // both "Brokel6.exe".
      const int entry = language * 6 + game;
      EXPECT_EQ(LauncherModel::ProgramName(entry), "Brokel" + std::to_string(game + 1) + ".exe");
      // The file to start is the same name without ".exe".
      EXPECT_EQ(LauncherModel::ProgramFile(entry), "Brokel" + std::to_string(game + 1));
    }
  EXPECT_EQ(LauncherModel::ProgramName(30), "");
  EXPECT_EQ(LauncherModel::ProgramName(-1), "");
  EXPECT_EQ(LauncherModel::ProgramFile(0 * 6 + 1), "Brokel2");
}

TEST_F(LauncherModelTest, FoldersFromTheSettingsValuesAndTheLaunchersOwnFolder) {
  // The spelling differs on purpose, with a small "bin" under /x/y and a capital "Bin" under
  // /opt/Game, so a result shows whether the disk's own spelling was used.
  const FakeProbe disk({"/x", "/x/y", "/x/y/bin", "/opt", "/opt/Game", "/opt/Game/Bin", "/disc", "/disc/SWEDISH",
                        "/disc/SWEDISH/Install", "/disc/SWEDISH/Install/Setup"});
  struct Case {
    const char* value;
    const char* bin;
  } cases[] = {
      {"/x/y", "/x/y/bin"},                  // found whatever its case
      {"/x/y/", "/x/y/bin"},                 // the same, one separator
      {"/x/y//", "/x/y/bin"},
      {"\\opt\\game\\", "/opt/Game/Bin"},    // backslashes separate
      {"C:\\opt", "/disc/SWEDISH/C:/opt/Bin"},  // relative: from the launcher's folder
      {"../../opt/game", "/opt/Game/Bin"},
      {"/nowhere/Game", "/nowhere/Game/Bin"},   // kept as given when absent
      {"$HOME/~", "/disc/SWEDISH/$HOME/~/Bin"}, // nothing is expanded
  };
  // For "../../opt/game" the walk starts in /disc/SWEDISH, goes up two levels to the root, and
  // finds "opt" and then "Game" for "game". A drive letter has no special meaning: "C:" is taken
  // as an ordinary folder name.
  for (const Case& c : cases) {
    Settings("Software\\Wendmarch\\Feldharrow", std::string("InstallPath=") + c.value + "\n");
    EXPECT_EQ(Model(disk).BinFolder(), c.bin) << c.value;
  }

  // Not installed: the installer folder below the launcher's own, never a
  // doubled separator.
  Settings("Software\\Wendmarch\\Feldharrow", "InstallPath=\n");
  EXPECT_EQ(Model(disk).InstallerFolder(), "/disc/SWEDISH/Install/Setup");
  EXPECT_EQ(Model(disk, 0, 1, "/disc/SWEDISH/").InstallerFolder(), "/disc/SWEDISH/Install/Setup");
  // With an empty disk the built-in spelling in capitals remains, while the two checks above get
  // "Install/Setup" as it stands on the disk.
  EXPECT_EQ(Model(none_, 0, 1, "/").InstallerFolder(), "/INSTALL/SETUP");

  // The uninstaller's folder: missing and empty are the same.
  const std::pair<const char*, const char*> uninstall[] = {
      {"Uninstall=/opt/Game/Uninst/\n", "/opt/Game/Uninst"},
      {"Uninstall=\\opt\\game\n", "/opt/Game"},
      {"Uninstall=\n", ""},
      {"", ""},
  };
  for (auto [line, folder] : uninstall) {
    // The install path is the same in each case, so only the Uninstall line decides the result.
    // Its folder goes through the same treatment: the last separator is dropped, backslashes are
    // turned, and the case is taken from the disk.
    Settings("Software\\Wendmarch\\Feldharrow", std::string("InstallPath=/opt/game\n") + line);
    EXPECT_EQ(Model(disk).UninstallFolder(), folder) << line;
  }
}

TEST_F(LauncherModelTest, ValuesAreReadWholeAndAnEmptyOrMissingPathIsNotInstalled) {
  // More than 1500 characters with a space, quotes and shell signs. Both folders must come back
  // complete, neither cut short nor changed.
  const std::string longPath = "/" + std::string(1500, 'a') + " b'\";$(x)";
  Settings("Software\\Wendmarch\\Feldharrow", "InstallPath=" + longPath + "\nUninstall=" + longPath + "/u\n");
  LauncherModel m = Model(none_);
  EXPECT_TRUE(m.Installed());
  EXPECT_EQ(m.BinFolder(), longPath + "/Bin");
  EXPECT_EQ(m.UninstallFolder(), longPath + "/u");
  // The last text has only blanks around and after the equals sign, which counts as an empty
  // value. An Uninstall value alone does not make the game installed either.
  for (const char* text : {"", "InstallPath=\n", "Uninstall=/u\n", "InstallPath = \t\n"}) {
    Settings("Software\\Wendmarch\\Feldharrow", text);
    EXPECT_FALSE(Model(none_).Installed()) << text;
  }
  // A store that cannot be opened: a folder where the file should be.
  std::filesystem::remove(config_.path / "Wendmarch" / "Feldharrow.conf");
  std::filesystem::create_directories(config_.path / "Wendmarch" / "Feldharrow.conf");
  EXPECT_FALSE(Model(none_).Installed());
  plat::SettingsStore::InjectFailures(true, false);
  EXPECT_FALSE(Model(none_).Installed());
  // The switch is static and would go on failing in the tests that follow if it were left on.
  plat::SettingsStore::InjectFailures(false, false);
}

TEST_F(LauncherModelTest, UrlOfEachLanguageUnderAnExampleDomain) {
  std::set<std::string> hosts;
  for (int language = 0; language < 5; ++language) {
    // An empty settings file is enough, as the web button works without an installation.
    Settings(*LauncherModel::InstallKey(language, 1), "");
    const Action a = Model(none_, language).Click(LauncherModel::kWeb);
    EXPECT_EQ(a.kind, Action::kOpenUrl);
    EXPECT_EQ(a.url, "http://" + LauncherModel::Host(language));
    const std::string host = LauncherModel::Host(language);
    // ".example.com" has 12 characters, so a longer host must have a name of its own in front of
    // it. The set then shows that the five hosts differ.
    EXPECT_TRUE(host.size() > 12 && host.compare(host.size() - 12, 12, ".example.com") == 0) << host;
    hosts.insert(host);
  }
  EXPECT_EQ(hosts.size(), 5u);
}

TEST_F(LauncherModelTest, EveryClickInEveryState) {
  // The programs are spelled "brokel2", "SETUP" and "Setup", so a start succeeds only through the
  // lookup that ignores case. The "setup" in Bin is there to be left alone.
  const FakeProbe disk({"/opt", "/opt/game", "/opt/game/Bin", "/opt/game/Bin/brokel2", "/opt/game/Bin/setup",
                        "/opt/game/un", "/opt/game/un/SETUP", "/disc", "/disc/SWEDISH", "/disc/SWEDISH/INSTALL",
                        "/disc/SWEDISH/INSTALL/SETUP", "/disc/SWEDISH/INSTALL/SETUP/Setup"});
  // Checks everything a start consists of. The program is given by its full path and is its own
  // only argument, so no search along PATH is wanted.
  auto start = [](const Action& a, const std::string& program, const std::string& folder, const std::string& name) {
    EXPECT_EQ(a.kind, Action::kStart);
    EXPECT_EQ(a.start.program, program);
    EXPECT_EQ(a.start.argv, std::vector<std::string>{program});
    EXPECT_EQ(a.start.workingFolder, folder);
    EXPECT_FALSE(a.start.searchPath);
    // The name is what an error box can show if the start fails. It is "Brokel2" for the game and
    // empty for the installers, whose message then ends in a full stop.
    EXPECT_EQ(a.name, name);
  };
  {
    SCOPED_TRACE("not installed");
    Settings("Software\\Wendmarch\\Feldharrow", "");
    LauncherModel m = Model(disk);
    EXPECT_EQ(m.Click(LauncherModel::kPlay).kind, Action::kNone);
    start(m.Click(LauncherModel::kInstall), "/disc/SWEDISH/INSTALL/SETUP/Setup", "/disc/SWEDISH/INSTALL/SETUP", "");
    EXPECT_EQ(m.Click(LauncherModel::kWeb).kind, Action::kOpenUrl);
    EXPECT_EQ(m.Click(LauncherModel::kQuit).kind, Action::kClose);
  }
  {
    SCOPED_TRACE("installed with an uninstaller");
    Settings("Software\\Wendmarch\\Feldharrow", "InstallPath=/opt/game\nUninstall=/opt/game/un\n");
    LauncherModel m = Model(disk);
    // The path has the disk's spelling, "brokel2", while the name keeps the one that was asked
    // for, "Brokel2".
    start(m.Click(LauncherModel::kPlay), "/opt/game/Bin/brokel2", "/opt/game/Bin", "Brokel2");
    start(m.Click(LauncherModel::kInstall), "/opt/game/un/SETUP", "/opt/game/un", "");
    EXPECT_EQ(m.Click(LauncherModel::kQuit).kind, Action::kClose);
  }
  {
    SCOPED_TRACE("installed without an uninstaller: the setup in Bin is never started");
    Settings("Software\\Wendmarch\\Feldharrow", "InstallPath=/opt/game\n");
    // The error comes from the model itself, before any attempt to start something, because there
    // is no uninstaller folder to look in.
    const Action a = Model(disk).Click(LauncherModel::kInstall);
    EXPECT_EQ(a.kind, Action::kError);
    EXPECT_EQ(a.caption, "Error");
    EXPECT_EQ(a.text, "File not found.");
  }
  // The settings of the last block are still in place, so this click does nothing even with the
  // game installed.
  EXPECT_EQ(Model(disk).Click(4).kind, Action::kNone);
}

TEST(StartErrorTexts, ByCauseWithAndWithoutTheName) {
  using plat::SpawnResult;
  // With a name, the full stop gives way to a colon, a line break and the name. Lack of memory
  // reads the same with or without one, and kOther shares its text with kNotExecutable.
  const struct {
    SpawnResult cause;
    const char* name;
    const char* text;
  } cases[] = {
      {SpawnResult::kNotFound, "Brokel2", "File not found:\nBrokel2"},
      {SpawnResult::kNotExecutable, "Brokel2",
       "File is not executable or has invalid executable-file format:\nBrokel2"},
      {SpawnResult::kNoMemory, "Brokel2", "Not enough memory to execute new process."},
      {SpawnResult::kNotFound, "", "File not found."},
      {SpawnResult::kNotExecutable, "", "File is not executable or has invalid executable-file format."},
      {SpawnResult::kNoMemory, "", "Not enough memory to execute new process."},
      {SpawnResult::kOther, "", "File is not executable or has invalid executable-file format."},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::StartErrorText(c.cause, c.name), c.text) << c.text;
}

TEST(ChooserModelTest, FlagsStartTheirLanguagesLauncherAndLabelsDoNothing) {
  EXPECT_EQ(ChooserModel::FolderName(0), "SWEDISH");
  EXPECT_EQ(ChooserModel::FolderName(1), "DANISH");
  EXPECT_EQ(ChooserModel::FolderName(2), "NORWEGIAN");
  EXPECT_EQ(ChooserModel::FolderName(3), "FINNISH");
  EXPECT_EQ(ChooserModel::FolderName(4), "");
  // Swedish has both its folder and its launcher, in unusual spelling. Finnish has only the
  // folder, and there is nothing for Danish and Norwegian, so each stage of the lookup can be seen
  // failing.
  const FakeProbe disk({"/cd", "/cd/Swedish", "/cd/Swedish/PLAY", "/cd/FINNISH"});
  // The chooser's folder with and without a final separator must give the same paths.
  for (const char* own : {"/cd", "/cd/"}) {
    const ChooserModel m(own, disk);
    const Action sv = m.Click(ChooserModel::kSwedishFlag);
    EXPECT_EQ(sv.kind, Action::kStart);
    EXPECT_EQ(sv.start.program, "/cd/Swedish/PLAY");
    EXPECT_EQ(sv.start.argv, std::vector<std::string>{"/cd/Swedish/PLAY"});
    EXPECT_EQ(sv.start.workingFolder, "/cd/Swedish");
    // The name is the whole path here, so the chooser's error box shows where the launcher was
    // expected.
    EXPECT_EQ(sv.name, "/cd/Swedish/PLAY");
    const Action fi = m.Click(ChooserModel::kFinnishFlag);
    // The folder is found but holds no launcher, so the built-in name "Play" is joined to it.
    EXPECT_EQ(fi.start.program, "/cd/FINNISH/Play");
    EXPECT_EQ(fi.start.workingFolder, "/cd/FINNISH");
    EXPECT_EQ(m.Click(ChooserModel::kSwedishLabel).kind, Action::kNone);
    EXPECT_EQ(m.Click(ChooserModel::kFinnishLabel).kind, Action::kNone);
  }
  // From the root: one separator.
  EXPECT_EQ(ChooserModel("/", disk).StartLanguage(0).start.program, "/SWEDISH/Play");
  // Danish and Norwegian are there, though no control starts them.
  EXPECT_EQ(ChooserModel("/cd", disk).StartLanguage(1).start.workingFolder, "/cd/DANISH");
  // This folder is not on the disk, so the path keeps the built-in spelling from FolderName.
  EXPECT_EQ(ChooserModel("/cd", disk).StartLanguage(2).start.workingFolder, "/cd/NORWEGIAN");
  EXPECT_EQ(ChooserModel::LabelText(ChooserModel::kSwedishLabel), "Svenska");
  EXPECT_EQ(ChooserModel::LabelText(ChooserModel::kFinnishLabel), "Suomi");
}

}  // namespace
