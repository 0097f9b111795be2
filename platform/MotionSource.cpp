/*
 * Queues relative mouse motion in a ring that Push fills and Read empties, oldest item first. The
 * event is set only when the ring goes from empty to filled, so a reader must call Read until it
 * stops returning kItem before it waits again. Items left behind would bring no new signal.
 */
#include "platform/MotionSource.h"

namespace plat {

MotionSource& SystemMouse() {
  static MotionSource source;
  return source;
}

void MotionSource::PushItem(MotionAxis axis, int32_t delta) {
  if (delta == 0 || count_ == kCapacity) return;
  // The write place wraps round: with head 30 and 5 items queued, the next goes to slot 3.
  ring_[(head_ + count_) % kCapacity] = MotionItem{axis, delta};
  ++count_;
}

void MotionSource::Push(int32_t dx, int32_t dy) {
  bool signal = false;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!acquired_) return;
    int before = count_;
    PushItem(MotionAxis::X, dx);
    PushItem(MotionAxis::Y, dy);
    // A flood of motion keeps at most one signal pending: the reader drains
    // everything on one wake-up.
    signal = before == 0 && count_ > 0;
  }
  if (signal) event_.Set();
}

MotionSource::ReadResult MotionSource::Read(MotionItem* out) {
  std::lock_guard<std::mutex> g(mutex_);
  if (!acquired_) return kNotAcquired;
  if (count_ == 0) return kEmpty;
  *out = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return kItem;
}

// The event keeps its state, so a reader may still wake once and find the ring empty.
void MotionSource::Flush() {
  std::lock_guard<std::mutex> g(mutex_);
  head_ = 0;
  count_ = 0;
}

void MotionSource::SetAcquired(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  acquired_ = on;
  if (!on) {
    head_ = 0;
    count_ = 0;
  }
}

bool MotionSource::Acquired() const {
  std::lock_guard<std::mutex> g(mutex_);
  return acquired_;
}

int MotionSource::Pending() const {
  std::lock_guard<std::mutex> g(mutex_);
  return count_;
}

}  // namespace plat
