#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "engine/CObject.h"
#include "platform/AtomicWriter.h"
#include "platform/File.h"

// A file-format loader: turns the bytes of one format into one CObject with an
// owned data block, and (writers only) such an object back into a file.
// Loaders are tried in turn by a CObjectIOManager; a loader that does not
// recognise the data refuses silently and leaves a foreign handle where it
// found it, so the next loader starts at the same position.
//
// A subclass implements the three operations with the helpers below:
//   LoadFromHandle: return LoadForeign(file, [&] { return ReadBody(size); });
//   LoadFromFile:   return LoadOwnFile(path, [&] { return ReadBody(file->Size()); });
// where ReadBody reads the header at file's position, makes the object with
// MakeObject<T>(payload bytes) and fills it (usually with ReadPayload).
class CObjectIO {
 public:
  CObjectIO() = default;
  CObjectIO(const CObjectIO&) = delete;
  CObjectIO& operator=(const CObjectIO&) = delete;
  virtual ~CObjectIO();

  // Writes the object as a new file in the loader's format; false when the
  // object is not of the loader's kind or any step fails (the old file stays).
  virtual bool Save(const std::string& path, CObject* obj) = 0;
  // Reads one object at the handle's position, within `size` bytes where the
  // format is sized by its container. The handle is borrowed.
  virtual CObject* LoadFromHandle(plat::IFile* handle, uint32_t size) = 0;
  // Reads one object from a whole file (game or host path).
  virtual CObject* LoadFromFile(const std::string& path) = 0;

 protected:
  void CloseFile();
  // Reads exactly the object's data block from the file; false on a short read
  // or when there is no block.
  bool ReadPayload();
  // Writes the object's data block to the open write; false without a block or
  // on a short write.
  bool WritePayload();
  void DeleteObject();

  // Deletes any unfinished object and makes a fresh T with a zeroed data block
  // of `payloadBytes`; null (and no object) when the block cannot be had.
  template <class T>
  T* MakeObject(uint64_t payloadBytes) {
    DeleteObject();
    uint8_t* block = CObject::AllocBlock(payloadBytes);
    if (!block) return nullptr;
    T* made = new (std::nothrow) T();
    if (!made) {
      delete[] block;
      return nullptr;
    }
    made->SetData(block, static_cast<uint32_t>(payloadBytes), 1);
    object = made;
    return made;
  }

  template <class Body>
  CObject* LoadForeign(plat::IFile* handle, Body&& body) {
    if (!BeginForeign(handle)) return nullptr;
    return FinishRead(body());
  }
  template <class Body>
  CObject* LoadOwnFile(const std::string& path, Body&& body) {
    if (!OpenOwnFile(path)) return nullptr;
    return FinishRead(body());
  }

  // Writing: the whole file goes through an atomic write.
  bool OpenForWrite(const std::string& path);
  bool WriteBytes(const void* bytes, uint64_t n);
  bool FinishWrite(bool ok);
  // Save of the formats with an ObjectFileHeader: refuses objects of another
  // category or kind, then writes header and data block.
  bool SaveWithHeader(const std::string& path, CObject* obj, uint32_t tag, uint32_t category, uint32_t kind);

  plat::IFile* file = nullptr;
  CObject* object = nullptr;
  uint64_t savedPosition = 0;

 private:
  bool BeginForeign(plat::IFile* handle);
  bool OpenOwnFile(const std::string& path);
  // Hands the finished object over, or deletes it and restores a foreign
  // handle's position; forgets the handle either way.
  CObject* FinishRead(bool ok);

  std::unique_ptr<plat::IFile> ownFile_;
  plat::AtomicWriter writer_;
};
