/*
 * Moves a sprite through the frames of its sheet: in order, over a range, by a list, at random or
 * as a blink. Draw drives it: while the animation plays and its timer is due, StepFrame works out
 * the next frame, counts finished passes and may stop the play. The setters only store values.
 * SetPlayState derives the start frame, list position and pass count from them, so mode, range,
 * list and direction belong before the call that starts play.
 */
#include "engine/CAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"

CAnimation::CAnimation() : CAnimation(CATEGORY_ELEMENT, KIND_ANIMATION) {}

CAnimation::CAnimation(uint32_t category, uint32_t kind) : CSprite(category, kind) {}

CAnimation::~CAnimation() {
  frameTimer.Stop();
  frameList.clear();
}

// A running interval keeps its length, since the rate is turned into a time only in
// RestartFrameTimer.
int32_t CAnimation::SetFrameRate(uint8_t fps) {
  frameRate = fps;
  return 1;
}

int32_t CAnimation::SetRange(int32_t first, int32_t last) {
  rangeFirst = first;
  rangeLast = last;
  return 1;
}

int32_t CAnimation::SetPlayCount(uint32_t n) {
  playCount = n;
  return 1;
}

int32_t CAnimation::SetReverse(int32_t on) {
  backward = on;
  return 1;
}

int32_t CAnimation::SetPingPong(int32_t on) {
  pingPong = on;
  return 1;
}

int32_t CAnimation::SetMode(int32_t newMode) {
  mode = newMode;
  return 1;
}

int32_t CAnimation::SetLinkedId(uint32_t idOfPartner) {
  linkedId = idOfPartner;
  return 1;
}

// Arm the watch after changing the play state, because SetPlayState clears it.
int32_t CAnimation::ArmFrameWatch(int32_t watch, int32_t watchedFrame) {
  watchKind = watch;
  watchFrame = watchedFrame;
  return 1;
}

// The index must lie inside the list; callers check for an empty list first.
int32_t CAnimation::ListEntry(size_t index) const {
  // List entries are frame numbers from scene code; frame 0 would draw nothing.
  const int32_t v = frameList[index];
  return v < 1 ? 1 : v;
}

// The frame a pass begins with, so running backward swaps the ends: the list 4, 7, 9 then starts
// at 9.
int32_t CAnimation::GetFirstFrame() const {
  switch (mode) {
    case ANIM_MODE_RANGE:
      return backward ? rangeLast : rangeFirst;
    case ANIM_MODE_LIST:
      if (frameList.empty()) return 1;
      return ListEntry(backward ? frameList.size() - 1 : 0);
    default:
      return backward ? static_cast<int32_t>(FrameCount()) : 1;
  }
}

int32_t CAnimation::GetLastFrame() const {
  switch (mode) {
    case ANIM_MODE_RANGE:
      return backward ? rangeFirst : rangeLast;
    case ANIM_MODE_LIST:
      if (frameList.empty()) return 1;
      return ListEntry(backward ? 0 : frameList.size() - 1);
    default:
      return backward ? 1 : static_cast<int32_t>(FrameCount());
  }
}

// Tells SetPlayState that stepping could not change the picture. Blink accepts a single frame and
// refuses only an empty sheet.
bool CAnimation::NothingToPlay() const {
  switch (mode) {
    case ANIM_MODE_ALL:
    case ANIM_MODE_RANDOM:
      return FrameCount() <= 1;
    case ANIM_MODE_RANGE:
      return rangeFirst == rangeLast;
    case ANIM_MODE_LIST:
      return frameList.size() < 2;
    case ANIM_MODE_BLINK:
      return FrameCount() == 0;
    default:
      return false;
  }
}

int32_t CAnimation::RestartFrameTimer() {
  frameTimer.Stop();
  // A rate of 0 would divide by zero: such an animation never becomes due.
  if (frameRate == 0) return 1;
  // The interval is rounded to whole milliseconds: 30 frames per second gives 33, 15 gives 67.
  frameTimer.Start(static_cast<uint32_t>(std::lround(1000.0 / frameRate)));
  return 1;
}

// Restarts the timer as soon as it reports a frame, so a late draw advances one step instead of
// catching up on several.
int32_t CAnimation::IsFrameDue() {
  if (!frameTimer.IsExpired()) return 0;
  RestartFrameTimer();
  return 1;
}

int32_t CAnimation::SetPlayState(int32_t state) {
  watchKind = WATCH_NONE;
  if (state == ANIM_STOPPED) {
    finished = 1;
  } else if (state == ANIM_PAUSED) {
    RestartFrameTimer();
  } else if (state == ANIM_PLAYING) {
    // Resuming keeps the frame, list position and pass count, whereas starting from the stopped
    // state resets them below.
    if (playState == ANIM_PAUSED) {
      playState = ANIM_PLAYING;
      return 1;
    }
    passStartFrame = GetFirstFrame();
    SetFrame(static_cast<uint32_t>(passStartFrame));
    passes = 0;
    if (mode == ANIM_MODE_LIST) {
      listPosition = backward && !frameList.empty() ? static_cast<int32_t>(frameList.size()) - 1 : 0;
      passStartIndex = listPosition;
    }
    // The first frame has been set by now, so a still picture shows it and counts as finished at
    // once.
    if (NothingToPlay()) {
      finished = 1;
      playState = ANIM_STOPPED;
      return 1;
    }
    RestartFrameTimer();
    finished = 0;
  }
  playState = state;
  return 1;
}

