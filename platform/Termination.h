#pragma once
// A desktop that logs out sends SIGTERM, Ctrl+C in a terminal SIGINT: both
// are taken as the window's close box, so the program's regular shutdown
// runs (settings written, exit code of a normal end). A second one while the
// first is still being handled ends the process at once, as without this.
#include <atomic>
#include <thread>

namespace plat {

class CloseOnTermination {
 public:
  // Made first in main: the two signals are blocked in the calling thread,
  // and so in every thread started after, and a watcher takes them. A signal
  // ignored at the start (a job started in the background) stays ignored.
  CloseOnTermination();
  ~CloseOnTermination();
  CloseOnTermination(const CloseOnTermination&) = delete;
  CloseOnTermination& operator=(const CloseOnTermination&) = delete;

  // Signals taken so far (for tests).
  int Taken() const { return taken_.load(); }

 private:
  void Watch();

  std::atomic<bool> stop_{false};
  std::atomic<int> taken_{0};
  int watched_[2] = {0, 0};
  int count_ = 0;
  std::thread watcher_;
};

}  // namespace plat
