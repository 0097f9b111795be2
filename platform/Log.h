#pragma once
// Diagnostic lines for failures the game deliberately does not show (an
// archive that cannot be opened, a directory that ends early). They go to
// standard error unless a test installs a sink.
#include <functional>
#include <string>

namespace plat {
void LogMessage(const std::string& line);
// Replaces the output (null: standard error again). For tests.
void SetLogSink(std::function<void(const std::string&)> sink);
}  // namespace plat
