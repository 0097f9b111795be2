#pragma once
#include <cstdint>
#include <vector>

#include "engine/CSprite.h"
#include "engine/CTimer.h"
#include "platform/Random.h"

// Sequencing modes of an animation.
enum AnimationMode : int32_t {
  ANIM_MODE_ALL = 0,
  ANIM_MODE_RANGE = 1,
  ANIM_MODE_LIST = 2,
  ANIM_MODE_RANDOM = 3,
  ANIM_MODE_BLINK = 4,
};

enum AnimationPlayState : int32_t {
  ANIM_PLAYING = 0,
  ANIM_STOPPED = 1,
  ANIM_PAUSED = 2,
};

enum FrameWatchKind : int32_t {
  WATCH_NONE = 0,
  WATCH_FRAME = 1,
  WATCH_FIRST = 2,
  WATCH_LAST = 3,
};

// A sprite that steps through the frames of its sheet on its own clock. It
// advances inside Draw, so it runs exactly while it is drawn (shown or not).
class CAnimation : public CSprite {
 public:
  CAnimation();
  CAnimation(uint32_t category, uint32_t kind);
  ~CAnimation() override;

  int32_t Draw(CQelDraw* draw) override;
  virtual int32_t SetFrameRate(uint8_t fps);

  int32_t SetRange(int32_t first, int32_t last);
  int32_t SetPlayCount(uint32_t n);
  int32_t SetReverse(int32_t on);
  int32_t SetPingPong(int32_t on);
  int32_t SetMode(int32_t newMode);
  uint8_t GetFrameRate() const { return frameRate; }
  int32_t SetPlayState(int32_t state);
  int32_t GetPlayState() const { return playState; }
  int32_t GetFirstFrame() const;
  int32_t GetLastFrame() const;
  int32_t RestartFrameTimer();
  int32_t IsFrameDue();
  int32_t SetLinkedId(uint32_t idOfPartner);
  uint32_t GetLinkedId() const { return linkedId; }
  int32_t ArmFrameWatch(int32_t watch, int32_t watchedFrame);

  // One sequencing step from the current frame (what Draw does when due).
  void StepFrame();

  int32_t rangeFirst = 1;
  int32_t rangeLast = 1;
  std::vector<int32_t> frameList;
  int32_t listPosition = 0;
  uint8_t frameRate = 10;
  uint32_t passes = 0;
  uint32_t playCount = 0;
  int32_t passStartFrame = 1;
  int32_t playState = ANIM_STOPPED;
  int32_t pingPong = 0;
  int32_t mode = ANIM_MODE_ALL;
  int32_t backward = 0;
  CTimer frameTimer;
  int32_t finished = 1;
  int32_t blinkCounter = 0;
  uint32_t linkedId = 0;
  int32_t watchKind = WATCH_NONE;
  int32_t watchFrame = 0;

 private:
  bool NothingToPlay() const;
  int32_t ListEntry(size_t index) const;
  // The random modes reseed from whole seconds at every step; a private
  // generator keeps that from disturbing the scenes' shared sequence.
  double DrawUnit();

  // List index a pass of mode 2 returns to, fixed when play starts.
  int32_t passStartIndex = 0;
  plat::Random15 random_;
};
