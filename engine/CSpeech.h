/*
 * Tags the object as an element of kind speech; everything else comes from CSoundBase.
 */
#pragma once
#include "engine/CSoundBase.h"

class CSpeech : public CSoundBase {
 public:
  CSpeech() : CSoundBase(CATEGORY_ELEMENT, KIND_SPEECH) {}
};
