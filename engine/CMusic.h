/*
 * Gives music its own kind on top of CSoundBase, adding nothing else.
 */
#pragma once
#include "engine/CSoundBase.h"

class CMusic : public CSoundBase {
 public:
  CMusic() : CSoundBase(CATEGORY_ELEMENT, KIND_MUSIC) {}
};
