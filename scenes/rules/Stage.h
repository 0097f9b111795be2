#pragma once
#include <cstdint>

// What a mini-game's rules do to the room while they step: objects placed,
// shown, played and set to frames, sounds, timers, lines said without a
// wait, variables and dialogue nodes. The scene hands its own stage over the
// engine; the rule tests hand a recording one with a clock of their own.
// Every call names objects by id; an id the room lacks is the stage's
// business (the game's stage does nothing for it).
class Stage {
 public:
  virtual ~Stage() = default;
  virtual void Place(uint32_t id, int32_t x, int32_t y) = 0;
  virtual void Show(uint32_t id, bool visible) = 0;
  // An animation played on: ping-pong off, playing.
  virtual void Play(uint32_t id) = 0;
  // An animation played through once.
  virtual void PlayOnce(uint32_t id) = 0;
  virtual void SetFrame(uint32_t id, int32_t frame) = 0;
  // An animation put on the first or last frame of its range.
  virtual void ToFirstFrame(uint32_t id) = 0;
  virtual void ToLastFrame(uint32_t id) = 0;
  virtual void Sound(uint32_t id) = 0;
  // A running timer ignores a start.
  virtual void StartTimer(uint32_t id, int32_t ms) = 0;
  // base + a random 0..range-1 ms (the timer draws it itself).
  virtual void StartTimerRandom(uint32_t id, int32_t base, int32_t range) = 0;
  virtual void StopTimer(uint32_t id) = 0;
  // Expired since its start; reading it stops the timer.
  virtual bool TimerExpired(uint32_t id) = 0;
  virtual void SayLine(int32_t line) = 0;
  // A comment line, cutting in on what is said.
  virtual void SayComment(int32_t line) = 0;
  virtual void SetVariable(uint32_t id, int32_t value) = 0;
  virtual void SetNode(uint32_t node, bool enabled) = 0;
  // The current frame's size, and whether the animation shows its last one.
  virtual int32_t FrameWidth(uint32_t id) = 0;
  virtual int32_t FrameHeight(uint32_t id) = 0;
  virtual bool OnLastFrame(uint32_t id) = 0;
};
