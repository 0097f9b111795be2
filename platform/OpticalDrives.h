#pragma once
// The optical drives of the machine: mount points of iso9660 and udf file
// systems, in mount-table order.
#include <string>
#include <vector>

namespace plat {
std::vector<std::string> OpticalRoots();
// The same from mount-table text ("device mountpoint type options ..." per
// line, with the table's octal escapes such as \040 for a space).
std::vector<std::string> ParseOpticalRoots(const std::string& mountTable);
}  // namespace plat
