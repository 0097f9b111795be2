#pragma once
// The two programs of the disc, run through the backend as the game is: the
// language chooser and the launcher. Each returns 0 once its window has
// closed, whatever it started, and 1 when no window could be opened.
#include <string>

#include "frontend/Action.h"

namespace frontend {

// ownFolder: the program's own folder (its executable's).
int RunChooser(const std::string& ownFolder);
int RunLauncher(const std::string& ownFolder, int language, int game);

// The URL through the desktop's opener: xdg-open, else gio. The result of
// the first opener when neither could be started.
plat::SpawnResult OpenUrl(const std::string& url);
constexpr const char* kOpenerName = "xdg-open";

// Carries out a click's action; true when the window is to close.
bool Perform(const Action& action);

}  // namespace frontend
