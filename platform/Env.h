#pragma once
#include <optional>
#include <string>

namespace plat {
// The process environment; the only reader of it.
std::optional<std::string> GetEnv(const char* name);
}  // namespace plat
