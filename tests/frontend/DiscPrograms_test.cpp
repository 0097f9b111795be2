// The built programs as child processes on a disc folder of the test's own,
// with stand-ins for the game and the installers, headless with a script.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/frontend/FrontendSupport.h"

namespace {

namespace fs = fe::fs;

// The code stays at -1000 when the command could not be opened or did not exit normally. An exit
// status lies between 0 and 255, so the two cannot be confused.
struct ProgramRun {
  int code = -1000;
  std::string out;
};

// A click at (x, y): move in `frame`, press in the next, release in the one after.
std::string Click(int frame, int x, int y) {
  // Click(6, 152, 151) gives "6 moveto 152 151", "7 down left" and "8 up left", one event a frame.
  // A second click has to start at frame 9 or later to stay apart from it.
  return std::to_string(frame) + " moveto " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(frame + 1) + " down left\n" + std::to_string(frame + 2) + " up left\n";
}

class DiscPrograms : public ::testing::Test {
 protected:
  DiscPrograms() : dir_("disc") {
    disc_ = dir_.path / "disc";
    records_ = dir_.path / "records";
    fs::create_directories(records_);
    fe::CopyProgram(fe::BuildBin() / "Start", disc_ / "Start");
    fe::CopyProgram(fe::BuildBin() / "BrokelLaunch", disc_ / "SWEDISH" / "Play");
    // A launcher planted where the programs are started from must never run.
    fe::CopyProgram(fe::Standin(), dir_.path / "cwd" / "SWEDISH" / "Play");
  }
  fs::path Config() const { return dir_.path / "config" / "Wendmarch" / "Feldharrow.conf"; }
  void Install(const fs::path& folder, const std::string& extra = "") {
    fe::CopyProgram(fe::Standin(), folder / "Bin" / "Brokel2");
    fe::WriteText(Config(), "Difficulty=2\nInstallPath=" + folder.string() + "\n" + extra);
  }
  // Runs a program from the planted folder; `env` adds variables.
  ProgramRun Program(const fs::path& program, const std::string& script, int frames = 40, const std::string& env = "") {
    fe::WriteText(dir_.path / "script.txt", script);
    // Paths stand in single quotes, so they may hold spaces but no single quote. `env` is left
    // unquoted to be read as assignments, and as it comes last it can override the ones before it.
    // Standard error joins the output, where the tests look for the error boxes.
    const std::string cmd = "cd '" + (dir_.path / "cwd").string() + "' && BROKEL_BACKEND=headless BROKEL_INPUT='" +
                            (dir_.path / "script.txt").string() + "' BROKEL_FRAMES=" + std::to_string(frames) +
                            " BROKEL_CONFIG='" + (dir_.path / "config").string() + "' BROKEL_STANDIN_RECORD='" +
                            records_.string() + "' " + env + " '" + program.string() + "' 2>&1";
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the shell, whose status is that of the program, or of `cd` if that failed.
    const int status = ::pclose(p);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    return r;
  }
  ProgramRun Launcher(const std::string& script, const std::string& env = "") {
    return Program(disc_ / "SWEDISH" / "Play", script, 40, env);
  }
  // Runs after every test. A program that looked for the launcher in the current folder instead of
  // its own would have left a record with this working folder.
  void TearDown() override {
    for (const fe::Record& r : fe::ReadRecords(records_))
      EXPECT_NE(r.cwd, (dir_.path / "cwd" / "SWEDISH").string()) << "the planted launcher ran";
  }

