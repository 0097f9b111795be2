#include "platform/Spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform/Env.h"
#include "platform/Path.h"

extern char** environ;

namespace plat {

namespace {
std::mutex g_mutex;
SpawnHook g_hook;
std::vector<pid_t> g_children;

SpawnResult FromErrno(int e) {
  switch (e) {
    case 0:
      return SpawnResult::kStarted;
    case ENOENT:
    case ENOTDIR:
      return SpawnResult::kNotFound;
    case EACCES:
    case ENOEXEC:
      return SpawnResult::kNotExecutable;
    case ENOMEM:
    case EAGAIN:
      return SpawnResult::kNoMemory;
    default:
      return SpawnResult::kOther;
  }
}

// The first executable regular file of that name in PATH's folders.
std::string SearchPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  auto path = GetEnv("PATH");
  if (!path) return {};
  size_t i = 0;
  while (i <= path->size()) {
    size_t j = path->find(':', i);
    if (j == std::string::npos) j = path->size();
    std::string dir = path->substr(i, j - i);
    i = j + 1;
    // Only absolute folders: a relative one would depend on where we stand.
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    if (IsRegularFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Frees the spawn attributes whatever path the start takes.
struct SpawnParts {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool haveActions = false, haveAttr = false;
  ~SpawnParts() {
    if (haveActions) posix_spawn_file_actions_destroy(&actions);
    if (haveAttr) posix_spawnattr_destroy(&attr);
  }
};
}  // namespace

void SetSpawnHook(SpawnHook hook) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_hook = std::move(hook);
}

SpawnResult Spawn(const SpawnRequest& request) {
  SpawnHook hook;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    hook = g_hook;
  }
  if (hook)
    if (auto forced = hook(request)) return *forced;

  std::string program = request.searchPath ? SearchPath(request.program) : request.program;
  if (program.empty() || program[0] != '/') return SpawnResult::kNotFound;
  // A missing working folder would fail as a change of directory, which reads
  // like some other error; it is a missing file to the user.
  if (!request.workingFolder.empty() && !IsDirectory(request.workingFolder)) return SpawnResult::kNotFound;
  if (request.argv.empty()) return SpawnResult::kOther;

  std::vector<char*> argv;
  argv.reserve(request.argv.size() + 1);
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnParts parts;
  if (posix_spawn_file_actions_init(&parts.actions) != 0) return SpawnResult::kNoMemory;
  parts.haveActions = true;
  if (posix_spawnattr_init(&parts.attr) != 0) return SpawnResult::kNoMemory;
  parts.haveAttr = true;
  if (!request.workingFolder.empty()) {
    int e = posix_spawn_file_actions_addchdir_np(&parts.actions, request.workingFolder.c_str());
    if (e != 0) return FromErrno(e);
  }
  // The child starts with no signal blocked and every signal at its default,
  // whatever this thread has set up.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&parts.attr, &none);
  posix_spawnattr_setsigdefault(&parts.attr, &all);
  posix_spawnattr_setflags(&parts.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int e = posix_spawn(&pid, program.c_str(), &parts.actions, &parts.attr, argv.data(), environ);
  if (e != 0) return FromErrno(e);
  std::lock_guard<std::mutex> g(g_mutex);
  g_children.push_back(pid);
  return SpawnResult::kStarted;
}

int ReapChildren() {
  std::lock_guard<std::mutex> g(g_mutex);
  int reaped = 0;
  std::erase_if(g_children, [&](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) {
      ++reaped;
      return true;
    }
    return false;
  });
  return reaped;
}

int LiveChildren() {
  std::lock_guard<std::mutex> g(g_mutex);
  return static_cast<int>(g_children.size());
}

}  // namespace plat
