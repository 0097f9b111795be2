#pragma once
// Read-only byte sources for every loader: files on disk, blocks in memory,
// bounded windows onto one part of an archive, and a wrapper that injects
// failures for tests. A loader only ever sees an IFile, so it cannot read past
// the bytes it was given.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class SeekFrom { Begin, Current, End };

class IFile {
 public:
  virtual ~IFile() = default;
  // Reads up to n bytes at the current position; returns the count delivered
  // (short at the end of the data, 0 on failure).
  virtual uint64_t Read(void* dst, uint64_t n) = 0;
  // Moves the position; a target below 0 or past the end is refused and the
  // position stays.
  virtual bool Seek(int64_t offset, SeekFrom from = SeekFrom::Begin) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Size() const = 0;
  // Positioned read that leaves the position alone, for readers that share a
  // handle (film decoder, voice index).
  virtual uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) = 0;

  uint64_t Remaining() const {
    uint64_t s = Size(), t = Tell();
    return t < s ? s - t : 0;
  }
  // True only when all n bytes were delivered.
  bool ReadExact(void* dst, uint64_t n) { return Read(dst, n) == n; }
};

// Opens an existing regular file for reading; the path is a host path or a
// game path (see Path.h). Null when it cannot be opened.
std::unique_ptr<IFile> OpenRead(const std::string& path);

class MemoryFile final : public IFile {
 public:
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  MemoryFile(const void* data, uint64_t size);
  uint64_t Read(void* dst, uint64_t n) override;
  bool Seek(int64_t offset, SeekFrom from = SeekFrom::Begin) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return bytes_.size(); }
  uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t pos_ = 0;
};

// A window [offset, offset + length) of another file, clamped to that file's
// size. Its own position starts at 0; reads go through the parent's ReadAt, so
// the parent's position never moves. Does not own the parent.
class SubFile final : public IFile {
 public:
  SubFile(IFile& parent, uint64_t offset, uint64_t length);
  uint64_t Read(void* dst, uint64_t n) override;
  bool Seek(int64_t offset, SeekFrom from = SeekFrom::Begin) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return length_; }
  uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) override;

 private:
  IFile& parent_;
  uint64_t offset_;
  uint64_t length_;
  uint64_t pos_ = 0;
};

// Test wrapper: delivers at most `readBudget` bytes in total (later reads come
// short), and refuses seeks when `failSeeks` is set. Does not own the inner file.
class FaultFile final : public IFile {
 public:
  FaultFile(IFile& inner, uint64_t readBudget, bool failSeeks = false)
      : inner_(inner), budget_(readBudget), failSeeks_(failSeeks) {}
  uint64_t Read(void* dst, uint64_t n) override;
  bool Seek(int64_t offset, SeekFrom from = SeekFrom::Begin) override;
  uint64_t Tell() const override { return inner_.Tell(); }
  uint64_t Size() const override { return inner_.Size(); }
  uint64_t ReadAt(uint64_t offset, void* dst, uint64_t n) override;
  int seekCalls = 0;

 private:
  IFile& inner_;
  uint64_t budget_;
  bool failSeeks_;
};

// Seek target arithmetic shared by the implementations: the new absolute
// position, or -1 when it would fall outside [0, size].
int64_t SeekTarget(int64_t offset, SeekFrom from, uint64_t pos, uint64_t size);

// Whole-file helpers for tools and tests.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace plat
