/*
 * Runs the hooks on a second thread and pairs the main thread's requests with answering events.
 * Main waits for a draw, a quit or a busy start; a busy start enters an inner loop that ends on
 * busy stop or quit. Because both loops listen for quit_, Stop can end the thread from either.
 */
#include "engine/CCursorThread.h"

CCursorThread::~CCursorThread() { Stop(); }

int32_t CCursorThread::Start() {
  if (Running()) return 1;
  // Clears signals left by an earlier run: quitting out of busy mode sets busyStopped_, which
  // would let a later SetBusy(false) return too early.
  drawRequest_.Reset();
  quit_.Reset();
  busyStart_.Reset();
  busyStop_.Reset();
  busyStopped_.Reset();
  drawDone_.Reset();
  running_.store(true, std::memory_order_release);
  thread_ = std::thread([this] { Main(); });
  // Busy mode switched on before the thread existed is handed over now.
  if (Busy()) busyStart_.Set();
  return 1;
}

int32_t CCursorThread::Stop() {
  if (!thread_.joinable()) return 1;
  quit_.Set();
  thread_.join();
  running_.store(false, std::memory_order_release);
  return 1;
}

void CCursorThread::RequestDraw() {
  if (!Running()) {
    hooks_->ThreadDraw();
    return;
  }
  drawRequest_.Set();
  drawDone_.Wait(plat::kInfinite);
}

void CCursorThread::SetBusy(bool on) {
  if (on == Busy()) return;
  if (on) {
    busy_.store(true, std::memory_order_release);
    if (Running()) busyStart_.Set();
    return;
  }
  if (Running()) {
    busyStop_.Set();
    busyStopped_.Wait(plat::kInfinite);
  }
  busy_.store(false, std::memory_order_release);
}

void CCursorThread::Main() {
  for (;;) {
    int which = plat::WaitAny({&drawRequest_, &quit_, &busyStart_}, plat::kInfinite);
    if (which == 0) {
      hooks_->ThreadDraw();
      drawDone_.Set();
    } else if (which == 1) {
      return;
    } else if (which == 2) {
      hooks_->BusyBegin();
      bool quit = false;
      for (;;) {
        // Draw before the first wait so the wait cursor shows at once.
        hooks_->BusyFrame();
        // The timeout paces the drawing: when neither event arrives within 40 ms, the loop goes
        // round and draws again.
        int stop = plat::WaitAny({&busyStop_, &quit_}, kBusyPeriodMs);
        if (stop == 0) break;
        if (stop == 1) {
          quit = true;
          break;
        }
      }
      hooks_->BusyEnd();
      busyStopped_.Set();
      if (quit) return;
    }
  }
}
