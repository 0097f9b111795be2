/*
 * Builds the chooser's and the launcher's forms from their models and carries out what a click
 * asks for. The form reports a control's index, the callback turns it back into the model's
 * control, the model answers with an Action, and Perform executes it and says whether to close.
 * Controls only point to fonts and pictures, so the two main functions own these until the form
 * has finished.
 */
#include "frontend/Programs.h"

#include <cstdio>
#include <memory>

#include "frontend/ChooserModel.h"
#include "frontend/Form.h"
#include "frontend/LauncherModel.h"
#include "frontend/Pictures.h"
#include "platform/Backend.h"
#include "platform/Font.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"

namespace frontend {

namespace {

constexpr int kLauncherCaptionHeight = 21;
constexpr int kChooserLabelHeight = 13;

// Returns 1 so that the caller can pass it on as the exit code.
int NoWindow(const char* program) {
  std::fprintf(stderr, "%s: cannot open the window\n", program);
  return 1;
}

int ChooserMain(const std::string& ownFolder) {
  const ChooserModel model(ownFolder);
  const std::unique_ptr<plat::Font> font = plat::Font::Open(plat::Font::kGuiFontPath, kChooserLabelHeight);
  plat::Surface16 finnish, swedish;
  // If a flag's surface cannot be created, Form draws nothing in its place, but the control still
  // takes clicks.
  PaintFinnishFlag(finnish);
  PaintSwedishFlag(swedish);

  // The panel at (8, 8) has no bevel; its controls sit 8 pixels further in.
  Form form("Start", 177, 97);
  // Maps the model's control numbers to the form's indices, which follow the order of the Add
  // calls.
  std::vector<int> controls(ChooserModel::kControls);
  auto flag = [&](int left, const plat::Surface16& picture) {
    FormControl c;
    c.rect = {left, 24, left + kFlagWidth, 24 + kFlagHeight};
    c.picture = &picture;
    c.clickable = true;
    return form.Add(c);
  };
  auto label = [&](int left, const std::string& text) {
    FormControl c;
    // Same left edge and width as the flag above, so the text is centred beneath it. The label is
    // not clickable; only the flags take clicks.
    c.rect = {left, 64, left + 50, 64 + 13};
    c.text = text;
    // With a null font the form still runs, just without captions.
    c.font = font.get();
    c.colour = kBlack;
    c.centreDown = true;
    return form.Add(c);
  };
  controls[ChooserModel::kFinnishFlag] = flag(32, finnish);
  controls[ChooserModel::kSwedishFlag] = flag(96, swedish);
  controls[ChooserModel::kFinnishLabel] = label(32, ChooserModel::LabelText(ChooserModel::kFinnishLabel));
  controls[ChooserModel::kSwedishLabel] = label(96, ChooserModel::LabelText(ChooserModel::kSwedishLabel));

  const int code = form.Run([&](int index) {
    for (int c = 0; c < ChooserModel::kControls; ++c)
      if (controls[c] == index && Perform(model.Click(c))) form.Close();
  });
  return code == 1 ? NoWindow("Start") : 0;
}

int LauncherMain(const std::string& ownFolder, int language, int game) {
  plat::SettingsStore store;
  const LauncherModel model(language, game, store, ownFolder);
  const std::unique_ptr<plat::Font> font = plat::Font::Open(plat::Font::kGuiBoldFontPath, kLauncherCaptionHeight);
  plat::Surface16 landscape;
  PaintLandscape(landscape);

  Form form("BrokelLaunch", 305, 273);
  FormControl picture;
  picture.rect = {8, 8, 8 + kLandscapeWidth, 8 + kLandscapeHeight};
  picture.picture = &landscape;
  form.Add(picture);
  // The landscape takes index 0, so the captions' indices run one ahead of the model's numbers.
  std::vector<int> controls(LauncherModel::kControls);
  for (int c = 0; c < LauncherModel::kControls; ++c) {
    // Text and enabled flag are copied once, before the form runs, and are not read again
    // afterwards.
    const LauncherModel::Caption caption = model.CaptionOf(c);
    FormControl label;
    // Rows of 30 pixels every 32: tops at 136, 168, 200 and 232, the last ending at 262 in a form
    // 273 high.
    const int top = 136 + 32 * c;
    label.rect = {8, top, 8 + 289, top + 30};
    label.text = caption.text;
    label.enabled = caption.enabled;
    label.font = font.get();
    label.colour = kNavy;
    // Set even for a disabled caption, because ClickableAt also checks enabled: Play without an
    // installation gets neither hand nor click.
    label.clickable = true;
    controls[c] = form.Add(label);
  }
  const int code = form.Run([&](int index) {
    for (int c = 0; c < LauncherModel::kControls; ++c)
      if (controls[c] == index && Perform(model.Click(c))) form.Close();
  });
  return code == 1 ? NoWindow("BrokelLaunch") : 0;
}

}  // namespace

plat::SpawnResult OpenUrl(const std::string& url) {
  plat::SpawnRequest request;
  request.searchPath = true;
  request.program = kOpenerName;
  // The URL is an argument of its own, and argv repeats the program name in first place.
  request.argv = {kOpenerName, url};
  const plat::SpawnResult first = plat::Spawn(request);
  if (first == plat::SpawnResult::kStarted) return first;
  request.program = "gio";
  request.argv = {"gio", "open", url};
  // The first opener's failure is returned because Perform names that opener in its message.
  return plat::Spawn(request) == plat::SpawnResult::kStarted ? plat::SpawnResult::kStarted : first;
}

bool Perform(const Action& action) {
  switch (action.kind) {
    case Action::kNone:
      return false;
    case Action::kClose:
      return true;
    case Action::kError:
      plat::ShowErrorBox(action.caption, action.text);
      return false;
    case Action::kStart: {
      const plat::SpawnResult r = plat::Spawn(action.start);
      // A successful start closes the launcher or chooser; after a failure the window stays for
      // another try.
      if (r == plat::SpawnResult::kStarted) return true;
      plat::ShowErrorBox("Error", StartErrorText(r, action.name));
      return false;
    }
    case Action::kOpenUrl: {
      const plat::SpawnResult r = OpenUrl(action.url);
      if (r != plat::SpawnResult::kStarted) plat::ShowErrorBox("Error", StartErrorText(r, kOpenerName));
      // Opening the web page leaves the window open, whether it worked or not.
      return false;
    }
  }
  return false;
}

int RunChooser(const std::string& ownFolder) {
  return plat::GetBackend().Run([&] { return ChooserMain(ownFolder); });
}

int RunLauncher(const std::string& ownFolder, int language, int game) {
  return plat::GetBackend().Run([&] { return LauncherMain(ownFolder, language, game); });
}

}  // namespace frontend
