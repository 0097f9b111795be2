/*
 * Checks how game data is found: the install method from the settings, the archives in the local
 * folder, the discs, and the path built from all three. The fixture lays out a throwaway tree
 * under the temp folder and points two environment variables at it, so a test writes its files
 * before it calls the code that reads them. ScanLocalArchives and EnumCDDrives fill the lists that
 * BuildResourcePath then consults; LocateData needs no separate scan before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/CDataLocation.h"
#include "engine/CLOCLoader.h"
#include "engine/CLocalisation.h"
#include "engine/CObjectIOManager.h"
#include "platform/SettingsStore.h"
#include "tests/fixtures/DataFiles.h"

namespace fs = std::filesystem;

namespace {

class DataLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart. The folder is still emptied first, since
    // an aborted run with the same id could have left files behind.
    root_ = fs::temp_directory_path() / ("brokel-loc-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "game" / "Bin");
    ::setenv("BROKEL_HOME", (root_ / "game" / "Bin").c_str(), 1);
    ::setenv("BROKEL_CONFIG", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("BROKEL_HOME");
    ::unsetenv("BROKEL_CONFIG");
    fs::remove_all(root_);
  }
  // A fatal assertion in a helper ends the helper, not the calling test, which carries on without
  // the file.
  void Local(const std::string& name, const fixtures::Bytes& bytes = {1}) {
    ASSERT_TRUE(fixtures::WriteFile((root_ / "game" / "Resources" / name).string(), bytes));
  }
  std::string Disc(const std::string& name, std::initializer_list<const char*> files) {
    fs::path d = root_ / name;
    fs::create_directories(d / "Resources");
    for (const char* f : files) fixtures::WriteFile((d / "Resources" / f).string(), {1});
    return d.string();
  }
  void Settings(const std::string& text) {
    ASSERT_TRUE(fixtures::WriteFile((root_ / "config" / "Wendmarch" / "Feldharrow.conf").string(),
                                    fixtures::Bytes(text.begin(), text.end())));
  }
  fs::path root_;
};

TEST_F(DataLocation, InstallMethodComesFromTheSettingsWithDefaultOne) {
  CDataLocation loc;
  EXPECT_EQ(loc.installMethod, 3);
  EXPECT_EQ(loc.ReadInstallMethod(), 1);
  EXPECT_EQ(loc.installMethod, 1);
  // The key is in lower case here and must still be found. The return value reports whether the
  // read worked; the method itself lands in the field.
  Settings("Shadows=0\ninstallmethod=2\n");
  EXPECT_EQ(loc.ReadInstallMethod(), 1);
  EXPECT_EQ(loc.installMethod, 2);
  Settings("InstallMethod=many\n");
  loc.ReadInstallMethod();
  EXPECT_EQ(loc.installMethod, 1);
  // A failing store differs from a missing or non-numeric value: those return 1 and fall back to
  // method 1, this returns 0. The switches are static, so they are reset below or later tests
  // would inherit the failure.
  plat::SettingsStore::InjectFailures(true, false);
  EXPECT_EQ(loc.ReadInstallMethod(), 0);
  plat::SettingsStore::InjectFailures(false, false);
}

TEST_F(DataLocation, LocalScanListsArchivesThenLocalisationUpperCased) {
  Local("k38.krf");
  Local("K60.loc");
  Local("K39.KRF");
  Local("readme.txt");
  fs::create_directories(root_ / "game" / "Resources" / "K77.KRF");  // a folder is no archive
  CDataLocation loc;
  loc.ScanLocalArchives();
  // Archives first, each group in the byte order of the names on disc.
  EXPECT_EQ(loc.localFiles, (std::vector<std::string>{"K39.KRF", "K38.KRF", "K60.LOC"}));
  EXPECT_EQ(loc.IsArchiveLocal("K38.KRF"), 1);
  // The lookup compares exactly, so callers must pass the upper-cased form in which the names are
  // stored.
  EXPECT_EQ(loc.IsArchiveLocal("k38.krf"), 0);
}

TEST_F(DataLocation, NoArchiveMeansNoLocalisationListedEither) {
  Local("K60.LOC");
  CDataLocation loc;
  loc.ScanLocalArchives();
  EXPECT_TRUE(loc.localFiles.empty());
}

TEST_F(DataLocation, DiscsAreRecognisedByTheirFilmAndVoiceArchives) {
  // K44 or K46 contributes 1 and K45 or K47 contributes 2, so K47 together with K46 gives 2 + 1 =
  // 3.
  struct Case {
    std::vector<const char*> files;
    int32_t mask;
  } cases[] = {{{"K44.KRF"}, 1}, {{"k46.krf"}, 1}, {{"K45.KRF"}, 2}, {{"K47.KRF", "K46.KRF"}, 3},
               {{"K38.KRF"}, 0}, {{}, 0}};
  int n = 0;
  for (const auto& c : cases) {
    fs::path d = root_ / ("disc" + std::to_string(n++));
    // The folder is RESOURCES here but Resources in Disc(), so the disc check has to cope with
    // both spellings on a case-sensitive file system.
    fs::create_directories(d / "RESOURCES");
    for (const char* f : c.files) fixtures::WriteFile((d / "RESOURCES" / f).string(), {1});
    EXPECT_EQ(CDataLocation::DiscMaskOf(d.string()), c.mask) << d;
  }
  EXPECT_EQ(CDataLocation::DiscMaskOf((root_ / "none").string()), 0);
}

TEST_F(DataLocation, AtMostTenDrivesAreRecorded) {
  std::vector<std::string> roots;
  for (int i = 0; i < 12; ++i) roots.push_back("/no/such/drive" + std::to_string(i));
  CDataLocation loc;
  loc.EnumCDDrives(roots);
  EXPECT_EQ(loc.cdDriveCount, 10);
  // drive9 at index 9 shows that the first ten roots are kept in order and the last two dropped.
  EXPECT_EQ(loc.cdDrives[9].root, "/no/such/drive9");
  EXPECT_EQ(loc.cdDrives[0].present, 0);
}

TEST_F(DataLocation, BuildResourcePathFollowsTheInstallMethod) {
  Local("K38.KRF");
  Local("K46.KRF");
  std::string d1 = Disc("d1", {"K44.KRF", "K46.KRF"});
  std::string d2 = Disc("d2", {"K45.KRF", "K47.KRF"});
  std::string d1b = Disc("d1b", {"K44.KRF"});
  std::string empty = Disc("blank", {});
  CDataLocation loc;
  loc.ScanLocalArchives();
  // The masks are 1 for d1, 0 for the blank disc, 2 for d2 and 1 for d1b. Because d1b comes last,
  // it wins over d1 for mask 1. K42 is on none of the discs, so its path is built without checking
  // that the file exists.
  loc.EnumCDDrives({d1, empty, d2, d1b});
  const std::string local = "..\\Resources\\";
  struct Case {
    int32_t method;
    int32_t mask;
    const char* base;
    std::string expect;
  } cases[] = {
      {1, 3, "K38", local + "K38.KRF"},               // local file first
      {1, 1, "K44", d1b + "/Resources/K44.KRF"},      // last matching drive wins
      {1, 2, "K45", d2 + "/Resources/K45.KRF"},
      {1, 3, "K42", d1b + "/Resources/K42.KRF"},      // any disc, last one
      {1, 1, "K46", local + "K46.KRF"},               // local even for voices
      {2, 3, "K42", local + "K42.KRF"},               // everything else local, present or not
      {2, 2, "K47", d2 + "/Resources/K47.KRF"},
      {2, 1, "K46", local + "K46.KRF"},
      {3, 1, "K44", local + "K44.KRF"},               // method 3: always local
      {3, 3, "K99", local + "K99.KRF"},
      {0, 3, "K38", ""},
      {4, 3, "K38", ""},
  };
  for (const auto& c : cases) {
    // Set directly, so the cases need no settings file. Methods 0 and 4 give an empty path even
    // though K38 is present locally.
    loc.installMethod = c.method;
    EXPECT_EQ(loc.BuildResourcePath(c.mask, c.base, ".KRF"), c.expect) << c.method << " " << c.base;
  }
  CDataLocation noDiscs;
  noDiscs.installMethod = 1;
  EXPECT_EQ(noDiscs.BuildResourcePath(3, "K38", ".KRF"), "");
}

TEST_F(DataLocation, LocateDataLoadsTheLocalisationFile) {
  CObjectIOManager chain;
  chain.AddLoader(new CLOCLoader);
  CDataLocation loc;
  EXPECT_EQ(loc.LocateData(chain), 0) << "no data at all";
  // The archive matters as well: without one, the scan would not list the localisation file.
  Local("K38.KRF");
  Local("k60.loc", fixtures::Loc({{2, "Quit?"}}));
  ASSERT_EQ(loc.LocateData(chain), 1);
  ASSERT_NE(loc.GetLocalisation(), nullptr);
  EXPECT_EQ(loc.GetLocalisation()->GetText(2), "Quit?");
  // Three bytes are too few for a localisation file, so the second call must fail despite the
  // earlier success.
  Local("k60.loc", {1, 2, 3});
  EXPECT_EQ(loc.LocateData(chain), 0);
}

}  // namespace
