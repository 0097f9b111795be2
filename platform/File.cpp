/*
 * Serves reads from disk, from memory, from a window of another source or through a
 * failure-injecting wrapper behind one interface. In the first three, Read is ReadAt at the
 * current position, which then moves by the count delivered, and Seek gets its target from
 * SeekTarget, so the position stays within the size. The wrapper keeps no position of its own and
 * passes on the inner source's. Nothing here locks, so threads that move one object's position
 * must take turns.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Path.h"

namespace plat {

// Works in 128 bits so that adding a 64-bit offset to a position cannot wrap past the range check.
// The end itself is a legal target: with size 100, End with offset 0 gives 100 and End with offset
// 1 gives -1.
int64_t SeekTarget(int64_t offset, SeekFrom from, uint64_t pos, uint64_t size) {
  __int128 base = from == SeekFrom::Begin ? 0 : from == SeekFrom::Current ? static_cast<__int128>(pos)
                                                                          : static_cast<__int128>(size);
  __int128 target = base + offset;
  if (target < 0 || target > static_cast<__int128>(size)) return -1;
  return static_cast<int64_t>(target);
}

namespace {

class DiskFile final : public IFile {
 public:
  DiskFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~DiskFile() override { ::close(fd_); }
  uint64_t Read(void* dst, uint64_t n) override {
    uint64_t got = ReadAt(pos_, dst, n);
    pos_ += got;
    return got;
  }
  bool Seek(int64_t offset, SeekFrom from) override {
    int64_t t = SeekTarget(offset, from, pos_, size_);
    if (t < 0) return false;
    pos_ = static_cast<uint64_t>(t);
    return true;
  }
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return size_; }
  uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) override {
    if (offset >= size_) return 0;
    n = std::min(n, size_ - offset);
    uint64_t done = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (done < n) {
      // One pread may deliver less than asked, so the loop collects the rest in requests of at
      // most 1 GiB.
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(n - done, 1u << 30));
      ssize_t r = ::pread(fd_, out + done, chunk, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      // An error, or an end of file before the size taken at opening: the bytes read so far still
      // count.
      if (r <= 0) break;
      done += static_cast<uint64_t>(r);
    }
    return done;
  }

 private:
  int fd_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<IFile> OpenRead(const std::string& path) {
  std::string host = ResolvePath(path);
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Opening a directory read-only succeeds too, so the type is checked here. No DiskFile owns the
  // descriptor yet, so this path closes it itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskFile>(fd, static_cast<uint64_t>(st.st_size));
}

MemoryFile::MemoryFile(const void* data, uint64_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

uint64_t MemoryFile::ReadAt(uint64_t offset, void* dst, uint64_t n) {
  if (offset >= bytes_.size()) return 0;
  n = std::min<uint64_t>(n, bytes_.size() - offset);
  if (n) std::memcpy(dst, bytes_.data() + offset, n);
  return n;
}

uint64_t MemoryFile::Read(void* dst, uint64_t n) {
  uint64_t got = ReadAt(pos_, dst, n);
  pos_ += got;
  return got;
}

bool MemoryFile::Seek(int64_t offset, SeekFrom from) {
  int64_t t = SeekTarget(offset, from, pos_, bytes_.size());
  if (t < 0) return false;
  pos_ = static_cast<uint64_t>(t);
  return true;
}

SubFile::SubFile(IFile& parent, uint64_t offset, uint64_t length) : parent_(parent) {
  uint64_t total = parent.Size();
  // Clamping the offset first keeps the subtraction below from wrapping. In a parent of 100 bytes,
  // offset 90 with length 20 leaves 10 bytes, and offset 150 leaves an empty window at 100.
  offset_ = std::min(offset, total);
  length_ = std::min(length, total - offset_);
}

uint64_t SubFile::ReadAt(uint64_t offset, void* dst, uint64_t n) {
  if (offset >= length_) return 0;
  n = std::min(n, length_ - offset);
  return parent_.ReadAt(offset_ + offset, dst, n);
}

uint64_t SubFile::Read(void* dst, uint64_t n) {
  uint64_t got = ReadAt(pos_, dst, n);
  pos_ += got;
  return got;
}

bool SubFile::Seek(int64_t offset, SeekFrom from) {
  int64_t t = SeekTarget(offset, from, pos_, length_);
  if (t < 0) return false;
  pos_ = static_cast<uint64_t>(t);
  return true;
}

// Shares one budget with ReadAt and spends it only on bytes delivered; at 0 both deliver nothing
// more.
uint64_t FaultFile::Read(void* dst, uint64_t n) {
  uint64_t got = inner_.Read(dst, std::min(n, budget_));
  budget_ -= got;
  return got;
}

uint64_t FaultFile::ReadAt(uint64_t offset, void* dst, uint64_t n) {
  uint64_t got = inner_.ReadAt(offset, dst, std::min(n, budget_));
  budget_ -= got;
  return got;
}

bool FaultFile::Seek(int64_t offset, SeekFrom from) {
  ++seekCalls;
  if (failSeeks_) return false;
  return inner_.Seek(offset, from);
}

// A failed open leaves out untouched; a short read returns false with out already resized.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  auto f = OpenRead(path);
  if (!f) return false;
  out.resize(static_cast<size_t>(f->Size()));
  return f->ReadExact(out.data(), out.size());
}

}  // namespace plat
