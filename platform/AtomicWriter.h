#pragma once
// Every file the game writes goes through here: the bytes go to "<name>.tmp"
// in the target's folder, and only Commit (flush, rename over the target, sync
// the folder) makes them visible. Abort, a failed step or destruction without
// Commit removes the temporary file and leaves the target as it was.
#include <atomic>
#include <cstdint>
#include <string>

namespace plat {

class AtomicWriter {
 public:
  AtomicWriter() = default;
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;
  ~AtomicWriter() { Abort(); }

  // Starts a write of `path` (game or host path); false when the temporary
  // file cannot be created.
  bool Open(const std::string& path);
  // False on a short or failed write; the writer then refuses to commit.
  bool Write(const void* data, uint64_t n);
  bool Commit();
  void Abort();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& TargetPath() const { return target_; }

  // Test hook: every writer fails once this many bytes were written in total
  // by all writers (negative: off).
  static void InjectFailureAfter(int64_t bytes);

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_;
  static std::atomic<int64_t> faultBudget_;
};

// Writes a whole file atomically.
bool WriteFileAtomic(const std::string& path, const void* data, uint64_t n);

}  // namespace plat
