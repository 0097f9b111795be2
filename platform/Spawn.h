#pragma once
// Starting other programs: directly from an argument vector (never through a
// shell or a command string), each in a working folder and a session of its
// own, so it outlives the program that started it. Finished children are
// reaped on request.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class SpawnResult {
  kStarted,
  kNotFound,       // no such program or working folder
  kNotExecutable,  // no execute permission, or not a program the system can run
  kNoMemory,       // the system is out of memory or processes
  kOther,
};

struct SpawnRequest {
  // An absolute path; with searchPath a bare name looked up on PATH.
  std::string program;
  std::vector<std::string> argv;
  // Empty: the caller's working folder.
  std::string workingFolder;
  bool searchPath = false;
};

// Starts the program and does not wait for it.
SpawnResult Spawn(const SpawnRequest& request);
// Collects every child that has finished, without waiting; returns how many.
int ReapChildren();
// Children started and not yet reaped.
int LiveChildren();

// Tests: a hook that sees every request first; a result it returns is taken
// instead of starting anything, nullopt lets the start go ahead.
using SpawnHook = std::function<std::optional<SpawnResult>(const SpawnRequest&)>;
void SetSpawnHook(SpawnHook hook);

}  // namespace plat
