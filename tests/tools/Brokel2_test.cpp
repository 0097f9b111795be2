// The game program itself, started headless on the placeholder data that
// make_placeholder_data writes: the whole start-up, the main loop for a
// number of frames and the shutdown.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/CFrameDesc.h"
#include "engine/CResourceManager.h"
#include "tests/fixtures/FolderPaths.h"

namespace fs = std::filesystem;

namespace {

// The initial code stays when the shell can't be started or doesn't exit normally. It lies outside
// -128..127, so it can't be mistaken for a code the program returned.
struct ProgramRun {
  int code = -1000;
  std::string out;
};

// Gives each test its own folder, named by process and test, and runs the programs from the build
// tree's bin folder against it.
class Brokel2Program : public ::testing::Test {
 protected:
  void SetUp() override {
    // The link names the running test program. Three steps up drop its file name and two folders:
    // /b/tests/tools/x leads to /b/bin.
    bin_ = fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin";
    ASSERT_TRUE(fs::exists(bin_ / "Brokel2"));
    ASSERT_TRUE(fs::exists(bin_ / "make_placeholder_data"));
    root_ = fs::temp_directory_path() / ("brokel-program-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process with the same number would otherwise supply data or
    // settings to this run.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Bin");
    fs::create_directories(root_ / "run");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Collects stdout and stderr together and reads to the end before closing the pipe, so a child
  // with much output can't block on a full one. An exit code of -2 arrives as 254 and the 8-bit
  // cast turns it back into -2.
  ProgramRun Shell(const std::string& cmd) {
    ProgramRun r;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    // The game's negative codes arrive as their low byte.
    if (WIFEXITED(status)) r.code = static_cast<int8_t>(WEXITSTATUS(status));
    return r;
  }
  // The settings stand in front of the command, so they hold for this one run and the test's own
  // environment is untouched. The extra text goes in the same place and therefore has to be
  // NAME=value pairs. Paths are put in single quotes for the shell.
  ProgramRun Game(const std::string& more = "") {
    const std::string r = root_.string();
    return Shell("BROKEL_BACKEND=headless BROKEL_AUDIO=none BROKEL_HOME='" + r + "/Bin' BROKEL_CONFIG='" + r +
                 "/config' BROKEL_RUNTIME_DIR='" + r + "/run' " + more + " '" + (bin_ / "Brokel2").string() + "'");
  }
  fs::path bin_, root_;
};

TEST_F(Brokel2Program, RunsItsFramesOnThePlaceholderDataAndEndsAtTheDataPhaseWithoutIt) {
  // This run has to come before the data is made, since the folder is still without Resources
  // here.
  EXPECT_EQ(Game().code, -2) << "no K60.LOC yet";
  ProgramRun made = Shell("'" + (bin_ / "make_placeholder_data").string() + "' '" + (root_ / "Resources").string() + "'");
  ASSERT_EQ(made.code, 0) << made.out;
  const fs::path frames = root_ / "frames";
  fs::create_directories(frames);
  // The frame limit makes the program end by itself, which lets the call return with an exit code.
  ProgramRun game = Game("BROKEL_FRAMES=300 BROKEL_CAPTURE='" + frames.string() + "'");
  EXPECT_EQ(game.code, 0) << game.out;
  EXPECT_TRUE(fs::exists(frames / "frame-000001.png"));
  EXPECT_TRUE(fs::exists(frames / "frame-000299.png"));
  // The settings written at the exit: all twelve values.
  std::ifstream in(root_ / "config" / "Wendmarch" / "Feldharrow.conf");
  // A set makes the comparison independent of the order in the file, while a missing or an
  // additional name still fails it.
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) names.insert(line.substr(0, eq));
  EXPECT_EQ(names, (std::set<std::string>{"Shadows", "SpeechText", "Transparency", "SoundHigh", "TextSpeed",
                                          "MouseSpeed", "EffectVolume", "MusicVolume", "SpeechVolume", "ShowBonus",
                                          "Difficulty", "FastRendering"}));
}

// A desktop logging out (SIGTERM) or Ctrl+C in a terminal (SIGINT) closes
// the window: the regular shutdown writes the settings and the exit code is
// a normal end's.
TEST_F(Brokel2Program, TerminateAndInterruptSignalsEndTheGameAsTheWindowsCloseDoes) {
  // One set of data serves both signals. Settings and frames get a folder per signal, so the
  // second pass can't succeed on files the first one left.
  ProgramRun made = Shell("'" + (bin_ / "make_placeholder_data").string() + "' '" + (root_ / "Resources").string() + "'");
  ASSERT_EQ(made.code, 0) << made.out;
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const fs::path config = root_ / ("config-" + std::to_string(sig));
    const fs::path frames = root_ / ("frames-" + std::to_string(sig));
    const std::string r = root_.string();
    // This list is the child's whole environment, as execve replaces the inherited one. A picture
    // every 50 frames still includes frame 100, which the wait below looks for.
    std::vector<std::string> env = {"BROKEL_BACKEND=headless",         "BROKEL_AUDIO=none",
                                    "BROKEL_HOME=" + r + "/Bin",       "BROKEL_CONFIG=" + config.string(),
                                    "BROKEL_RUNTIME_DIR=" + r + "/run", "BROKEL_CAPTURE=" + frames.string(),
                                    "BROKEL_CAPTURE_EVERY=50"};
    const std::string program = (bin_ / "Brokel2").string();
    // Forked directly and not run through Shell, because the signal needs the game's own process
    // id and has to be sent while it runs.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // These are pointers into the strings of env, which stay alive in the child's copy of
      // memory. execve needs the closing null entry.
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
    // The game runs its frames (no frame limit) until the signal.
    int status = 0;
    bool ended = false;
    // The picture of frame 100 proves that the main loop is running, so the signal doesn't hit the
    // start-up. The wait lasts at most 1200 * 50 ms, one minute.
    for (int wait = 0; wait < 1200 && !fs::exists(frames / "frame-000100.png"); ++wait) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Once waitpid has collected the child its number may be given to another process, so the test
    // has to stop here before kill is called.
    ASSERT_FALSE(ended) << "the game ended by itself";
    ASSERT_EQ(::kill(pid, sig), 0);
    for (int wait = 0; wait < 1200 && !ended; ++wait) {
      if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A game that hangs is killed and collected, so that it doesn't outlive the test.
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the game did not end after the signal";
    }
    // Without a handler the signal itself would end the process, and WIFEXITED would then be
    // false.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(config / "Wendmarch" / "Feldharrow.conf")) << "the settings were written";
  }
}

TEST_F(Brokel2Program, ThePlaceholderInterfaceSheetsHoldWhatTheirUsersNeed) {
  ProgramRun made = Shell("'" + (bin_ / "make_placeholder_data").string() + "' '" + (root_ / "Resources").string() + "'");
  ASSERT_EQ(made.code, 0) << made.out;
  // Declared before the manager that gets its address, so it is destroyed after it.
  fixtures::FolderPaths paths((root_ / "Resources").string());
  CResourceManager k39;
  k39.Init();
  k39.SetFrameLink(&paths);
  ASSERT_EQ(k39.LoadArchive("K39", 3), 1);
  // The frame count is a lower limit: a sheet may hold more, but a user indexing up to it must
  // find a frame. For the fonts, 255 - 32 + 1 = 224.
  struct Sheet {
    DataId id;
    uint32_t minFrames;
  };
  // Fonts: characters 32..255; cursor: kinds up to the last wait frame;
  // buttons: four states; boxes: an opening animation.
  const Sheet sheets[] = {{0x20F001, 224}, {0x20F002, 224}, {0x10F001, 18}, {0x4F010, 4},
                          {0x4F011, 4},    {0x4F012, 2},    {0x4F013, 2}};
  // A sheet passes when its bitmap and its frame table both loaded. The asserts come before Count
  // is called, and the id in the message tells which sheet failed.
  for (const Sheet& s : sheets) {
    CResource* r = k39.FindResource(s.id);
    ASSERT_NE(r, nullptr) << std::hex << s.id;
    ASSERT_NE(CResourceManager::BitmapOf(*r), nullptr) << std::hex << s.id;
    CFrameDesc* frames = CResourceManager::FrameTableOf(*r);
    ASSERT_NE(frames, nullptr) << std::hex << s.id;
    EXPECT_GE(frames->Count(), s.minFrames) << std::hex << s.id;
  }
  k39.Shutdown();
}

}  // namespace
