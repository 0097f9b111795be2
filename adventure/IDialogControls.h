#pragma once

// The engine's two dialogue controls (0 main, 1 secondary) as the scene base
// drives them.
class IDialogControls {
 public:
  virtual ~IDialogControls() = default;
  // The disc whose voice archive both controls read.
  virtual void SetDisc(int disc) = 0;
  virtual int IsWaitingForScene(int control) = 0;
  // The scene's answer to a dialogue-event record: 15 after an event line's
  // announcement, 16 after a spoken line.
  virtual void Answer(int control, int request) = 0;
};

constexpr int kDialogResumeAndSpeak = 15;
constexpr int kDialogResume = 16;
