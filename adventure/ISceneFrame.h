#pragma once

// The frame services a scene switch uses: the busy cursor, story mode and
// the display's kept transition state.
class ISceneFrame {
 public:
  virtual ~ISceneFrame() = default;
  virtual void SetBusyCursor(int busy, int clearScreen) = 0;
  virtual int IsStoryMode() const = 0;
  virtual void RestoreTransitionState() = 0;
};
