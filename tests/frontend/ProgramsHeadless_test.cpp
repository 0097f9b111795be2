// Both programs run in this process under the headless backend with a
// script: what they start, what they draw, the pointer they show, their
// boxes and how they end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "frontend/Form.h"
#include "frontend/LauncherModel.h"
#include "frontend/Pictures.h"
#include "frontend/Programs.h"
#include "platform/Backend.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/frontend/FrontendSupport.h"

namespace {

namespace fs = fe::fs;
using plat::PointerShape;
using plat::SpawnRequest;
using plat::SpawnResult;

// The launcher's captions: play, install, website, quit.
const plat::Rect kCaptions[4] = {{8, 136, 297, 166}, {8, 168, 297, 198}, {8, 200, 297, 230}, {8, 232, 297, 262}};
// The middle of the captions, which span x 8 to 297. CaptionY gives 151, 183, 215 and 247 for
// captions 0 to 3, the same heights that some scripts below write out as numbers.
constexpr int kCaptionX = 152;
int CaptionY(int c) { return kCaptions[c].top + 15; }

// Runs a whole program per call and keeps what it left behind: the start requests in starts_ and
// the last frame in frame_. A test sets up files and results_, calls Script, then Launcher or
// Chooser, and checks afterwards.
class ProgramRun : public ::testing::Test {
 protected:
  ProgramRun() : dir_("headless") {
    ::setenv("BROKEL_CONFIG", (dir_.path / "config").c_str(), 1);
    // This hook never returns nullopt, so no real process is started. A program without an entry
    // in results_ is reported as started.
    plat::SetSpawnHook([this](const SpawnRequest& r) -> std::optional<SpawnResult> {
      starts_.push_back(r);
      auto it = results_.find(r.program);
      return it == results_.end() ? SpawnResult::kStarted : it->second;
    });
    // The pitch is in bytes and is halved to count 16-bit pixels. Rows are packed without padding,
    // which is what lets At index with y * frameW_. Each frame replaces the one before.
    plat::SetFrameSink([this](const uint16_t* px, int w, int h, int pitch, bool, uint64_t) {
      frame_.assign(static_cast<size_t>(w) * h, 0);
      for (int y = 0; y < h; ++y)
        std::copy(px + static_cast<size_t>(y) * (pitch / 2), px + static_cast<size_t>(y) * (pitch / 2) + w,
                  frame_.begin() + static_cast<size_t>(y) * w);
      frameW_ = w;
      frameH_ = h;
    });
  }
  ~ProgramRun() override {
    // Both callbacks hold this, so they have to go before the members they write to are destroyed.
    plat::SetSpawnHook(nullptr);
    plat::SetFrameSink(nullptr);
    ::unsetenv("BROKEL_CONFIG");
  }
  // The frame limit ends a run that no event ends, so a script that leaves the window open still
  // returns.
  void Script(const std::string& text, uint64_t frames = 60) {
    std::vector<plat::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(plat::HeadlessBackend::ParseScript(text, &events, &error)) << error;
    run_.backend.SetScript(events);
    run_.backend.SetFrameLimit(frames);
  }
  // Writes the settings file below the folder that BROKEL_CONFIG names. The launcher counts as not
  // installed until this is called, and extra adds further lines such as Uninstall=.
  void Installed(const std::string& extra = "") {
    fe::WriteText(dir_.path / "config" / "Wendmarch" / "Feldharrow.conf", "InstallPath=/opt/game\n" + extra);
  }
  int Launcher() { return frontend::RunLauncher((dir_.path / "disc").string(), 0, 1); }
  int Chooser() { return frontend::RunChooser((dir_.path / "disc").string()); }
  // A click at (x, y) in frames f (move), f + 1 (press), f + 2 (release).
  static std::string Click(int frame, int x, int y) {
    return std::to_string(frame) + " moveto " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(frame + 1) + " down left\n" + std::to_string(frame + 2) + " up left\n";
  }
  // Valid only after a run has delivered a frame; x and y are not checked against its size.
  uint16_t At(int x, int y) const { return frame_[static_cast<size_t>(y) * frameW_ + x]; }

