/*
 * Keeps the process-wide locks and the exit hook, both guarded by g_mutex. A held lock is an open
 * descriptor in g_locks, from TakeInstanceLock until ReleaseInstanceLock or the end of the
 * process.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/Backend.h"
#include "platform/Env.h"

namespace plat {

namespace {
std::mutex g_mutex;
std::map<std::string, int> g_locks;
std::function<void(int)> g_exitHook;

std::string LockPath(const std::string& name) {
  std::string dir;
  if (auto d = GetEnv("BROKEL_RUNTIME_DIR"); d && !d->empty())
    dir = *d;
  else if (auto x = GetEnv("XDG_RUNTIME_DIR"); x && !x->empty())
    dir = *x;
  else
    dir = "/tmp";
  std::string safe;
  // A slash in the name would point into another folder, so it becomes an underscore.
  for (char c : name) safe += (c == '/' || c == '\0') ? '_' : c;
  return dir + "/" + safe + "-" + std::to_string(static_cast<long>(getuid())) + ".lock";
}
}  // namespace

bool TakeInstanceLock(const std::string& name) {
  std::lock_guard<std::mutex> g(g_mutex);
  // A second take by this process fails too; the lock is not counted.
  if (g_locks.count(name)) return false;
  int fd = open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  // The descriptor must stay open, since closing it would drop the lock.
  g_locks[name] = fd;
  return true;
}

void ReleaseInstanceLock(const std::string& name) {
  std::lock_guard<std::mutex> g(g_mutex);
  auto it = g_locks.find(name);
  if (it == g_locks.end()) return;
  flock(it->second, LOCK_UN);
  close(it->second);
  g_locks.erase(it);
}

void ShowErrorBox(const std::string& caption, const std::string& text) { GetBackend().ShowError(caption, text); }

void SetExitHook(std::function<void(int)> hook) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_exitHook = std::move(hook);
}

void ExitProcess(int code) {
  std::function<void(int)> hook;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    // The hook is copied and called outside the mutex, so it may itself call SetExitHook without
    // deadlock.
    hook = g_exitHook;
  }
  if (hook) {
    hook(code);
    return;
  }
  // _exit does not flush stdio buffers, so it is done here.
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace plat
