/*
 * Maps path names onto the host's file system, which is read afresh on each lookup. ResolvePath is
 * the centre: it turns backslashes round, puts a relative path under BaseFolder, lets
 * SplitComponents settle the dots, then walks down from the root asking FindEntryNoCase for the
 * spelling on disc. CommandLinePath only prefixes the working directory and leaves case and dots
 * alone.
 */
#include "platform/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <strings.h>

#include "platform/Env.h"

namespace plat {

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string ExecutableFolder() {
  // The link's target can be longer than any fixed buffer: grow until it fits.
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return ".";
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete; only a shorter one is known to be whole.
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  size_t slash = buf.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return buf.substr(0, slash);
}

std::string BaseFolder() {
  if (auto home = GetEnv("BROKEL_HOME"); home && !home->empty()) {
    std::string h = *home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
  }
  return ExecutableFolder();
}

static std::vector<std::string> ListEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting makes the choice between names that differ only in case
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

static std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

static bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as an entry too.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string FindEntryNoCase(const std::string& folder, const std::string& name) {
  if (Exists(Join(folder, name))) return name;
  for (const auto& e : ListEntries(folder))
    if (e.size() == name.size() && ::strcasecmp(e.c_str(), name.c_str()) == 0) return e;
  return {};
}

std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  // The end position itself is allowed: after a trailing slash it yields one empty component,
  // which is dropped.
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string c = path.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(c));
  }
  return parts;
}

std::string ResolvePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty()) return p;
  if (p[0] != '/') p = Join(BaseFolder(), p);

  // With the base /opt/game/bin, "../Resources/a" becomes opt, game, Resources, a: the dots are
  // settled by text alone, before the disc is asked.
  const std::vector<std::string> parts = SplitComponents(p);
  std::string out = "/";
  bool matching = true;
  for (const auto& c : parts) {
    std::string name = c;
    if (matching) {
      std::string found = FindEntryNoCase(out, c);
      // Nothing can exist below a missing component, so the remaining ones skip the lookup.
      if (found.empty()) matching = false;
      else name = found;
    }
    out = Join(out, name);
  }
  return out;
}

std::string CommandLinePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return path;
  return Join(buf, path);
}

std::vector<std::string> ListRegularFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : ListEntries(folder))
    if (IsRegularFile(Join(folder, e))) out.push_back(e);
  return out;
}

bool EnsureDirectory(const std::string& path) {
  std::string host = ResolvePath(path);
  if (::mkdir(host.c_str(), 0755) == 0) return true;
  // EEXIST is also reported for a plain file of that name, hence the second test. errno is read
  // first, because IsDirectory makes a system call that may change it.
  return errno == EEXIST && IsDirectory(host);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat
