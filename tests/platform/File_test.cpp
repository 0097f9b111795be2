/*
 * Checks the file layer in three groups: the in-memory, windowed and fault-making files; the
 * lookup of paths and folders on disk; and the atomic writer. The first group uses data whose
 * bytes equal their offsets, so a value read shows where it came from. The disk tests share
 * FolderTest, which gives each one its own empty folder and helpers to write and read small files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "platform/AtomicWriter.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/SaveFiles.h"

namespace fs = std::filesystem;

namespace {

// Byte i holds i, wrapping after 255.
std::vector<uint8_t> Iota(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

TEST(MemoryFile, SeekRefusesTargetsOutsideTheData) {
  plat::MemoryFile f(Iota(10));
  struct {
    int64_t off;
    plat::SeekFrom from;
    bool ok;
    // The cases run in order on one file, so each starts where the last one ended: 4, then 2 back
    // to 2, then 3 back would be -1, which is refused and leaves the position at 2. The end
    // itself, 10, is a valid position; 11 is not.
    uint64_t pos;
  } cases[] = {{4, plat::SeekFrom::Begin, true, 4},    {-2, plat::SeekFrom::Current, true, 2},
               {-3, plat::SeekFrom::Current, false, 2}, {0, plat::SeekFrom::End, true, 10},
               {1, plat::SeekFrom::End, false, 10},     {-10, plat::SeekFrom::End, true, 0},
               {INT64_MAX, plat::SeekFrom::Begin, false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(f.Seek(c.off, c.from), c.ok) << c.off;
    EXPECT_EQ(f.Tell(), c.pos) << c.off;
  }
  uint8_t buf[20];
  f.Seek(7);
  // From 7 only bytes 7, 8 and 9 are left. A short read is not an error, and at the end it gives
  // 0.
  EXPECT_EQ(f.Read(buf, 20), 3u);
  EXPECT_EQ(buf[0], 7);
  EXPECT_EQ(f.Read(buf, 20), 0u);
}

TEST(SubFile, IsABoundedWindowThatLeavesTheParentAlone) {
  plat::MemoryFile parent(Iota(100));
  // Set to a place of its own so that the check of Tell further down can show whether the window
  // moved it.
  parent.Seek(50);
  plat::SubFile sub(parent, 10, 5);
  EXPECT_EQ(sub.Size(), 5u);
  uint8_t buf[10] = {};
  EXPECT_EQ(sub.Read(buf, 10), 5u);
  EXPECT_EQ(buf[0], 10);
  EXPECT_EQ(buf[4], 14);
  EXPECT_EQ(sub.Tell(), 5u);
  // The window has its own end: 6 is well inside the parent but past the 5 bytes of the window.
  EXPECT_FALSE(sub.Seek(6));
  EXPECT_TRUE(sub.Seek(-2, plat::SeekFrom::End));
  EXPECT_EQ(sub.Read(buf, 1), 1u);
  // Two before the window's end is its offset 3, which is parent byte 13.
  EXPECT_EQ(buf[0], 13);
  EXPECT_EQ(parent.Tell(), 50u);

  // A window that runs past its parent is clamped to what is there.
  plat::SubFile tail(parent, 98, 1000);
  EXPECT_EQ(tail.Size(), 2u);
  plat::SubFile beyond(parent, 500, 10);
  // An offset past the parent gives an empty window; taking 500 from 100 in unsigned numbers would
  // wrap to a huge size.
  EXPECT_EQ(beyond.Size(), 0u);
  EXPECT_EQ(beyond.Read(buf, 1), 0u);
}

TEST(FaultFile, CutsReadsAfterItsBudgetAndCanRefuseSeeks) {
  plat::MemoryFile inner(Iota(10));
  // The budget of 4 bytes counts across reads: the first takes 3, the second gets the 1 left, the
  // third nothing. Refused seeks are still counted in seekCalls.
  plat::FaultFile f(inner, 4, true);
  uint8_t buf[10];
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(f.Read(buf, 3), 1u);
  EXPECT_EQ(f.Read(buf, 3), 0u);
  EXPECT_FALSE(f.Seek(0));
  EXPECT_EQ(f.seekCalls, 1);
}

// The folder name holds the process id and the test name, so tests running side by side do not
// meet. It is removed before use as well as after, in case an earlier run left it behind.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("brokel-file-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Touch(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // when the next line looks at it.
    std::ofstream(p) << text;
  }
  std::string Read(const fs::path& p) {
    std::vector<uint8_t> b;
    // A missing file gives a text of its own, so it cannot pass for an empty one.
    if (!plat::ReadWholeFile(p.string(), b)) return "<none>";
    return std::string(b.begin(), b.end());
  }
  fs::path dir;
};

using DiskFile = FolderTest;
TEST_F(DiskFile, OpensRegularFilesOnly) {
  Touch(dir / "a.bin", "hello");
  auto f = plat::OpenRead((dir / "a.bin").string());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Size(), 5u);
  char buf[8] = {};
  EXPECT_EQ(f->ReadAt(1, buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "ello");
  // ReadAt works from its own offset and leaves the current position alone.
  EXPECT_EQ(f->Tell(), 0u);
  EXPECT_FALSE(plat::OpenRead(dir.string()));
  EXPECT_FALSE(plat::OpenRead((dir / "none").string()));
}

using Paths = FolderTest;
TEST_F(Paths, GamePathsResolveAgainstTheHomeFolderWithoutRegardToCase) {
  Touch(dir / "Resources" / "k38.krf", "x");
  Touch(dir / "Resources" / "K60.LOC", "y");
  // The home folder is Bin, so "..\\Resources" in a game path leads to its sibling.
  fs::create_directories(dir / "Bin");
  ::setenv("BROKEL_HOME", (dir / "Bin").c_str(), 1);
  EXPECT_EQ(plat::BaseFolder(), (dir / "Bin").string());
  EXPECT_EQ(plat::ResolvePath("..\\Resources\\K38.KRF"), (dir / "Resources" / "k38.krf").string());
  EXPECT_EQ(plat::ResolvePath("..\\RESOURCES\\k60.loc"), (dir / "Resources" / "K60.LOC").string());
  EXPECT_EQ(Read(plat::ResolvePath("..\\resources\\K38.KRF")), "x");
  // Missing components are kept as given, so new files can be named.
  EXPECT_EQ(plat::ResolvePath("..\\SaveGame\\Savegame00.gam"), (dir / "SaveGame" / "Savegame00.gam").string());
  // Host paths pass through the same matching.
  EXPECT_EQ(plat::ResolvePath((dir / "RESOURCES" / "K38.krf").string()), (dir / "Resources" / "k38.krf").string());
  ::unsetenv("BROKEL_HOME");
  EXPECT_NE(plat::BaseFolder(), (dir / "Bin").string());
}

TEST_F(Paths, ExactSpellingWinsOverOtherCases) {
  // Needs a file system that tells case apart; elsewhere the second Touch would overwrite the
  // first file.
  Touch(dir / "ab", "lower");
  Touch(dir / "AB", "upper");
  EXPECT_EQ(Read(plat::ResolvePath((dir / "AB").string())), "upper");
  EXPECT_EQ(Read(plat::ResolvePath((dir / "ab").string())), "lower");
  // No exact match exists for "Ab". 'A' is 0x41 and 'a' is 0x61, so "AB" sorts first and is taken
  // whatever order the folder lists them in.
  EXPECT_EQ(Read(plat::ResolvePath((dir / "Ab").string())), "upper");  // first in byte order
}

TEST_F(Paths, EnsureDirectoryAcceptsAnExistingFolderOnly) {
  EXPECT_TRUE(plat::EnsureDirectory((dir / "new").string()));
  EXPECT_TRUE(plat::EnsureDirectory((dir / "new").string()));
  Touch(dir / "file", "x");
  EXPECT_FALSE(plat::EnsureDirectory((dir / "file").string()));
  // Only the last component is made; a missing parent makes the call fail.
  EXPECT_FALSE(plat::EnsureDirectory((dir / "no" / "such").string()));
}

// A probe file left by a process killed in the middle of the test (under
// the name this process would use) neither makes the folder look unwritable
// nor stays; a folder of that name is not touched.
TEST_F(Paths, AWriteTestIgnoresAndTakesAwayTheProbesOfKilledProcesses) {
  const fs::path saves = dir / "SaveGame";
  const std::string mine = ".brokel-write-test-" + std::to_string(::getpid());
  Touch(saves / mine, "");
  Touch(saves / ".brokel-write-test-Ab12Cd", "");
  fs::create_directories(saves / ".brokel-write-test-folder");
  Touch(saves / "Savegame00.gam", "kept");
  EXPECT_TRUE(plat::CanWriteIn(saves.string()));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(saves)) left.push_back(e.path().filename().string());
  // A directory listing has no fixed order, so it is sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".brokel-write-test-folder", "Savegame00.gam"}));
  // A folder that cannot be made is not writable.
  Touch(dir / "plain", "x");
  EXPECT_FALSE(plat::CanWriteIn((dir / "plain" / "SaveGame").string()));
}

using Atomic = FolderTest;
TEST_F(Atomic, CommitReplacesAndAbortLeavesTheTargetUntouched) {
  fs::path target = dir / "save.gam";
  Touch(target, "old");
  {
    plat::AtomicWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    ASSERT_TRUE(w.Write("new data", 8));
    // Read while the writer is still open: new data must not show in the target before Commit.
    EXPECT_EQ(Read(target), "old");
    w.Abort();
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(fs::exists(dir / "save.gam.tmp"));
  {
    plat::AtomicWriter w;
    ASSERT_TRUE(w.Open(target.string()));
    ASSERT_TRUE(w.Write("new data", 8));
  }  // destroyed without Commit
  EXPECT_EQ(Read(target), "old");
  ASSERT_TRUE(plat::WriteFileAtomic(target.string(), "new", 3));
  EXPECT_EQ(Read(target), "new");
  EXPECT_FALSE(fs::exists(dir / "save.gam.tmp"));
}

TEST_F(Atomic, AFailedWriteRefusesToCommit) {
  fs::path target = dir / "s.conf";
  Touch(target, "old");
  // The limit is static and so applies to writers throughout the process; the -1 below turns it
  // off again, before the last write of this test.
  plat::AtomicWriter::InjectFailureAfter(3);
  plat::AtomicWriter w;
  ASSERT_TRUE(w.Open(target.string()));
  EXPECT_FALSE(w.Write("12345", 5));
  // A failure sticks: after it, even a single byte is refused, and so is Commit.
  EXPECT_FALSE(w.Write("1", 1));
  EXPECT_FALSE(w.Commit());
  plat::AtomicWriter::InjectFailureAfter(-1);
  EXPECT_EQ(Read(target), "old");
  // The writer is still alive here, so it is the refused Commit, not the destructor, that has to
  // remove the temporary file.
  EXPECT_FALSE(fs::exists(dir / "s.conf.tmp"));
  EXPECT_FALSE(plat::WriteFileAtomic((dir / "missing" / "x").string(), "a", 1));
}

}  // namespace