  fixtures::HeadlessRun run_;
  fe::TempFolder dir_;
  std::vector<SpawnRequest> starts_;
  // Keyed by the program exactly as requested, so a full path and a bare name are different
  // entries.
  std::map<std::string, SpawnResult> results_;
  std::vector<uint16_t> frame_;
  int frameW_ = 0, frameH_ = 0;
};

TEST_F(ProgramRun, LauncherWindowDrawsItsCaptionsInTheirLabelsAndThePicture) {
  // The order matters: Installed writes a file that stays until the test ends, so the case without
  // it has to run first.
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "not installed");
    if (installed) Installed();
    Script("", 5);
    EXPECT_EQ(Launcher(), 0);
    EXPECT_EQ(run_.backend.Look(), plat::WindowLook::kDialog);
    ASSERT_EQ(frameW_, 305);
    ASSERT_EQ(frameH_, 273);
    // Below the picture, every pixel that is not the face lies in a caption,
    // and each caption has text of its colour.
    std::map<int, std::map<uint16_t, int>> inks;
    // The picture starts at (8, 8) and its last pixel is (288, 115), which puts its bottom row at
    // 123; row 124 is the first below it.
    for (int y = 124; y < 273; ++y)
      for (int x = 0; x < 305; ++x) {
        if (At(x, y) == frontend::kFaceColour) continue;
        int in = -1;
        for (int c = 0; c < 4; ++c)
          if (kCaptions[c].Contains(x, y)) in = c;
        ASSERT_GE(in, 0) << "ink outside the captions at " << x << "," << y;
        ++inks[in][At(x, y)];
      }
    for (int c = 0; c < 4; ++c) {
      const bool enabled = c != 0 || installed;
      // Exactly one ink per caption: a blended shade at the edge of a letter would count as a
      // second colour and fail.
      ASSERT_EQ(inks[c].size(), 1u) << "caption " << c;
      EXPECT_EQ(inks[c].begin()->first, enabled ? frontend::kNavy : frontend::kDisabledTextColour) << c;
      EXPECT_GT(inks[c].begin()->second, 100) << c;
    }
    // The picture at (8, 8) and the face around it.
    plat::Surface16 landscape;
    ASSERT_TRUE(frontend::PaintLandscape(landscape));
    // (7, 7) touches the picture's first corner from outside, and (297, 124) lies just past its
    // last pixel at (296, 123).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 7}, std::pair{297, 124}, std::pair{300, 5}})
      EXPECT_EQ(At(x, y), frontend::kFaceColour) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{288, 115}, std::pair{144, 60}})
      EXPECT_EQ(At(8 + x, 8 + y), landscape.At(x, y));
    EXPECT_TRUE(starts_.empty());
    run_.backend.SetScript({});
  }
}

TEST_F(ProgramRun, LauncherClicksStartWhatTheModelSays) {
  Installed("Uninstall=/opt/game/uninstall\n");
  Script(Click(2, kCaptionX, CaptionY(0)));
  EXPECT_EQ(Launcher(), 0);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, "/opt/game/Bin/Brokel2");
  EXPECT_EQ(starts_[0].argv, std::vector<std::string>{"/opt/game/Bin/Brokel2"});
  EXPECT_EQ(starts_[0].workingFolder, "/opt/game/Bin");
  EXPECT_LT(run_.backend.Frames(), 60u) << "the window closed after the start";

  starts_.clear();
  // With an install present, the second caption starts setup from the Uninstall folder instead of
  // an installer.
  Script(Click(2, kCaptionX, CaptionY(1)));
  EXPECT_EQ(Launcher(), 0);
  ASSERT_EQ(starts_.size(), 1u);
  EXPECT_EQ(starts_[0].program, "/opt/game/uninstall/setup");
  EXPECT_EQ(starts_[0].workingFolder, "/opt/game/uninstall");
}

TEST_F(ProgramRun, DoubleClickOnPlayStartsOnceAndTwoWebsiteClicksOpenTwice) {
  Installed();
  // Four quick events in one frame: press, release, press, release.
  Script("2 moveto 152 151\n3 down left\n3 up left\n3 down left\n3 up left\n");
  EXPECT_EQ(Launcher(), 0);
  // The first click starts the game and ends the window, so the second click, though already
  // queued in the same frame, must not start it again.
  EXPECT_EQ(starts_.size(), 1u);

  starts_.clear();
  // The website caption does not close the window, so here both clicks count and the run lasts
  // until its limit of 30 frames.
  Script("2 moveto 152 215\n3 down left\n3 up left\n3 down left\n3 up left\n", 30);
  EXPECT_EQ(Launcher(), 0);
  ASSERT_EQ(starts_.size(), 2u);
  for (const SpawnRequest& r : starts_) {
    EXPECT_EQ(r.program, "xdg-open");
    // xdg-open is a bare name, so it can only be found through PATH.
    EXPECT_TRUE(r.searchPath);
    EXPECT_EQ(r.argv, (std::vector<std::string>{"xdg-open", "http://sv.example.com"}));
  }
  EXPECT_GE(run_.backend.Frames(), 30u) << "the window stayed open until the frame limit";
  EXPECT_TRUE(run_.backend.ErrorLog().empty());
}

