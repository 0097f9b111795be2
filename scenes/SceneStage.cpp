/*
 * Carries the rules' calls over to the live scene, looking each object up by id at the moment of
 * the call and keeping no pointer to it. Measurements and animation state flow back the same way,
 * so rules can run without knowing the engine's classes.
 */
#include "scenes/SceneStage.h"

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "engine/CAnimation.h"
#include "engine/CSprite.h"

void SceneStage::Place(uint32_t id, int32_t x, int32_t y) { scene_.Place(id, x, y); }
void SceneStage::Show(uint32_t id, bool visible) { scene_.Show(id, visible ? 1 : 0); }

void SceneStage::Play(uint32_t id) {
  if (auto* a = scene_.Find<CAnimation>(id)) {
    // Ping-pong is cleared before the start, so the animation runs in one direction; the play
    // count stays as it was.
    a->SetPingPong(0);
    a->SetPlayState(ANIM_PLAYING);
  }
}

void SceneStage::PlayOnce(uint32_t id) {
  if (auto* a = scene_.Find<CAnimation>(id)) {
    a->SetPlayCount(1);
    a->SetPlayState(ANIM_PLAYING);
  }
}

void SceneStage::SetFrame(uint32_t id, int32_t frame) {
  // A negative frame is dropped here, since the cast would turn -1 into 4294967295.
  if (frame >= 0) scene_.SetFrame(id, static_cast<uint32_t>(frame));
}

void SceneStage::ToFirstFrame(uint32_t id) {
  if (auto* a = scene_.Find<CAnimation>(id)) a->SetFrame(static_cast<uint32_t>(a->GetFirstFrame()));
}

void SceneStage::ToLastFrame(uint32_t id) {
  if (auto* a = scene_.Find<CAnimation>(id)) a->SetFrame(static_cast<uint32_t>(a->GetLastFrame()));
}

void SceneStage::Sound(uint32_t id) { scene_.PlaySound(id); }
// Zero and negative times both become 0; without the check, -5 would wrap to a wait of over four
// billion milliseconds.
void SceneStage::StartTimer(uint32_t id, int32_t ms) { scene_.StartTimer(id, ms > 0 ? static_cast<uint32_t>(ms) : 0); }
void SceneStage::StartTimerRandom(uint32_t id, int32_t base, int32_t range) { scene_.StartTimerRandom(id, base, range); }
void SceneStage::StopTimer(uint32_t id) { scene_.StopTimer(id); }
bool SceneStage::TimerExpired(uint32_t id) { return scene_.TimerExpired(id) != 0; }

void SceneStage::SayLine(int32_t line) {
  if (CGameEngine* e = scene_.Engine()) e->PlayDialogLine(line);
}

void SceneStage::SayComment(int32_t line) {
  if (CGameEngine* e = scene_.Engine()) e->PlayCommentLine(line, 1);
}

void SceneStage::SetVariable(uint32_t id, int32_t value) { scene_.SetVar(id, value); }

void SceneStage::SetNode(uint32_t node, bool enabled) {
  if (CDialogEngine* d = scene_.DialogEngine()) d->SetNodeEnabled(node, enabled ? 1 : 0);
}

int32_t SceneStage::FrameWidth(uint32_t id) {
  // The size starts at zero, so a missing sprite measures 0 wide and a walker counts as out of
  // view from x -1 on.
  POINT size{};
  if (auto* s = scene_.Find<CSprite>(id)) s->GetFrameSize(&size, 0);
  return size.x;
}

int32_t SceneStage::FrameHeight(uint32_t id) {
  // With a missing sprite the height stays 0, and a rising balloon is gone as soon as its y is
  // below 0.
  POINT size{};
  if (auto* s = scene_.Find<CSprite>(id)) s->GetFrameSize(&size, 0);
  return size.y;
}

bool SceneStage::OnLastFrame(uint32_t id) {
  auto* a = scene_.Find<CAnimation>(id);
  // A missing splash counts as played out, so a lost game still ends.
  return !a || static_cast<int32_t>(a->frame) == a->GetLastFrame();
}
