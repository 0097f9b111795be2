#pragma once
#include <map>
#include <mutex>
#include <vector>

// A process-wide table of factories by key, filled by explicit registration
// functions at start-up and read when objects are made. Registration and
// lookup may come from any thread.
template <class Key, class Factory>
class FactoryTable {
 public:
  void Register(Key key, Factory factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    table_[key] = std::move(factory);
  }
  // The factory of a key; an empty one when none is registered.
  Factory Find(Key key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = table_.find(key);
    return it == table_.end() ? Factory{} : it->second;
  }
  std::vector<Key> Keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Key> keys;
    for (const auto& [key, factory] : table_)
      if (factory) keys.push_back(key);
    return keys;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    table_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, Factory> table_;
};
