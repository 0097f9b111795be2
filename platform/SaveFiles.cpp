#include "platform/SaveFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Env.h"
#include "platform/Path.h"

namespace plat {

std::string UserDataFolder() {
  if (auto v = GetEnv("BROKEL_DATA"); v && !v->empty()) return *v;
  if (auto v = GetEnv("XDG_DATA_HOME"); v && !v->empty() && (*v)[0] == '/') return *v;
  if (auto v = GetEnv("HOME"); v && !v->empty()) return *v + "/.local/share";
  return {};
}

namespace {

// Makes a folder with every missing folder above it.
bool EnsureFolders(const std::string& folder) {
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    const std::string up = folder.substr(0, at);
    if (!IsDirectory(up) && !EnsureDirectory(up)) return false;
  }
  return EnsureDirectory(folder);
}

}  // namespace

bool CanWriteIn(const std::string& folder) {
  if (folder.empty() || !EnsureFolders(folder)) return false;
  // A name of its own for every probe: a probe left behind by a killed
  // process never makes the folder look unwritable to a later one.
  const std::string prefix = ".brokel-write-test-";
  std::string probe = folder + "/" + prefix + "XXXXXX";
  int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  // Probes of killed processes are taken away here.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0 && it->is_regular_file(error)) ::unlink(it->path().c_str());
  }
  return true;
}

std::string KeepAside(const std::string& path) {
  const std::string host = ResolvePath(path);
  if (!IsRegularFile(host)) return {};
  for (int n = 1; n < 1000; ++n) {
    std::string target = host + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (::access(target.c_str(), F_OK) == 0) continue;
    // link + unlink never replaces a file that appeared in between.
    if (::link(host.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return std::rename(host.c_str(), target.c_str()) == 0 ? target : std::string();
    }
    ::unlink(host.c_str());
    return target;
  }
  return {};
}

}  // namespace plat
