/*
 * Checks a settings store kept as a text file of name=value lines, and the parser that finds
 * optical drives in a mount table. Each settings test gets its own config folder through an
 * environment variable and, where needed, writes the file by hand. It then opens the store, reads
 * or sets values and commits, and the file's bytes are compared with what is expected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/OpticalDrives.h"
#include "platform/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs side by side apart, and remove_all clears what an
    // earlier run left.
    dir_ = fs::temp_directory_path() / ("brokel-conf-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    ::setenv("BROKEL_CONFIG", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("BROKEL_CONFIG");
    fs::remove_all(dir_);
  }
  fs::path File() const { return dir_ / "Wendmarch" / "Feldharrow.conf"; }
  void Write(const std::string& text) {
    fs::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  const char* key_ = "Software\\Wendmarch\\Feldharrow";
};

TEST_F(Settings, KeyMapsToOneFileInTheConfigFolder) {
  EXPECT_EQ(plat::SettingsStore::FileFor(key_), File().string());
  // The .. steps cancel names before them, and the result still lies inside the config folder.
  EXPECT_EQ(plat::SettingsStore::FileFor("Software\\Wendmarch\\..\\..\\x"), (dir_ / "x.conf").string());
  ::unsetenv("BROKEL_CONFIG");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(plat::SettingsStore::ConfigFolder(), "/xdg");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Settings, AMissingFileIsAnEmptyStoreAndCommitCreatesIt) {
  plat::SettingsStore s;
  ASSERT_TRUE(s.Open(key_));
  EXPECT_FALSE(s.GetU32("Shadows"));
  s.SetU32("Shadows", 1);
  s.SetU32("TextSpeed", 25);
  ASSERT_TRUE(s.Commit());
  EXPECT_EQ(Read(), "Shadows=1\nTextSpeed=25\n");
}

TEST_F(Settings, ValuesParseAsNumbersOrAreMissing) {
  Write("# game settings\nshadows = 0\nTextSpeed=0x0A\nMouseSpeed=-3\nMusicVolume=loud\nEffectVolume=\n"
        "SpeechVolume=4294967296\nLanguage=Svenska\nnot a setting\n");
  plat::SettingsStore s;
  ASSERT_TRUE(s.Open(key_));
  EXPECT_EQ(s.GetU32("Shadows"), 0u);
  EXPECT_EQ(s.GetU32("TEXTSPEED"), 10u);
  // -3 wraps to 2^32 - 3, while the 4294967296 of SpeechVolume is 2^32, one past the largest
  // value, and counts as missing.
  EXPECT_EQ(s.GetU32("MouseSpeed"), 0xFFFFFFFDu);
  EXPECT_FALSE(s.GetU32("MusicVolume"));
  EXPECT_FALSE(s.GetU32("EffectVolume"));
  EXPECT_FALSE(s.GetU32("SpeechVolume"));
  EXPECT_EQ(s.GetString("language"), "Svenska");
  EXPECT_EQ(s.GetString("Language", 3), "Sve");
  EXPECT_FALSE(s.GetString("InstallPath"));
}

TEST_F(Settings, CommitKeepsEverythingItDidNotChange) {
  Write("# comment\nLanguage=Dansk\nshadows=0\nInstallMethod=2\nstray line\n");
  plat::SettingsStore s;
  ASSERT_TRUE(s.Open(key_));
  s.SetU32("Shadows", 1);
  s.SetU32("Difficulty", 3);
  ASSERT_TRUE(s.Commit());
  // The changed line stays in its place but takes the caller's spelling of the name, and a new
  // name goes to the end.
  EXPECT_EQ(Read(), "# comment\nLanguage=Dansk\nShadows=1\nInstallMethod=2\nstray line\nDifficulty=3\n");
}

TEST_F(Settings, FailuresLeaveTheOldFile) {
  Write("Shadows=0\n");
  plat::SettingsStore s;
  // The first flag makes Open fail, the second Commit.
  plat::SettingsStore::InjectFailures(false, true);
  ASSERT_TRUE(s.Open(key_));
  s.SetU32("Shadows", 1);
  EXPECT_FALSE(s.Commit());
  plat::SettingsStore::InjectFailures(true, false);
  EXPECT_FALSE(s.Open(key_));
  // The flags are not tied to one store, so they are cleared here; otherwise the refusals below
  // would prove nothing about the file.
  plat::SettingsStore::InjectFailures(false, false);
  EXPECT_EQ(Read(), "Shadows=0\n");
  // The length 12 is given because the text holds a zero byte, at which a plain C string would
  // stop.
  Write(std::string("Shadows=0\n\0\n", 12));
  EXPECT_FALSE(s.Open(key_)) << "not text";
  fs::remove(File());
  fs::create_directories(File());
  EXPECT_FALSE(s.Open(key_)) << "a folder in the way";
}

TEST(OpticalDrives, MountTableGivesOpticalMountPointsInOrder) {
  const char* table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "/dev/sr1 /media/My\\040Disc udf ro 0 0\n"
      "proc /proc proc rw 0 0\n"
      "garbage\n";
  // \040 is the octal escape for a space in a mount table. Lines of other file systems and the
  // malformed one are skipped.
  EXPECT_EQ(plat::ParseOpticalRoots(table), (std::vector<std::string>{"/media/cdrom", "/media/My Disc"}));
  plat::OpticalRoots();  // must not fail on the real table
}

}  // namespace
