#pragma once
#include <cstdint>

class CQelDraw;
class CQelSound;
class CFXMask;

// What the game client, the game engine and the interface manager ask of one
// dialogue control (the main one speaks conversations and hover labels, the
// secondary one comment lines). The dialogue control object implements it
// beside its CObject base, so the interface manager reaches it from a list
// entry of kind 38 by a cross-cast.
class IDialogControl {
 public:
  virtual ~IDialogControl() = default;
  // A request code with its two arguments (hover label, action lines,
  // conversations).
  virtual int32_t Request(int32_t code, int32_t a, int32_t b) = 0;
  // Stops the running line: at once with now 1, else at the next update.
  virtual int32_t Abort(CQelSound* sound, int32_t now) = 0;
  virtual int32_t IsBusy() = 0;
  // Escape: skips the spoken line; reports whether the control was busy.
  virtual int32_t RequestSkipLine() = 0;
  // This frame's pointer and button word.
  virtual void SetPointer(int32_t screenX, int32_t screenY, int32_t worldX, int32_t worldY, uint32_t buttons) = 0;
  virtual void SetLineTime(int64_t ms) = 0;
  virtual void SetSubtitles(int32_t on) = 0;
  virtual void SetDisc(int32_t disc) = 0;
  virtual int32_t CloseVoiceArchive() = 0;
  virtual int32_t SetScaleMap(CFXMask* map) = 0;
  // Whether it waits for the scene's answer to a dialogue-event record, and
  // that answer (15 or 16).
  virtual int32_t IsWaitingForScene() = 0;
  virtual void Answer(int32_t request) = 0;
  // The per-frame step: advances the line and draws the text.
  virtual int32_t UpdateAndDraw(CQelDraw* draw, CQelSound* sound) = 0;
};