  fe::TempFolder dir_;
  fs::path disc_, records_;
};

// The three buttons share a column and lie 32 rows apart. Each click ends at frame 8, which leaves
// room for a second one at frame 12.
const std::string kPlay = Click(6, 152, 151);
const std::string kInstall = Click(6, 152, 183);
const std::string kWeb = Click(6, 152, 215);

// Both programs get the same script through the environment, so one text has to serve two windows:
// the flag at frames 2 to 4 for the chooser, then the play button at 6 to 8 for the launcher.
TEST_F(DiscPrograms, ChooserStartsTheLauncherWhichStartsTheGameInItsBinFolder) {
  Install(dir_.path / "game");
  // The flag's point lies on the launcher's picture, where it does nothing.
  const ProgramRun start = Program(disc_ / "Start", Click(2, 120, 40) + kPlay);
  EXPECT_EQ(start.code, 0) << start.out;
  const auto records = fe::AwaitRecords(records_, 1);
  ASSERT_EQ(records.size(), 1u) << start.out;
  const std::string bin = (dir_.path / "game" / "Bin").string();
  EXPECT_EQ(records[0].argv, std::vector<std::string>{bin + "/Brokel2"});
  EXPECT_EQ(records[0].cwd, bin);
  EXPECT_TRUE(records[0].ownSession);
  // The launcher read the game's settings and left them as they were.
  EXPECT_EQ(fe::ReadText(Config()), "Difficulty=2\nInstallPath=" + (dir_.path / "game").string() + "\n");
}

TEST_F(DiscPrograms, NotInstalledStartsTheDiscsInstallerWhateverTheSettingsFileIs) {
  fe::CopyProgram(fe::Standin(), disc_ / "SWEDISH" / "Install" / "Setup" / "SETUP");
  const std::string folder = (disc_ / "SWEDISH" / "Install" / "Setup").string();
  // Variant 0 has no settings at all, 1 cannot read them, and 2 has an empty path. All three must
  // count as not installed. Records pile up over the loop, hence `variant + 1`, and back() is the
  // newest only as long as the record files sort by name in the order of the starts.
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    fs::remove_all(dir_.path / "config");
    if (variant == 1) fs::create_directories(Config());  // a folder where the file should be
    if (variant == 2) fe::WriteText(Config(), "InstallPath=\n");
    const ProgramRun r = Launcher(kInstall);
    EXPECT_EQ(r.code, 0) << r.out;
    const auto records = fe::AwaitRecords(records_, static_cast<size_t>(variant + 1));
    ASSERT_EQ(records.size(), static_cast<size_t>(variant + 1)) << r.out;
    EXPECT_EQ(records.back().argv, std::vector<std::string>{folder + "/SETUP"});
    EXPECT_EQ(records.back().cwd, folder);
  }
}

TEST_F(DiscPrograms, UninstallWithoutItsFolderStartsNothing) {
  Install(dir_.path / "game");
  // The settings hold an install path but no Uninstall value. This setup program in Bin is a
  // decoy: the button must report an error and not fall back to it.
  fe::CopyProgram(fe::Standin(), dir_.path / "game" / "Bin" / "setup");
  const ProgramRun r = Launcher(kInstall);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Error: File not found.\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fe::ReadRecords(records_).empty());
}

TEST_F(DiscPrograms, GameThatCannotBeStartedGivesTheBoxOfItsCause) {
  Install(dir_.path / "game");
  const fs::path game = dir_.path / "game" / "Bin" / "Brokel2";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"missing", "Error: File not found:\nBrokel2\n"},
      {"no permission", "Error: File is not executable or has invalid executable-file format:\nBrokel2\n"},
      {"no program", "Error: File is not executable or has invalid executable-file format:\nBrokel2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from no file, and "missing" leaves it so. The second case has a real
    // program without execute permission, the third has the permission but no program in the file.
    // The last two give the same text.
    fs::remove(game);
    if (std::string(c.what) == "no permission") {
      fe::CopyProgram(fe::Standin(), game);
      fs::permissions(game, fs::perms::owner_read | fs::perms::owner_write);
    } else if (std::string(c.what) == "no program") {
      fe::WriteText(game, "this is no program\n");
      fs::permissions(game, fs::perms::owner_all);
    }
    // Two clicks: the window stays open after the first one's box.
    const ProgramRun r = Launcher(kPlay + Click(12, 152, 151));
    EXPECT_EQ(r.code, 0);
    size_t count = 0;
    // The search goes on one character after each hit, so every box is counted. Two are expected,
    // for the clicks at frames 6 and 12.
    for (size_t at = r.out.find(c.text); at != std::string::npos; at = r.out.find(c.text, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << r.out;
  }
  EXPECT_TRUE(fe::ReadRecords(records_).empty());
}

TEST_F(DiscPrograms, ChooserWithoutTheLanguagesFolderShowsItsBoxAndStays) {
  fs::remove_all(disc_ / "SWEDISH");
  // The second click gets its box only if the window is still open after the first. The text names
  // the launcher's full path, where the launcher names the game by its file name alone.
  const ProgramRun r = Program(disc_ / "Start", Click(2, 120, 40) + Click(8, 120, 40), 20);
  EXPECT_EQ(r.code, 0);
  const std::string text = "Error: File not found:\n" + (disc_ / "SWEDISH" / "Play").string() + "\n";
  const size_t first = r.out.find(text);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(text, first + 1), std::string::npos) << r.out;
}

