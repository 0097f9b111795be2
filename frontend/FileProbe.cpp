/*
 * Builds paths one component at a time, asking the probe for each name's spelling in the folder
 * reached so far.
 */
#include "frontend/FileProbe.h"

#include <algorithm>

#include "platform/Path.h"

namespace frontend {

namespace {
class RealProbe final : public FileProbe {
 public:
  std::string FindEntryNoCase(const std::string& folder, const std::string& name) const override {
    return plat::FindEntryNoCase(folder, name);
  }
};
}  // namespace

const FileProbe& DiskProbe() {
  static const RealProbe probe;
  return probe;
}

std::string JoinNoCase(const std::string& folder, const std::string& name, const FileProbe& probe) {
  if (name.empty()) return folder;
  std::string base = folder;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The root is stripped to an empty base, so it is probed as "/" while the join still gives
  // "/name" with one slash.
  std::string found = probe.FindEntryNoCase(base.empty() ? "/" : base, name);
  return base + "/" + (found.empty() ? name : found);
}

std::string ResolveFolderValue(const std::string& value, const std::string& base, const FileProbe& probe) {
  if (value.empty()) return {};
  std::string p = value;
  std::replace(p.begin(), p.end(), '\\', '/');
  // With base "/game", the value "Data\Save" becomes "/game/Data/Save".
  if (p[0] != '/') p = base + "/" + p;
  std::string out;
  // Starting from an empty path, the first join supplies the leading slash.
  for (const std::string& part : plat::SplitComponents(p)) out = JoinNoCase(out, part, probe);
  return out.empty() ? "/" : out;
}

}  // namespace frontend
