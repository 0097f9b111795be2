/*
 * Writes a file under a temporary name and moves it over the target only once the bytes are
 * written and flushed. Open, Write and Commit run in that order on one descriptor. A failed Write
 * stays recorded until the next Open, so a later Commit cannot publish a partial file.
 */
#include "platform/AtomicWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Path.h"

namespace plat {

std::atomic<int64_t> AtomicWriter::faultBudget_{-1};

void AtomicWriter::InjectFailureAfter(int64_t bytes) { faultBudget_.store(bytes); }

bool AtomicWriter::Open(const std::string& path) {
  Abort();
  target_ = ResolvePath(path);
  temp_ = target_ + ".tmp";
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  failed_ = fd_ < 0;
  return fd_ >= 0;
}

bool AtomicWriter::Write(const void* data, uint64_t n) {
  if (fd_ < 0 || failed_) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  while (done < n) {
    uint64_t chunk = n - done;
    // One call writes at most 1 GiB; the loop carries on from wherever a capped or short write
    // stopped.
    if (chunk > (1u << 30)) chunk = 1u << 30;
    int64_t budget = faultBudget_.load();
    if (budget >= 0) {
      if (budget == 0) {
        failed_ = true;
        return false;
      }
      if (static_cast<uint64_t>(budget) < chunk) chunk = static_cast<uint64_t>(budget);
      // With a budget of 10 and 25 bytes to write, the first pass is cut to 10 and the next finds
      // 0 and fails.
      faultBudget_.store(budget - static_cast<int64_t>(chunk));
    }
    ssize_t w = ::write(fd_, p + done, static_cast<size_t>(chunk));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<uint64_t>(w);
  }
  return true;
}

bool AtomicWriter::Commit() {
  if (fd_ < 0) return false;
  bool ok = !failed_ && ::fsync(fd_) == 0;
  // The close runs even when the flush failed, and its own error also prevents the rename.
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  if (!ok || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ::unlink(temp_.c_str());
    return false;
  }
  size_t slash = target_.rfind('/');
  // "/a/b" gives "/a", "/b" gives "/" and "b" gives ".".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicWriter::Abort() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

bool WriteFileAtomic(const std::string& path, const void* data, uint64_t n) {
  AtomicWriter w;
  return w.Open(path) && w.Write(data, n) && w.Commit();
}

}  // namespace plat