TEST_F(DiscPrograms, LongPathsAreStartedWithTheirExactWorkingFolder) {
  // A launcher deeper than 255 characters, not installed.
  fs::path deep = dir_.path / "deep";
  while (deep.string().size() < 300) deep /= std::string(60, 'd');
  fe::CopyProgram(fe::BuildBin() / "BrokelLaunch", deep / "SWEDISH" / "Play");
  // The folder names are in capitals and the program in small letters, so the installer is found
  // only by a lookup that ignores case.
  fe::CopyProgram(fe::Standin(), deep / "SWEDISH" / "INSTALL" / "SETUP" / "setup");
  ProgramRun r = Program(deep / "SWEDISH" / "Play", kInstall);
  EXPECT_EQ(r.code, 0) << r.out;
  auto records = fe::AwaitRecords(records_, 1);
  ASSERT_EQ(records.size(), 1u) << r.out;
  EXPECT_EQ(records[0].cwd, (deep / "SWEDISH" / "INSTALL" / "SETUP").string());

  // An installation path longer than 1024 bytes with characters a shell would take.
  fs::path game = dir_.path / "game";
  // The length comes from many parts of about 190 characters, because a single file name is
  // commonly limited to 255 bytes.
  for (int i = 0; game.string().size() <= 1100; ++i)
    game /= "part " + std::to_string(i) + " 'quoted' \"double\"; $(echo no) " + std::string(150, 'x');
  // This path reaches the launcher through the settings file and not through the shell command,
  // whose single quotes it would break.
  Install(game);
  r = Launcher(kPlay);
  EXPECT_EQ(r.code, 0) << r.out;
  records = fe::AwaitRecords(records_, 2);
  ASSERT_EQ(records.size(), 2u) << r.out;
  EXPECT_EQ(records[1].cwd, (game / "Bin").string());
  EXPECT_EQ(records[1].argv, std::vector<std::string>{(game / "Bin" / "Brokel2").string()});
}

TEST_F(DiscPrograms, NoOpenerOnThePathGivesABoxAndTheWindowStays) {
  // The changed PATH affects only what the launcher looks up. The launcher itself is named by its
  // full path and starts all the same.
  const ProgramRun r = Launcher(kWeb + Click(12, 152, 215), "PATH=/nonexistent");
  EXPECT_EQ(r.code, 0);
  const std::string text = "Error: File not found:\nxdg-open\n";
  const size_t first = r.out.find(text);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(text, first + 1), std::string::npos) << r.out;
  // An opener on the path is started once for each click.
  fe::CopyProgram(fe::Standin(), dir_.path / "openers" / "xdg-open");
  const ProgramRun ok = Launcher(kWeb + Click(12, 152, 215), "PATH='" + (dir_.path / "openers").string() + "'");
  EXPECT_EQ(ok.code, 0) << ok.out;
  const auto records = fe::AwaitRecords(records_, 2);
  ASSERT_EQ(records.size(), 2u);
  // The first argument is the bare name, as the opener is found through PATH, unlike the game and
  // the installers, which get their full path.
  EXPECT_EQ(records[0].argv, (std::vector<std::string>{"xdg-open", "http://sv.example.com"}));
}

}  // namespace
