#pragma once
// How the front-end looks at the disc and the installation: a probe the
// models ask (the real one looks at the file system, tests may fake it) and
// the path joins built on it, each component matched without regard to case.
#include <string>

namespace frontend {

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  // The entry's name as it is spelt in the folder, empty when absent.
  virtual std::string FindEntryNoCase(const std::string& folder, const std::string& name) const = 0;
};

// The probe of the real file system.
const FileProbe& DiskProbe();

// folder, exactly one '/', then name in its on-disk spelling (as given when
// absent). An empty name gives the folder.
std::string JoinNoCase(const std::string& folder, const std::string& name, const FileProbe& probe);

// A folder named by a settings value: a backslash separates as a slash does,
// a relative value is taken from `base`, "." and ".." are taken apart by
// name, and every component that exists gets its on-disk spelling. Nothing
// is expanded. No trailing separator ("/" for the root); empty for an empty
// value.
std::string ResolveFolderValue(const std::string& value, const std::string& base, const FileProbe& probe);

}  // namespace frontend