TEST_F(ProgramRun, OpenerFallsBackToGioAndReportsWhenNeitherStarts) {
  // Only xdg-open fails; gio has no entry and so counts as started. That gives two requests and no
  // error box.
  results_["xdg-open"] = SpawnResult::kNotFound;
  Script(Click(2, kCaptionX, CaptionY(2)), 20);
  EXPECT_EQ(Launcher(), 0);
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1].argv, (std::vector<std::string>{"gio", "open", "http://sv.example.com"}));
  EXPECT_TRUE(run_.backend.ErrorLog().empty());

  starts_.clear();
  results_["gio"] = SpawnResult::kNotExecutable;
  Script(Click(2, kCaptionX, CaptionY(2)) + Click(8, kCaptionX, CaptionY(2)), 20);
  EXPECT_EQ(Launcher(), 0);
  // Two clicks, each trying xdg-open and then gio, make four requests.
  EXPECT_EQ(starts_.size(), 4u) << "the window stayed open for the second click";
  const auto log = run_.backend.ErrorLog();
  // One box per click, not per failed opener, and it names xdg-open although gio was tried last.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::pair<std::string, std::string>{"Error", "File not found:\nxdg-open"}));
}

TEST_F(ProgramRun, FailedStartsShowTheirBoxAndTheWindowStays) {
  Installed();
  results_["/opt/game/Bin/Brokel2"] = SpawnResult::kNoMemory;
  // Play is requested and fails for lack of memory. The settings hold no Uninstall line, so the
  // second click shows its box without any request, which leaves one start but two boxes.
  Script(Click(2, kCaptionX, CaptionY(0)) + Click(6, kCaptionX, CaptionY(1)), 20);
  EXPECT_EQ(Launcher(), 0);
  EXPECT_EQ(starts_.size(), 1u) << "no uninstaller is started without its folder";
  const auto log = run_.backend.ErrorLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::pair<std::string, std::string>{"Error", "Not enough memory to execute new process."}));
  EXPECT_EQ(log[1], (std::pair<std::string, std::string>{"Error", "File not found."}));
  EXPECT_GE(run_.backend.Frames(), 20u);
}

TEST_F(ProgramRun, PointerIsAHandOverEnabledControlsOnly) {
  // Not installed: play is disabled.
  Script("4 moveto 152 215\n8 moveto 152 151\n12 moveto 152 60\n16 moveto 152 183\n20 moveto 2 2\n", 24);
  EXPECT_EQ(Launcher(), 0);
  const auto log = run_.backend.PointerShapeLog();
  // The shape in force at a frame is that of the last log entry at or before it. The checks look
  // two frames after each move, for example at frame 6 for the move in frame 4.
  auto shapeAt = [&](uint64_t frame) {
    PointerShape s = PointerShape::kHidden;
    for (auto [f, shape] : log)
      if (f <= frame) s = shape;
    return s;
  };
  EXPECT_EQ(shapeAt(2), PointerShape::kArrow);   // the face
  EXPECT_EQ(shapeAt(6), PointerShape::kHand);    // website
  EXPECT_EQ(shapeAt(10), PointerShape::kArrow);  // disabled play
  EXPECT_EQ(shapeAt(14), PointerShape::kArrow);  // picture
  EXPECT_EQ(shapeAt(18), PointerShape::kHand);   // install
  EXPECT_EQ(shapeAt(22), PointerShape::kArrow);

  Script("4 moveto 120 40\n8 moveto 120 70\n12 moveto 50 40\n", 16);
  EXPECT_EQ(Chooser(), 0);
  const auto chooser = run_.backend.PointerShapeLog();
  // Counted from the end of the log, so entries from before the three moves do not matter.
  ASSERT_GE(chooser.size(), 3u);
  EXPECT_EQ(chooser[chooser.size() - 3].second, PointerShape::kHand);   // Swedish flag
  EXPECT_EQ(chooser[chooser.size() - 2].second, PointerShape::kArrow);  // its label
  EXPECT_EQ(chooser[chooser.size() - 1].second, PointerShape::kHand);   // Finnish flag
}

TEST_F(ProgramRun, EscapeAndTheWindowManagersCloseEndBothWithZero) {
  for (const char* line : {"3 key escape\n", "3 close\n"}) {
    Script(line);
    EXPECT_EQ(Launcher(), 0) << line;
    // Staying under the default limit of 60 frames shows that the event ended the window and not
    // the limit.
    EXPECT_LT(run_.backend.Frames(), 60u) << line;
    Script(line);
    EXPECT_EQ(Chooser(), 0) << line;
    EXPECT_LT(run_.backend.Frames(), 120u) << line;
  }
  EXPECT_TRUE(starts_.empty());
}

