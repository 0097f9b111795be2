#pragma once
#include "scenes/CGameScene.h"
#include "scenes/rules/Stage.h"

// The stage a mini-game's rules play on in the game: the scene's objects,
// sounds, timers, lines and the game state, through the kit's helpers (each
// a no-op on a missing object).
class SceneStage : public Stage {
 public:
  explicit SceneStage(CGameScene& scene) : scene_(scene) {}
  void Place(uint32_t id, int32_t x, int32_t y) override;
  void Show(uint32_t id, bool visible) override;
  void Play(uint32_t id) override;
  void PlayOnce(uint32_t id) override;
  void SetFrame(uint32_t id, int32_t frame) override;
  void ToFirstFrame(uint32_t id) override;
  void ToLastFrame(uint32_t id) override;
  void Sound(uint32_t id) override;
  void StartTimer(uint32_t id, int32_t ms) override;
  void StartTimerRandom(uint32_t id, int32_t base, int32_t range) override;
  void StopTimer(uint32_t id) override;
  bool TimerExpired(uint32_t id) override;
  void SayLine(int32_t line) override;
  void SayComment(int32_t line) override;
  void SetVariable(uint32_t id, int32_t value) override;
  void SetNode(uint32_t node, bool enabled) override;
  int32_t FrameWidth(uint32_t id) override;
  int32_t FrameHeight(uint32_t id) override;
  bool OnLastFrame(uint32_t id) override;

 private:
  CGameScene& scene_;
};
