/*
 * Loads a WAV by checking its header, copying the format fields and then keeping the bytes as
 * payload.
 */
#include "engine/CWAVLoader.h"

#include <cstring>

#include "engine/ByteOrder.h"
#include "engine/CSound.h"

bool CWAVLoader::Save(const std::string&, CObject*) { return false; }

CObject* CWAVLoader::LoadFromHandle(plat::IFile* handle, uint32_t size) {
  if (size == 0) return nullptr;
  return LoadForeign(handle, [&] { return ReadSound(size); });
}

CObject* CWAVLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadSound(file->Size()); });
}

bool CWAVLoader::ReadSound(uint64_t bytes) {
  const uint64_t p = file->Tell();
  // Subtracting the position, instead of adding bytes to it, keeps a huge size from overflowing.
  if (bytes > file->Size() - p) return false;
  // Reaches just past the bits-per-sample field at offset 34, so shorter input fails.
  uint8_t h[36];
  if (!file->ReadExact(h, sizeof h)) return false;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return false;
  auto* sound = MakeObject<CSound>(bytes);
  if (!sound) return false;
  // Taken from the canonical offsets whatever they hold; the player walks the
  // chunks itself.
  sound->SetChannels(GetU16(h + 22));
  sound->SetSampleRate(GetU32(h + 24));
  sound->SetByteRate(GetU32(h + 28));
  sound->SetBlockAlign(GetU16(h + 32));
  sound->SetBitsPerSample(GetU16(h + 34));
  sound->SetFormat(SOUND_FORMAT_WAV);
  sound->SetReady(1);
  // Goes back to the start so the payload includes the header just read.
  return file->Seek(static_cast<int64_t>(p)) && ReadPayload();
}
