#pragma once
#include <cstdint>

#include "engine/CAnimation.h"

// A screen-space animation that advances and draws only while it is shown, so
// a hidden body keeps its frame until it appears again.
class CVostyBody : public CAnimation {
 public:
  CVostyBody();

  int32_t Draw(CQelDraw* draw) override;
};
