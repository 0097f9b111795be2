/*
 * Turns the kernel's mount table into a list of disc mount points. A line is split at white space
 * while its escapes still stand, and only the chosen mount point is unescaped afterwards, since a
 * decoded space would cut the field in two.
 */
#include "platform/OpticalDrives.h"

#include <fstream>
#include <sstream>

namespace plat {

static std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The first digit stops at 3 so the value fits one byte: \040 gives 0 * 64 + 4 * 8 + 0 = 32, a
    // space.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> ParseOpticalRoots(const std::string& table) {
  std::vector<std::string> roots;
  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type)) continue;
    if (type == "iso9660" || type == "udf") roots.push_back(Unescape(mountPoint));
  }
  return roots;
}

std::vector<std::string> OpticalRoots() {
  // The mount table reports a size of 0, so it is read as a stream.
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  return ParseOpticalRoots(text.str());
}

}  // namespace plat
