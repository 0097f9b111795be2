/*
 * Registers one builder template for speech, music and effects, which differ only in the type
 * constructed around the entry's sound.
 */
#include "engine/SoundObjectBuilders.h"

#include <new>

#include "engine/CMusic.h"
#include "engine/CResourceManager.h"
#include "engine/CSoundFX.h"
#include "engine/CSpeech.h"
#include "engine/ObjectId.h"

namespace {
template <class T>
CObject* BuildSoundObject(CResource& resource, ObjectId) {
  CSound* sound = CResourceManager::SoundOf(resource);
  // Checked before the allocation, so a refused entry leaves no object behind to free.
  if (!sound) return nullptr;
  T* made = new (std::nothrow) T();
  if (made) made->SetSample(sound);
  return made;
}
}  // namespace

void RegisterSoundObjectBuilders() {
  CResourceManager::RegisterBuilder(CLASS_SPEECH, &BuildSoundObject<CSpeech>);
  CResourceManager::RegisterBuilder(CLASS_MUSIC, &BuildSoundObject<CMusic>);
  CResourceManager::RegisterBuilder(CLASS_SOUND_FX, &BuildSoundObject<CSoundFX>);
}
