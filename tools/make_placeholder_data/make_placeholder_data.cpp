// Writes the placeholder data set (every archive and file the game reads so
// far) into a folder, for running the game where no real data exist:
//   make_placeholder_data FOLDER
#include <cstdio>

#include "platform/Path.h"
#include "tests/fixtures/PlaceholderData.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_placeholder_data FOLDER\n");
    return 2;
  }
  std::string error;
  if (!fixtures::WritePlaceholderData(plat::CommandLinePath(argv[1]), &error)) {
    std::fprintf(stderr, "make_placeholder_data: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
