/*
 * Tags the object as an element of kind sound effect; everything else comes from CSoundBase.
 */
#pragma once
#include "engine/CSoundBase.h"

class CSoundFX : public CSoundBase {
 public:
  CSoundFX() : CSoundBase(CATEGORY_ELEMENT, KIND_SOUND_FX) {}
};
