#pragma once
#include <new>

#include "engine/CResourceManager.h"

// A resource-manager builder for an object drawn from a sheet: the bitmap is
// required, the frame table too when `needsFrames`; the frame table goes on
// before the bitmap.
template <typename T>
CResourceManager::Builder SheetBuilder(bool needsFrames) {
  return [needsFrames](CResource& resource, ObjectId) -> CObject* {
    CBitmap* bitmap = CResourceManager::BitmapOf(resource);
    CFrameDesc* frames = CResourceManager::FrameTableOf(resource);
    if (!bitmap || (needsFrames && !frames)) return nullptr;
    T* object = new (std::nothrow) T();
    if (!object) return nullptr;
    if (frames) object->SetFrameSheet(frames);
    object->SetBitmap(bitmap);
    return object;
  };
}