// The seed is the time in whole seconds, so calls within the same second return the same number.
double CAnimation::DrawUnit() {
  random_.Seed(static_cast<uint32_t>(plat::WallSeconds()));
  return static_cast<double>(random_.Next()) / plat::Random15::kMax;
}

void CAnimation::StepFrame() {
  const int32_t a = static_cast<int32_t>(frame);
  const int32_t count = static_cast<int32_t>(FrameCount());
  const int32_t dir = backward ? -1 : 1;
  int32_t f = a;
  switch (mode) {
    case ANIM_MODE_ALL:
      f = a + dir;
      // Ping-pong turns round without showing the end frame twice: backward from frame 1 the next
      // is 2, and forward from frame 5 of 5 it is 4. Without it the count wraps to the other end.
      if (f <= 0) {
        if (pingPong) {
          backward = 0;
          f = 2;
        } else {
          f = count;
        }
      } else if (f > count) {
        if (pingPong) {
          backward = 1;
          f = count - 1;
        } else {
          f = 1;
        }
      }
      // A pass ends on returning to the start frame, so with ping-pong one pass is the way there
      // and back.
      if (f == passStartFrame) ++passes;
      break;
    case ANIM_MODE_RANGE:
      f = a + dir;
      if (f < rangeFirst) {
        if (pingPong) {
          backward = 0;
          f = rangeFirst + 1;
        } else {
          f = rangeLast;
        }
      } else if (f > rangeLast) {
        if (pingPong) {
          backward = 1;
          f = rangeLast - 1;
        } else {
          f = rangeFirst;
        }
      }
      if (f == passStartFrame) ++passes;
      break;
    case ANIM_MODE_LIST: {
      const int32_t length = static_cast<int32_t>(frameList.size());
      if (length == 0) return;
      int32_t pos = listPosition + dir;
      if (pos < 0) {
        if (pingPong) {
          backward = 0;
          pos = 1;
        } else {
          pos = length - 1;
        }
      } else if (pos >= length) {
        if (pingPong) {
          backward = 1;
          pos = length - 2;
        } else {
          pos = 0;
        }
      }
      // A one-entry list with ping-pong would give position 1 or -1, and a list shortened during
      // play could leave the position beyond its end.
      pos = std::clamp(pos, 0, length - 1);
      listPosition = pos;
      f = ListEntry(static_cast<size_t>(pos));
      // Compares positions, not frame numbers, because a list may name the same frame more than
      // once.
      if (pos == passStartIndex) ++passes;
      break;
    }
    case ANIM_MODE_RANDOM: {
      const double r = DrawUnit();
      // With 5 frames, r = 0.5 gives lround(2.0) + 1 = frame 3.
      f = static_cast<int32_t>(std::lround(r * (count - 1))) + 1;
      if (f == passStartFrame) ++passes;
      break;
    }
    case ANIM_MODE_BLINK:
      ++blinkCounter;
      // At rate 10 this acts on every fifth step, about twice a second. Frame 1 changes to 2 only
      // when r is below one sixth, and frame 2 goes back to 1 at the next such point.
      if (blinkCounter >= frameRate / 2) {
        blinkCounter = 0;
        if (a == 1) {
          const double r = DrawUnit();
          if (std::lround(3.0 * r) == 0 && count >= 2) f = 2;
        } else {
          f = 1;
        }
      }
      break;
    default:
      return;
  }
  // A play count of 0 runs without end. Otherwise the final step is not shown: a forward run of 5
  // frames stays on 5 instead of jumping to 1. Ping-pong does show it, which brings back the start
  // frame.
  if (playCount != 0 && passes >= playCount) {
    SetPlayState(ANIM_STOPPED);
    if (!pingPong) return;
  }
  if (f < 1) f = 1;
  SetFrame(static_cast<uint32_t>(f));
}

int32_t CAnimation::Draw(CQelDraw* draw) {
  if (playState == ANIM_PLAYING && IsFrameDue()) StepFrame();
  // Checked after the step, so the watch compares with the frame about to be drawn. It fires once,
  // and its return to WATCH_NONE is the sign that the frame was reached.
  if (watchKind != WATCH_NONE) {
    const int32_t shown = static_cast<int32_t>(frame);
    if ((watchKind == WATCH_FRAME && shown == watchFrame) || (watchKind == WATCH_FIRST && shown == GetFirstFrame()) ||
        (watchKind == WATCH_LAST && shown == GetLastFrame())) {
      watchKind = WATCH_NONE;
    }
  }
  return CSprite::Draw(draw);
}
