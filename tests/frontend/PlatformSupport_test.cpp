// What the front-end needs of the platform layer: starting programs, its
// executable's own folder, UTF-8 text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Font.h"
#include "platform/Path.h"
#include "platform/Spawn.h"
#include "tests/frontend/FrontendSupport.h"

namespace {

namespace fs = fe::fs;
using plat::SpawnRequest;
using plat::SpawnResult;

class SpawnTest : public ::testing::Test {
 protected:
  SpawnTest() : dir_("spawn") {
    fs::create_directories(dir_.path / "rec");
    ::setenv("BROKEL_STANDIN_RECORD", (dir_.path / "rec").c_str(), 1);
  }
  ~SpawnTest() override {
    ::unsetenv("BROKEL_STANDIN_RECORD");
    // A test's hook may capture its locals by reference, and those are gone once the test body
    // returns, so the hook is removed here.
    plat::SetSpawnHook(nullptr);
  }
  SpawnRequest Request(const fs::path& program, const fs::path& folder) {
    return SpawnRequest{program.string(), {program.string()}, folder.string(), false};
  }
  fe::TempFolder dir_;
};

TEST_F(SpawnTest, StartsWithTheArgumentVectorInItsFolderAndASessionOfItsOwn) {
  // A shell would split or expand the blanks, semicolon, $( ) and quotes, so getting argv and cwd
  // back unchanged shows they were passed as plain strings.
  const fs::path work = dir_.path / "a folder; with $(odd) 'names'";
  fe::CopyProgram(fe::Standin(), work / "prog");
  ASSERT_EQ(plat::Spawn(Request(work / "prog", work)), SpawnResult::kStarted);
  // kStarted can be returned before the child has written its record, so the test waits for the
  // file.
  auto records = fe::AwaitRecords(dir_.path / "rec", 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argv, std::vector<std::string>{(work / "prog").string()});
  EXPECT_EQ(records[0].cwd, work.string());
  EXPECT_TRUE(records[0].ownSession);
  // The child is collected once it has ended.
  for (int i = 0; i < 500 && plat::LiveChildren() > 0; ++i) {
    // Up to 500 rounds of 10 ms give the child about five seconds to end.
    plat::ReapChildren();
    ::usleep(10000);
  }
  EXPECT_EQ(plat::LiveChildren(), 0);
}

TEST_F(SpawnTest, CausesOfFailure) {
  const fs::path bin = dir_.path / "bin";
  fe::CopyProgram(fe::Standin(), bin / "good");
  fe::WriteText(bin / "noexec", "#!/bin/sh\nexit 0\n");
  // A valid script without the execute bit; "garbage" below is the reverse, with the bit set but
  // no format the system can run. Both count as kNotExecutable.
  fs::permissions(bin / "noexec", fs::perms::owner_read | fs::perms::owner_write);
  fe::WriteText(bin / "garbage", std::string("\x01\x02garbage bytes, no program\n", 28));
  fs::permissions(bin / "garbage", fs::perms::owner_all);
  const struct {
    fs::path program, folder;
    SpawnResult result;
  } cases[] = {
      {bin / "missing", bin, SpawnResult::kNotFound},
      {bin / "good", dir_.path / "no folder", SpawnResult::kNotFound},
      {bin / "noexec", bin, SpawnResult::kNotExecutable},
      {bin / "garbage", bin, SpawnResult::kNotExecutable},
      {"relative/good", bin, SpawnResult::kNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::Spawn(Request(c.program, c.folder)), c.result) << c.program;
  // No case may have run anything, not even "good", whose program exists but whose working folder
  // does not.
  EXPECT_TRUE(fe::ReadRecords(dir_.path / "rec").empty());
}

TEST_F(SpawnTest, SearchesPathOnlyWhenAskedAndTheHookCanStandInForTheSystem) {
  const fs::path bin = dir_.path / "pathbin";
  fe::CopyProgram(fe::Standin(), bin / "opener");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ("relative:" + bin.string() + ":/usr/bin").c_str(), 1);
  // The same bare name fails without the search and starts with it. The search also has to get
  // past the relative entry that comes first in PATH.
  EXPECT_EQ(plat::Spawn(SpawnRequest{"opener", {"opener", "http://x"}, "", false}), SpawnResult::kNotFound);
  EXPECT_EQ(plat::Spawn(SpawnRequest{"opener", {"opener", "http://x"}, "", true}), SpawnResult::kStarted);
  EXPECT_EQ(plat::Spawn(SpawnRequest{"no-such-opener", {"x"}, "", true}), SpawnResult::kNotFound);
  ::setenv("PATH", oldPath.c_str(), 1);
  auto records = fe::AwaitRecords(dir_.path / "rec", 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argv, (std::vector<std::string>{"opener", "http://x"}));

  std::vector<std::string> seen;
  // A returned value replaces the real start, while nullopt lets it go ahead: "fail" yields
  // kNoMemory from here, and "missing" yields kNotFound from the system.
  plat::SetSpawnHook([&](const SpawnRequest& r) -> std::optional<SpawnResult> {
    seen.push_back(r.program);
    if (r.program == "fail") return SpawnResult::kNoMemory;
    return std::nullopt;
  });
  EXPECT_EQ(plat::Spawn(SpawnRequest{"fail", {"fail"}, "", true}), SpawnResult::kNoMemory);
  EXPECT_EQ(plat::Spawn(Request(dir_.path / "missing", dir_.path)), SpawnResult::kNotFound);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ExecutableFolder, IsTheRealFolderWhateverTheGamesOverrideSays) {
  const std::string real = fs::read_symlink("/proc/self/exe").parent_path().string();
  ::setenv("BROKEL_HOME", "/somewhere/else", 1);
  EXPECT_EQ(plat::ExecutableFolder(), real);
  EXPECT_EQ(plat::BaseFolder(), "/somewhere/else");
  ::unsetenv("BROKEL_HOME");
  EXPECT_EQ(plat::BaseFolder(), real);
}

// Draws a text and returns its pixels.
std::vector<uint16_t> Drawn(const plat::Font& font, const std::string& text) {
  plat::Surface16 s;
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_TRUE(s.Create(320, 30, true));
  font.Draw(s, 2, 2, text, 0xFFFF);
  std::vector<uint16_t> px;
  for (int y = 0; y < s.Height(); ++y) px.insert(px.end(), s.Row(y), s.Row(y) + s.Width());
  return px;
}

TEST(FontText, Utf8CaptionsDrawTheGlyphsOfTheirCodePoints) {
  auto font = plat::Font::Open(plat::Font::kGuiBoldFontPath, 21);
  ASSERT_TRUE(font) << "fonts-comic-neue is not installed";
  // C3 96 decodes as (3 << 6) + 0x16 = 0xD6, so two bytes become one code point.
  EXPECT_EQ(plat::Font::CodePoints("BES\xC3\x96K"), (std::vector<uint32_t>{'B', 'E', 'S', 0xD6, 'K'}));
  EXPECT_EQ(plat::Font::CodePoints("BES\xC3\x98G"), (std::vector<uint32_t>{'B', 'E', 'S', 0xD8, 'G'}));
  // Bytes that are no UTF-8 stand for themselves; an overlong form too.
  EXPECT_EQ(plat::Font::CodePoints("\xD6\xC3"), (std::vector<uint32_t>{0xD6, 0xC3}));
  // Decoded as a pair, C0 80 would give code point 0; the overlong form is refused and both bytes
  // are kept.
  EXPECT_EQ(plat::Font::CodePoints("\xC0\x80"), (std::vector<uint32_t>{0xC0, 0x80}));
  EXPECT_EQ(plat::Font::CodePoints("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
  // The UTF-8 captions draw exactly as the code points' own glyphs do (the
  // one-byte forms of those code points), and not as the two bytes would.
  const struct {
    const char* utf8;
    const char* codePoints;
    // C3 is not followed by a continuation byte and stands for itself, while C2 96 decodes to
    // 0x96, so this draws the two UTF-8 bytes as separate characters.
    const char* twoBytes;
  } cases[] = {
      {"BES\xC3\x96K WEBSIDA", "BES\xD6K WEBSIDA", "BES\xC3\xC2\x96K WEBSIDA"},
      {"BES\xC3\x98G WEBSIDE", "BES\xD8G WEBSIDE", "BES\xC3\xC2\x98G WEBSIDE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Drawn(*font, c.utf8), Drawn(*font, c.codePoints)) << c.codePoints;
    EXPECT_EQ(font->Measure(c.utf8), font->Measure(c.codePoints));
    EXPECT_NE(Drawn(*font, c.utf8), Drawn(*font, c.twoBytes));
    // Index 3 is the accented letter in the one-byte form; a plain O there must look different, so
    // the mark or stroke is really drawn.
    EXPECT_NE(Drawn(*font, c.utf8), Drawn(*font, std::string(c.codePoints).replace(3, 1, "O")));
  }
}

}  // namespace
