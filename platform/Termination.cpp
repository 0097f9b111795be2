#include "platform/Termination.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Window.h"

namespace plat {

namespace {

bool Ignored(int sig) {
  struct sigaction now {};
  return ::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

}  // namespace

CloseOnTermination::CloseOnTermination() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT}) {
    if (Ignored(sig)) continue;
    watched_[count_++] = sig;
    sigaddset(&set, sig);
  }
  if (count_ == 0) return;
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  watcher_ = std::thread([this] { Watch(); });
}

CloseOnTermination::~CloseOnTermination() {
  if (!watcher_.joinable()) return;
  stop_ = true;
  watcher_.join();
  // A signal that came after the watcher stopped keeps its usual effect.
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < count_; ++i) sigaddset(&set, watched_[i]);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void CloseOnTermination::Watch() {
  sigset_t set;
  sigemptyset(&set);
  for (int i = 0; i < count_; ++i) sigaddset(&set, watched_[i]);
  bool pending = false;
  while (!stop_) {
    const timespec slice{0, 50 * 1000 * 1000};
    const int sig = ::sigtimedwait(&set, nullptr, &slice);
    if (sig > 0) {
      if (taken_.fetch_add(1) > 0) {
        // The shutdown did not end the program: the second signal does.
        ::signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
        return;
      }
      LogMessage(sig == SIGTERM ? "terminate signal: the window is closed" : "interrupt signal: the window is closed");
      pending = true;
    }
    // A signal that came before the window exists waits for it.
    if (pending && MainWindow() != 0) {
      InjectClose();
      pending = false;
    }
  }
}

}  // namespace plat
