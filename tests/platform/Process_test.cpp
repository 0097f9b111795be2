/*
 * Checks that an instance lock has one holder across processes and that a hook can stand in for
 * process exit. The fixture gives the lock a folder of its own, and a forked child tries to take
 * it and answers through its exit code.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array.
    char tmpl[] = "/tmp/brokel-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("BROKEL_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    plat::ReleaseInstanceLock("Brokel");
    unsetenv("BROKEL_RUNTIME_DIR");
    std::string cmd = "rm -rf '" + dir + "'";
    (void)std::system(cmd.c_str());
  }
  // Whether another process can take the lock.
  static bool OtherProcessCanTake() {
    pid_t pid = fork();
    // _exit ends the child without running exit handlers or flushing buffers copied from the
    // parent.
    if (pid == 0) _exit(plat::TakeInstanceLock("Brokel") ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::string dir;
};

TEST_F(InstanceLockTest, OneHolderAcrossProcessesAndFreeAgainAfterRelease) {
  EXPECT_TRUE(OtherProcessCanTake());  // the child's lock died with it
  ASSERT_TRUE(plat::TakeInstanceLock("Brokel"));
  EXPECT_FALSE(plat::TakeInstanceLock("Brokel"));
  EXPECT_FALSE(OtherProcessCanTake());
  EXPECT_TRUE(plat::TakeInstanceLock("Other"));
  plat::ReleaseInstanceLock("Other");
  plat::ReleaseInstanceLock("Brokel");
  EXPECT_TRUE(OtherProcessCanTake());
}

TEST(ExitProcess, TheHookSeesTheCodeInsteadOfAnExit) {
  int seen = 0;
  plat::SetExitHook([&](int code) { seen = code; });
  plat::ExitProcess(3);
  plat::SetExitHook(nullptr);
  EXPECT_EQ(seen, 3);
}

}  // namespace
