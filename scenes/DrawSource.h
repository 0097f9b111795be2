#pragma once
#include <cstdint>

// Where a scene's rules take their random numbers: one 15-bit draw (0..32767)
// per Next(), in the order the rules ask for them. The game draws from the
// process-wide generator; tests hand a scripted list to pin a path.
class DrawSource {
 public:
  virtual ~DrawSource() = default;
  virtual int32_t Next() = 0;
  // "A random number modulo n": one draw taken modulo n (0 when n < 1).
  int32_t Modulo(int32_t n) { return n > 0 ? Next() % n : 0; }
};

// The process-wide generator the scenes share.
class SharedDrawSource : public DrawSource {
 public:
  int32_t Next() override;
};

// The source the scenes draw from: the shared generator unless a test
// installed its own (null puts the shared one back).
DrawSource& SceneDraws();
void SetSceneDraws(DrawSource* source);
