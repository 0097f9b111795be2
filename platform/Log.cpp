/*
 * Sends each line to the installed sink or to standard error, one caller at a time.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {
std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void LogMessage(const std::string& line) {
  std::lock_guard<std::mutex> lock(LogMutex());
  // The sink runs with the mutex held, and that mutex is not recursive: a sink must not log or
  // replace itself.
  if (Sink()) Sink()(line);
  else std::fprintf(stderr, "brokel: %s\n", line.c_str());
}

void SetLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(LogMutex());
  Sink() = std::move(sink);
}
}  // namespace plat
