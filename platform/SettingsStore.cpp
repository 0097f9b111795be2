/*
 * Holds one settings file in memory as a list of lines. Open finds the file for a key and Parse
 * fills the list; the getters read from it, SetU32 changes or appends a line, and Commit writes
 * all lines back. Changes stay in memory until Commit, and Close or another Open discards them.
 */
#include "platform/SettingsStore.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <strings.h>

#include "platform/AtomicWriter.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace plat {

namespace {
// Shared by all stores, and in force until InjectFailures is called again.
std::atomic<bool> g_openFails{false};
std::atomic<bool> g_commitFails{false};

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}
}  // namespace

void SettingsStore::InjectFailures(bool openFails, bool commitFails) {
  g_openFails = openFails;
  g_commitFails = commitFails;
}

std::string SettingsStore::ConfigFolder() {
  if (auto v = GetEnv("BROKEL_CONFIG"); v && !v->empty()) return *v;
  if (auto v = GetEnv("XDG_CONFIG_HOME"); v && !v->empty() && (*v)[0] == '/') return *v;
  if (auto v = GetEnv("HOME"); v && !v->empty()) return *v + "/.config";
  return ".config";
}

std::string SettingsStore::FileFor(const std::string& keyPath) {
  std::string key = keyPath;
  for (char& c : key)
    if (c == '\\') c = '/';
  if (key.size() >= 9 && ::strncasecmp(key.c_str(), "Software/", 9) == 0) key = key.substr(9);
  // Keep the key inside the config folder whatever it says.
  std::string clean;
  // SplitComponents never climbs above its start, so "../../x" ends up as "x".
  for (const auto& part : SplitComponents(key)) clean += (clean.empty() ? "" : "/") + part;
  if (clean.empty()) clean = "settings";
  return ConfigFolder() + "/" + clean + ".conf";
}

bool SettingsStore::Parse(const std::string& text) {
  lines_.clear();
  // A NUL byte marks the data as not text; the old lines are already gone by then.
  if (text.find('\0') != std::string::npos) return false;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    Line line;
    line.text = text.substr(i, j - i);
    i = j + 1;
    std::string t = Trim(line.text);
    size_t eq = t.find('=');
    // A line such as "=5" has no name, so only its text is kept: lookups pass it by, but Serialise
    // still writes it.
    if (!t.empty() && t[0] != '#' && eq != std::string::npos && eq > 0) {
      line.name = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

bool SettingsStore::Open(const std::string& keyPath) {
  // Closing first means that a failed Open leaves the store closed and not on the previous key.
  Close();
  if (g_openFails) return false;
  path_ = FileFor(keyPath);
  std::string host = ResolvePath(path_);
  if (IsRegularFile(host)) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(host, bytes)) return false;
    if (!Parse(std::string(bytes.begin(), bytes.end()))) return false;
  } else if (IsDirectory(host)) {
    return false;
  }
  // A missing file passes both tests above and arrives here with no lines.
  open_ = true;
  return true;
}

SettingsStore::Line* SettingsStore::Find(const std::string& name) {
  // With duplicate names the first line wins, for reading and for setting alike.
  for (auto& l : lines_)
    if (!l.name.empty() && ::strcasecmp(l.name.c_str(), name.c_str()) == 0) return &l;
  return nullptr;
}

const SettingsStore::Line* SettingsStore::Find(const std::string& name) const {
  return const_cast<SettingsStore*>(this)->Find(name);
}

std::optional<uint32_t> SettingsStore::GetU32(const std::string& name) const {
  const Line* l = Find(name);
  if (!l || l->value.empty()) return std::nullopt;
  const std::string& v = l->value;
  const char* first = v.data();
  const char* last = v.data() + v.size();
  bool negative = false;
  int base = 10;
  // The sign goes with decimals only: "-0x10" stops at the x and is refused.
  if (*first == '-') {
    negative = true;
    ++first;
  } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    first += 2;
    base = 16;
  }
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(first, last, n, base);
  // from_chars stops at the first character that is no digit, so "12ab" is caught by end != last.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  // Negative numbers reach down to -2147483648 and others up to 4294967295; -1 comes back as
  // 0xFFFFFFFF.
  if (negative ? n > 0x80000000ull : n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(negative ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n));
}

std::optional<std::string> SettingsStore::GetString(const std::string& name, size_t cap) const {
  const Line* l = Find(name);
  if (!l) return std::nullopt;
  return l->value.substr(0, cap);
}

void SettingsStore::SetU32(const std::string& name, uint32_t value) {
  Line* l = Find(name);
  if (!l) {
    lines_.push_back(Line{});
    // The address is taken after the push, which may move the whole list.
    l = &lines_.back();
  }
  l->name = name;
  l->value = std::to_string(value);
  // The line is rebuilt with the caller's spelling: setting "Volume" to 5 turns "volume = 3" into
  // "Volume=5".
  l->text = name + "=" + l->value;
}

std::string SettingsStore::Serialise() const {
  std::string out;
  // The last line gets a newline even if the file had none.
  for (const auto& l : lines_) out += l.text + "\n";
  return out;
}

bool SettingsStore::Commit() {
  // Parse alone does not open a store, so lines loaded that way cannot be committed.
  if (!open_ || g_commitFails) return false;
  std::string host = ResolvePath(path_);
  // Create the folders of the key on the way.
  for (size_t i = 1; (i = host.find('/', i)) != std::string::npos; ++i)
    if (!EnsureDirectory(host.substr(0, i))) return false;
  std::string text = Serialise();
  return WriteFileAtomic(host, text.data(), text.size());
}

void SettingsStore::Close() {
  lines_.clear();
  path_.clear();
  open_ = false;
}

}  // namespace plat
