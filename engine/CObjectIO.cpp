/*
 * Runs one load or one save for the format classes. A read begins with BeginForeign or OpenOwnFile
 * and builds the object; FinishRead then hands it over or deletes it. A save opens the writer, and
 * FinishWrite commits or aborts it.
 */
#include "engine/CObjectIO.h"

#include "engine/ObjectFileHeader.h"

CObjectIO::~CObjectIO() {
  CloseFile();
  DeleteObject();
}

void CObjectIO::CloseFile() {
  // A borrowed handle is left alone; a pointer to the owned file would dangle after the reset.
  if (ownFile_ && file == ownFile_.get()) file = nullptr;
  ownFile_.reset();
}

void CObjectIO::DeleteObject() {
  delete object;
  object = nullptr;
}

bool CObjectIO::ReadPayload() {
  if (!file || !object || !object->data) return false;
  return file->ReadExact(object->data, object->size);
}

bool CObjectIO::WritePayload() {
  if (!object || !object->data) return false;
  return writer_.Write(object->data, object->size);
}

bool CObjectIO::BeginForeign(plat::IFile* handle) {
  if (!handle) return false;
  // Drops a file of our own, because FinishRead takes an empty ownFile_ to mean the handle is
  // borrowed.
  CloseFile();
  file = handle;
  savedPosition = handle->Tell();
  return true;
}

bool CObjectIO::OpenOwnFile(const std::string& path) {
  CloseFile();
  ownFile_ = plat::OpenRead(path);
  file = ownFile_.get();
  savedPosition = 0;
  return file != nullptr;
}

CObject* CObjectIO::FinishRead(bool ok) {
  CObject* result = nullptr;
  if (ok && object) {
    result = object;
    // Ownership passes to the caller, so the destructor must not delete it.
    object = nullptr;
  } else {
    DeleteObject();
    if (file && !ownFile_) file->Seek(static_cast<int64_t>(savedPosition));
  }
  file = nullptr;
  CloseFile();
  return result;
}

bool CObjectIO::OpenForWrite(const std::string& path) { return writer_.Open(path); }

bool CObjectIO::WriteBytes(const void* bytes, uint64_t n) { return writer_.Write(bytes, n); }

bool CObjectIO::FinishWrite(bool ok) {
  if (!ok) {
    writer_.Abort();
    return false;
  }
  return writer_.Commit();
}

bool CObjectIO::SaveWithHeader(const std::string& path, CObject* obj, uint32_t tag, uint32_t category,
                               uint32_t kind) {
  if (!obj || obj->category != category || obj->kind != kind || !obj->data) return false;
  // Keeps header plus data within 32 bits.
  if (obj->size > 0xFFFFFFFFu - ObjectFileHeader::kSize) return false;
  if (!OpenForWrite(path)) return false;
  uint8_t raw[ObjectFileHeader::kSize];
  ObjectFileHeader::For(tag, obj->size).Encode(raw);
  bool ok = WriteBytes(raw, sizeof raw) && writer_.Write(obj->data, obj->size);
  return FinishWrite(ok);
}
