/*
 * Wraps raw MP3 bytes in a CSound marked as MP3, taking the length from the caller or from the
 * file's size.
 */
#include "engine/CMP3Loader.h"

#include "engine/CSound.h"

bool CMP3Loader::Save(const std::string&, CObject*) { return false; }

CObject* CMP3Loader::LoadFromHandle(plat::IFile* handle, uint32_t size) {
  if (size == 0) return nullptr;
  return LoadForeign(handle, [&] { return ReadSound(size); });
}

CObject* CMP3Loader::LoadFromFile(const std::string& path) {
  if (path.find(".mp3") == std::string::npos) return nullptr;
  return LoadOwnFile(path, [&] { return ReadSound(file->Size()); });
}

bool CMP3Loader::ReadSound(uint64_t bytes) {
  // Asking for 5000 bytes with 4000 left fails before any object is made.
  if (bytes == 0 || bytes > file->Remaining()) return false;
  auto* sound = MakeObject<CSound>(bytes);
  if (!sound) return false;
  sound->SetFormat(SOUND_FORMAT_MP3);
  sound->SetReady(1);
  return ReadPayload();
}