TEST_F(ProgramRun, NoWindowEndsWithOne) {
  run_.backend.SetWindowFails(true);
  EXPECT_EQ(Launcher(), 1);
  EXPECT_EQ(Chooser(), 1);
}

TEST_F(ProgramRun, ChooserDrawsItsFlagsAndStartsTheLanguagesLauncher) {
  // The folder and file are spelled differently from the default SWEDISH/Play, and the request
  // must use the spelling found on the disc.
  fs::create_directories(dir_.path / "disc" / "Swedish");
  fe::WriteText(dir_.path / "disc" / "Swedish" / "play", "");
  Script(Click(2, 120, 40));
  EXPECT_EQ(Chooser(), 0);
  ASSERT_EQ(starts_.size(), 1u);
  const std::string sv = (dir_.path / "disc" / "Swedish").string();
  EXPECT_EQ(starts_[0].program, sv + "/play");
  EXPECT_EQ(starts_[0].argv, std::vector<std::string>{sv + "/play"});
  EXPECT_EQ(starts_[0].workingFolder, sv);
  ASSERT_EQ(frameW_, 177);
  ASSERT_EQ(frameH_, 97);
  const frontend::CrossBars fi = frontend::FinnishCross(), se = frontend::SwedishCross();
  EXPECT_EQ(At(32, 24), frontend::kFinnishWhite);
  // The flags start at (32, 24) and (96, 24). x0 and y0 are where a cross's upright and level bars
  // begin, so the row and column through the corner change colour there.
  EXPECT_EQ(At(32 + fi.x0, 24), frontend::kFinnishBlue);
  EXPECT_EQ(At(32, 24 + fi.y0), frontend::kFinnishBlue);
  EXPECT_EQ(At(32 + 49, 24 + 30), frontend::kFinnishWhite);
  EXPECT_EQ(At(96, 24), frontend::kSwedishBlue);
  EXPECT_EQ(At(96 + se.x0, 24), frontend::kSwedishYellow);
  EXPECT_EQ(At(96 + 49, 24 + se.y0), frontend::kSwedishYellow);
  EXPECT_EQ(At(31, 24), frontend::kFaceColour);
  EXPECT_EQ(At(8, 8), frontend::kFaceColour) << "the panel shows as the face";
  // The labels: black text inside their boxes.
  int black = 0;
  for (int y = 0; y < 97; ++y)
    for (int x = 0; x < 177; ++x)
      if (At(x, y) == frontend::kBlack) {
        ++black;
        // Each label is as wide as the flag above it, starting at the same x.
        EXPECT_TRUE((plat::Rect{32, 64, 82, 77}.Contains(x, y) || plat::Rect{96, 64, 146, 77}.Contains(x, y)))
            << x << "," << y;
      }
  // Without a minimum, labels that draw nothing would pass the loop above.
  EXPECT_GT(black, 40);

  starts_.clear();
  Script(Click(2, 50, 40));
  EXPECT_EQ(Chooser(), 0);
  ASSERT_EQ(starts_.size(), 1u);
  // This disc has no Finnish folder, so the default spelling is used; the request is still made
  // and the hook accepts it.
  EXPECT_EQ(starts_[0].workingFolder, (dir_.path / "disc" / "FINNISH").string());
}

TEST_F(ProgramRun, ChooserLabelsDoNothingAndAFailedStartKeepsItOpen) {
  // Both points are the middles of the labels: (32 + 82) / 2 = 57 and (96 + 146) / 2 = 121.
  Script(Click(2, 57, 70) + Click(6, 121, 70), 20);
  EXPECT_EQ(Chooser(), 0);
  EXPECT_TRUE(starts_.empty());
  // No disc folder exists in this test, so the request carries the default spelling, and the key
  // in results_ has to match it.
  const std::string play = (dir_.path / "disc" / "SWEDISH" / "Play").string();
  results_[play] = SpawnResult::kNotFound;
  Script(Click(2, 120, 40) + Click(8, 120, 40), 20);
  EXPECT_EQ(Chooser(), 0);
  // The second request proves that the chooser stayed open after the first failure.
  EXPECT_EQ(starts_.size(), 2u);
  const auto log = run_.backend.ErrorLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (std::pair<std::string, std::string>{"Error", "File not found:\n" + play}));
}

}  // namespace
