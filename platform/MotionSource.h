#pragma once
// The relative mouse device: a ring of 32 motion items (one axis, one delta
// each) filled by the backend and drained by the mouse layer, with an
// auto-reset event signalled when items arrive. Items pushed while the device
// is not acquired, or when the ring is full, are lost (the newest go first).
#include <cstdint>
#include <mutex>

#include "platform/Event.h"

namespace plat {

enum class MotionAxis : uint8_t { X, Y };

struct MotionItem {
  MotionAxis axis;
  int32_t delta;
};

class MotionSource {
 public:
  static constexpr int kCapacity = 32;
  enum ReadResult { kItem, kEmpty, kNotAcquired };

  // One motion event: an x item, then a y item; zero deltas are skipped.
  void Push(int32_t dx, int32_t dy);
  ReadResult Read(MotionItem* out);
  void Flush();
  void SetAcquired(bool on);
  bool Acquired() const;
  AutoResetEvent& DataEvent() { return event_; }
  int Pending() const;

 private:
  void PushItem(MotionAxis axis, int32_t delta);
  mutable std::mutex mutex_;
  MotionItem ring_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
  bool acquired_ = false;
  AutoResetEvent event_;
};

// The system mouse both backends feed.
MotionSource& SystemMouse();

}  // namespace plat
