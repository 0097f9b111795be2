#pragma once
#include <cstdint>

class CDialogEngine;

// What the game client hands the cutscene client before it activates it.
class ICutsceneClient {
 public:
  virtual ~ICutsceneClient() = default;
  virtual void SetSubtitles(int32_t on) = 0;
  // The film fades in from black: the game screen fades out first.
  virtual int32_t GetFadeFlag() const = 0;
  virtual void SetDialogEngine(CDialogEngine* engine) = 0;
};
