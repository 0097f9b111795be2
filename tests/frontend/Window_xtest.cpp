// Both programs' real windows on the X display that scripts/test.sh starts
// (Xvfb): each opens borderless at its size with its caption as title, shows
// what the headless backend captures, and ends with 0 on a click on the
// launcher's quit caption or Escape in the chooser.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include <X11/Xlib.h>

#include "platform/Png.h"
#include "tests/frontend/FrontendSupport.h"

namespace {

namespace fs = fe::fs;

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

int ExitCode(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Program {
  const char* name;
  int width, height;
  const char* end;  // the xdotool commands that end it
};

class FrontendWindow : public ::testing::TestWithParam<Program> {};

TEST_P(FrontendWindow, OpensBorderlessAtItsSizeShowsTheHeadlessPictureAndEnds) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  for (const char* tool : {"xdotool", "xwininfo", "xprop", "xwd", "convert"})
    if (ExitCode(std::string("command -v ") + tool + " >/dev/null 2>&1") != 0) GTEST_SKIP() << tool << " is missing";
  const Program& p = GetParam();
  fe::TempFolder dir(std::string("x-") + p.name);
  const std::string program = (fe::BuildBin() / p.name).string();
  const std::string env = "BROKEL_CONFIG='" + (dir.path / "config").string() + "' PATH=/nonexistent ";

  // The headless picture.
  fs::create_directories(dir.path / "frames");
  ASSERT_EQ(ExitCode(env + "BROKEL_BACKEND=headless BROKEL_FRAMES=3 BROKEL_CAPTURE='" + (dir.path / "frames").string() +
                     "' '" + program + "' >/dev/null 2>&1"),
            0);
  int32_t w = 0, h = 0;
  std::vector<uint8_t> expected;
  std::vector<uint8_t> png;
  const std::string text = fe::ReadText(dir.path / "frames" / "frame-000001.png");
  png.assign(text.begin(), text.end());
  ASSERT_TRUE(plat::DecodePng(png, &w, &h, &expected));
  ASSERT_EQ(w, p.width);
  ASSERT_EQ(h, p.height);

  // A borderless window asks the window manager for no decorations through
  // this atom, which is only set when the atom exists: it is made here, and
  // this connection keeps the server from resetting it away.
  Display* x = XOpenDisplay(nullptr);
  ASSERT_TRUE(x);
  const Atom motif = XInternAtom(x, "_MOTIF_WM_HINTS", False);
  XSync(x, False);

  // The real window.
  auto run = std::async(std::launch::async, [&] {
    // A program that does not end is stopped, so the test fails instead of hanging.
    return ExitCode(env + "BROKEL_BACKEND=sdl /usr/bin/timeout 60 '" + program + "' >'" + (dir.path / "out.txt").string() + "' 2>&1");
  });
  std::string id;
  for (int i = 0; i < 500 && id.empty(); ++i) {
    id = Output(std::string("xdotool search --onlyvisible --name '^") + p.name + "$' | head -n 1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(id.empty()) << "no window titled " << p.name;
  const std::string info = Output("xwininfo -id " + id);
  EXPECT_NE(info.find("Width: " + std::to_string(p.width) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(p.height) + "\n"), std::string::npos) << info;
  // Borderless: flags with the decorations bit, and no decorations.
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool got = XGetWindowProperty(x, static_cast<Window>(std::stoul(id)), motif, 0, 5, False, AnyPropertyType,
                                        &type, &format, &count, &after, &data) == Success &&
                     data && format == 32 && count >= 3;
    EXPECT_TRUE(got) << "no decoration hints";
    if (got) {
      const long* v = reinterpret_cast<const long*>(data);
      EXPECT_TRUE(v[0] & 2) << "the decorations field is not set";
      EXPECT_EQ(v[2], 0) << "decorations asked for";
    }
    if (data) XFree(data);
  }
  EXPECT_EQ(Output("xdotool getwindowname " + id), std::string(p.name) + "\n");

  // The window shows the picture some time after it opened.
  std::vector<uint8_t> shot;
  const fs::path raw = dir.path / "shot.rgb";
  for (int attempt = 0; attempt < 50 && shot != expected; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ExitCode("xwd -id " + id + " -silent | convert xwd:- -depth 8 rgb:'" + raw.string() + "' 2>/dev/null");
    const std::string bytes = fe::ReadText(raw);
    shot.assign(bytes.begin(), bytes.end());
  }
  EXPECT_EQ(shot.size(), expected.size());
  EXPECT_TRUE(shot == expected) << "the screenshot differs from the headless capture";

  std::string end = p.end;
  end.replace(end.find("WINDOW"), 6, id);
  ExitCode("xdotool " + end);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the program did not end";
  EXPECT_EQ(run.get(), 0) << fe::ReadText(dir.path / "out.txt");
  XCloseDisplay(x);
}

INSTANTIATE_TEST_SUITE_P(Programs, FrontendWindow,
                         ::testing::Values(Program{"BrokelLaunch", 305, 273, "mousemove --window WINDOW 152 247 click 1"},
                                           Program{"Start", 177, 97, "windowfocus --sync WINDOW mousemove --window WINDOW 10 10 key Escape"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
