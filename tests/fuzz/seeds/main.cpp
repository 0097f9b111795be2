/*
 * Writes the registered fuzz seeds to disk, one numbered file per seed in a folder per target
 * below the directory given as the only argument. Register fills the table, which main then walks,
 * running each generator.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "FuzzSeeds.h"

namespace fuzzseeds {
// Being a function-local static, the table is built on first use, so a Register call from another
// file's initializer finds it ready.
static std::map<std::string, std::vector<Generator>>& Table() {
  static std::map<std::string, std::vector<Generator>> table;
  return table;
}
bool Register(const std::string& target, Generator gen) {
  Table()[target].push_back(std::move(gen));
  return true;
}
}  // namespace fuzzseeds

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  for (auto& [target, gens] : fuzzseeds::Table()) {
    fs::path dir = fs::path(argv[1]) / target;
    fs::create_directories(dir);
    // Counted per target, not per generator, so a second generator continues the numbers instead
    // of overwriting files.
    int n = 0;
    for (auto& gen : gens) {
      for (auto& seed : gen()) {
        std::ofstream out(dir / (std::to_string(n++) + ".bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        if (!out) {
          std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (dir / std::to_string(n)).c_str());
          return 1;
        }
      }
    }
    std::printf("%s: %d seeds\n", target.c_str(), n);
  }
  return 0;
}
