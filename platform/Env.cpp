/*
 * Copies the value getenv finds, so a later change to the environment cannot alter the result.
 */
#include "platform/Env.h"

#include <cstdlib>

namespace plat {
std::optional<std::string> GetEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}
}  // namespace plat
