// The disc's launcher, built for Swedish and this game: play, install or
// uninstall, the website, quit.
#include "frontend/LauncherModel.h"
#include "frontend/Programs.h"
#include "platform/Path.h"

int main() {
  return frontend::RunLauncher(plat::ExecutableFolder(), frontend::LauncherModel::kBuildLanguage,
                               frontend::LauncherModel::kBuildGame);
}
