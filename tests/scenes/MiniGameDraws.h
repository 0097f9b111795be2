#pragma once
// Draw sources that pin a mini-game's path end to end: a few chosen draws
// first, then one value for ever (the games draw as long as they run, so a
// list that runs out would not do).
#include <cstdint>
#include <mutex>
#include <vector>

#include "scenes/DrawSource.h"

namespace minigames {

class PinnedDraws : public DrawSource {
 public:
  PinnedDraws(std::vector<int32_t> first, int32_t then) : first_(std::move(first)), then_(then) {}
  int32_t Next() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++taken_;
    if (next_ < first_.size()) return first_[next_++];
    return then_;
  }
  // Back to the first draw (before each run of a scenario).
  void Restart() {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ = taken_ = 0;
  }
  size_t Taken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int32_t> first_;
  int32_t then_;
  size_t next_ = 0;
  size_t taken_ = 0;
};

}  // namespace minigames
