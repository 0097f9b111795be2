/*
 * Runs the built krf program through the shell in a temporary folder and judges it by exit code,
 * exact output and the files it leaves. The first test packs fixture files, compares the archive
 * byte for byte with one built in memory, and then reads it back with list, show and extract. The
 * second gives it missing files, bad arguments and archives cut short. Expected offsets are worked
 * out from the archive layout, so a change to that layout or to a message has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "platform/File.h"
#include "tests/fixtures/DataFiles.h"

namespace fs = std::filesystem;
using fixtures::Bytes;

namespace {

// The code stays -1 when the tool couldn't be started, and is also -1 when it didn't exit
// normally.
struct ToolRun {
  int code = -1;
  std::string out;
};

class Krf : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three steps up from the test program's own path, then into bin: /b/tests/tools/x gives
    // /b/bin/krf.
    tool_ = fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin" / "krf";
    ASSERT_TRUE(fs::exists(tool_)) << tool_;
    dir_ = fs::temp_directory_path() / ("brokel-krftool-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs krf in the test folder; stdout and stderr together.
  ToolRun Tool(const std::string& args) {
    // Changing into the folder first lets the tests pass bare file names, which the tool then
    // repeats in its messages. The arguments go in unquoted, so the shell splits them at spaces.
    std::string cmd = "cd '" + dir_.string() + "' && '" + tool_.string() + "' " + args + " 2>&1";
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  // A failed assert leaves just this helper. The test is marked as failed but goes on.
  void Put(const std::string& name, const Bytes& b) { ASSERT_TRUE(fixtures::WriteFile((dir_ / name).string(), b)); }
  Bytes Get(const std::string& name) {
    Bytes b;
    plat::ReadWholeFile((dir_ / name).string(), b);
    return b;
  }

  fs::path tool_, dir_;
};

TEST_F(Krf, PackListShowAndExtractRoundTrip) {
  Bytes sheet = fixtures::Bmp8Pattern(6, 4);
  Bytes hot = fixtures::HotStrip(3, 2, 4);
  Bytes lut = fixtures::LutFromPalette({{255, 0, 255}});
  Bytes wav = fixtures::WavPcm(1, 22050, 16, 64);
  Bytes bg = fixtures::Bmp24Solid(4, 2, {9, 9, 9});
  Put("sheet.bmp", sheet);
  Put("sheet.hot", hot);
  Put("sheet.lut", lut);
  Put("step.wav", wav);
  Put("bg.bmp", bg);
  Put("junk", {1, 2, 3});
  // The order of the arguments is the order of the entries, in the directory and in all output
  // below. The same junk file serves three ids.
  ToolRun pack = Tool("pack K01.KRF 0x10201=sheet.bmp,sheet.hot,sheet.lut 0x800201=step.wav 0x20001=bg.bmp "
                  "0x30001=junk 0x7000001=junk 0x4000001=junk");
  ASSERT_EQ(pack.code, 0) << pack.out;
  EXPECT_EQ(Get("K01.KRF"), fixtures::KrfArchive({{0x10201, {sheet, hot, lut}}, {0x800201, {wav}}, {0x20001, {bg}},
                                                  {0x30001, {{1, 2, 3}}}, {0x7000001, {{1, 2, 3}}},
                                                  {0x4000001, {{1, 2, 3}}}}));

  // The directory length takes 4 bytes. An entry takes 5 plus 4 for each part: 5 + 3 * 4 = 17 for
  // the sheet and 9 for each of the five single-part entries. The first part therefore starts at 4
  // + 17 + 45 = 66.
  const uint64_t base = 4 + 17 + 9 * 5;
  // Parts follow each other without gaps, so each offset is the one before plus that part's size.
  const uint64_t a = base + sheet.size(), b = a + hot.size(), c = b + lut.size(), d = c + wav.size(),
                 e = d + bg.size();
  std::string expected = "0x00010201 3 " + std::to_string(base) + ":" + std::to_string(sheet.size()) + " " +
                         std::to_string(a) + ":" + std::to_string(hot.size()) + " " + std::to_string(b) + ":" +
                         std::to_string(lut.size()) + "\n" + "0x00800201 1 " + std::to_string(c) + ":" +
                         std::to_string(wav.size()) + "\n" + "0x00020001 1 " + std::to_string(d) + ":" +
                         std::to_string(bg.size()) + "\n" + "0x00030001 1 " + std::to_string(e) + ":3\n" +
                         "0x07000001 1 " + std::to_string(e + 3) + ":3\n" + "0x04000001 1 " +
                         std::to_string(e + 6) + ":3\n";
  ToolRun list = Tool("list K01.KRF");
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, expected);

  ToolRun show = Tool("show K01.KRF");
  EXPECT_EQ(show.code, 0);
  // The three junk bytes give no object under two of the ids and a 3-byte sound under the last, so
  // the result depends on the id as well as on the content.
  EXPECT_EQ(show.out,
            "0x00010201 kind=1 bitmap=6x4x8 palette=256 frames=3 lut\n"
            "0x00800201 kind=8 sound=" + std::to_string(wav.size()) + "\n"
            "0x00020001 kind=2 bitmap=4x2x24 palette=0\n"
            "0x00030001 none\n"
            "0x07000001 none\n"
            "0x04000001 kind=0 sound=3\n");

  // Part numbers start at 0: 2 is the lut, the last of three, and 3 is one past the end.
  ASSERT_EQ(Tool("extract K01.KRF 0x10201 2 out.lut").code, 0);
  EXPECT_EQ(Get("out.lut"), lut);
  EXPECT_NE(Tool("extract K01.KRF 0x10201 3 out.x").code, 0);
  EXPECT_NE(Tool("extract K01.KRF 0x99 0 out.x").code, 0);
}

TEST_F(Krf, ErrorsNameTheFileAndListKeepsWhatItRead) {
  ToolRun missing = Tool("list nothere.KRF");
  EXPECT_NE(missing.code, 0);
  EXPECT_EQ(missing.out, "krf: nothere.KRF: cannot open\n");
  EXPECT_NE(Tool("show nothere.KRF").code, 0);
  ToolRun badPack = Tool("pack out.KRF 0x10001=absent.bmp");
  EXPECT_NE(badPack.code, 0);
  EXPECT_EQ(badPack.out, "krf: absent.bmp: cannot read\n");
  // The inputs are read before anything is written, so a failed pack leaves no output file.
  EXPECT_FALSE(fs::exists(dir_ / "out.KRF"));
  EXPECT_NE(Tool("pack out.KRF nonsense").code, 0);
  // Wrong usage gives 2, to be told apart from the 1 of a failed command.
  EXPECT_EQ(Tool("").code, 2);

  // The directory fits in the file, but the second entry's part sizes run
  // past the file's end.
  Bytes archive = fixtures::KrfArchiveWithDirectoryLength({{0x800001, {{1}}}, {0x800002, {{2}, {3}, {4}}}}, 9 + 5);
  // The file is 22 bytes long. The second entry's head ends at 18 and its three sizes need 12
  // bytes, but 4 are left. The first part is listed at 18 because data starts after the stated
  // directory length, 4 + 14.
  archive.resize(4 + 9 + 5 + 4);
  Put("cut.KRF", archive);
  ToolRun list = Tool("list cut.KRF");
  EXPECT_NE(list.code, 0);
  EXPECT_EQ(list.out, "0x00800001 1 18:1\nkrf: cut.KRF: directory ends early after 1 entries\n");
  ToolRun show = Tool("show cut.KRF");
  EXPECT_NE(show.code, 0);
  EXPECT_EQ(show.out, "0x00800001 kind=8 sound=1\nkrf: cut.KRF: directory ends early after 1 entries\n");
  // A directory longer than the file is not read at all.
  Bytes longer = fixtures::KrfArchiveWithDirectoryLength({{0x800001, {{1}}}, {0x800002, {{2}}}}, 27);
  // Of these 19 bytes 15 follow the length field, fewer than the 27 it states, so even the intact
  // first entry isn't listed.
  longer.resize(4 + 9 + 6);
  Put("long.KRF", longer);
  ToolRun refused = Tool("list long.KRF");
  EXPECT_NE(refused.code, 0);
  EXPECT_EQ(refused.out, "krf: long.KRF: directory ends early after 0 entries\n");
}

}  // namespace
