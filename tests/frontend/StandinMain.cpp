// Stands in for the game, an installer or an opener: writes its argument
// vector, its working folder and whether it leads a session of its own into
// a new file in the folder that BROKEL_STANDIN_RECORD names.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* folder = std::getenv("BROKEL_STANDIN_RECORD");
  if (!folder || !*folder) return 2;
  std::string text = "argc " + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
  std::string cwd(8192, '\0');
  while (!::getcwd(cwd.data(), cwd.size())) cwd.resize(cwd.size() * 2);
  text += "cwd " + std::string(cwd.c_str()) + "\n";
  text += std::string("session ") + (::getsid(0) == ::getpid() ? "own" : "shared") + "\n";
  const std::string base = std::string(folder) + "/" + std::to_string(::getpid());
  FILE* f = std::fopen((base + ".tmp").c_str(), "wb");
  if (!f) return 3;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return std::rename((base + ".tmp").c_str(), (base + ".txt").c_str()) == 0 ? 0 : 4;
}
