#pragma once

// What the frame base needs from the sound layer: one step of the volume
// fades per idle pass. The sound layer implements it; the frame owns the
// object it is handed and deletes it.
class IFrameSound {
 public:
  virtual ~IFrameSound() = default;
  virtual void FadeStep() = 0;
};
