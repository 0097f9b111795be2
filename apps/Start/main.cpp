// The disc's language chooser: a flag for each language offered starts that
// language's launcher.
#include "frontend/Programs.h"
#include "platform/Path.h"

int main() { return frontend::RunChooser(plat::ExecutableFolder()); }
