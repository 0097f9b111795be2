#pragma once
// Draw sources that pin a mini-game's path end to end: a few chosen draws
// first, then a cycle of values for ever (the games draw as long as they
// run, so a list that runs out would not do; a cycle of distinct values lets
// a draw that must differ from the last one succeed).
#include <cstdint>
#include <mutex>
#include <vector>

#include "scenes/DrawSource.h"

namespace minigames {

class PinnedDraws : public DrawSource {
 public:
  PinnedDraws(std::vector<int32_t> first, std::vector<int32_t> cycle)
      : first_(std::move(first)), cycle_(std::move(cycle)) {}
  int32_t Next() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++taken_;
    if (next_ < first_.size()) return first_[next_++];
    if (cycle_.empty()) return 0;
    return cycle_[(taken_ - 1 - first_.size()) % cycle_.size()];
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
  std::vector<int32_t> cycle_;
  size_t next_ = 0;
  size_t taken_ = 0;
};

}  // namespace minigames
