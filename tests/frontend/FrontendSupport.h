#pragma once
// What the front-end tests share: a private temporary folder, the built
// programs and the stand-in, and the records the stand-in leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fe {

namespace fs = std::filesystem;

inline fs::path BuildBin() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "bin"; }
inline fs::path Standin() { return fs::read_symlink("/proc/self/exe").parent_path() / "frontend_standin"; }

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies a program (keeping it executable) to `to`.
inline void CopyProgram(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// A folder of the test's own, removed at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag) {
    path = fs::temp_directory_path() / ("brokel-fe-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path path;
};

// One start of the stand-in.
struct Record {
  std::vector<std::string> argv;
  std::string cwd;
  bool ownSession = false;
};

inline std::vector<Record> ReadRecords(const fs::path& folder) {
  std::vector<Record> out;
  if (!fs::is_directory(folder)) return out;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::istringstream in(ReadText(f));
    Record r;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("arg ", 0) == 0) r.argv.push_back(line.substr(4));
      else if (line.rfind("cwd ", 0) == 0) r.cwd = line.substr(4);
      else if (line == "session own") r.ownSession = true;
    }
    out.push_back(r);
  }
  return out;
}

// Waits on the real clock until `count` records are there (children run on
// their own, so they may come later than the program that started them).
inline std::vector<Record> AwaitRecords(const fs::path& folder, size_t count, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<Record> r;
  while ((r = ReadRecords(folder)).size() < count && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return r;
}

}  // namespace fe
