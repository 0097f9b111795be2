/*
 * Passes the scene runtime's calls on to the game engine, or through it to the hero, client,
 * frame, sound layer and dialogue controls. Those are looked up on each call and tested for null,
 * so they may come and go. The engine pointer itself is used untested, so it must be valid for as
 * long as calls arrive.
 */
#include "adventure/SceneEngineLink.h"

#include "adventure/CCharacterAnim.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CWndGame.h"
#include "adventure/IDialogControl.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"

void SceneEngineLink::RequestCutscene() { engine_->RequestCutscene(); }
void SceneEngineLink::ClearTypedText() { engine_->ClearTypedText(); }

void SceneEngineLink::MarkRenderListsStale() {
  engine_->bitmapListValid = engine_->objectListValid = engine_->itemListValid = 0;
}

int SceneEngineLink::GiveItem(ItemId item) { return engine_->GiveItem(item); }
int SceneEngineLink::TakeItem(ItemId item, int all) { return engine_->TakeItem(item, all); }

void SceneEngineLink::PlaceHero(int32_t x, int32_t y, int32_t state) {
  CCharacterAnim* hero = engine_->hero;
  if (!hero) return;
  hero->SetPosition(x, y);
  // Compared before the new facing is stored: a different state sets the lock, while the same
  // state leaves the lock as it was.
  if (hero->targetFacing != state) hero->facingLocked = 1;
  hero->targetFacing = state;
}

void SceneEngineLink::SetScroll(int32_t x, int32_t y) {
  engine_->scrollX = x;
  engine_->scrollY = y;
}

int SceneEngineLink::ReleaseSceneData(uint32_t dataId, int all) { return engine_->ReleaseSceneData(dataId, all); }
int SceneEngineLink::RemoveSceneObject(uint32_t objectId, int all) { return engine_->RemoveSceneObject(objectId, all); }
int SceneEngineLink::RemoveHotObject(uint32_t objectId, int all, int itemsToo) {
  return engine_->RemoveHotObject(objectId, all, itemsToo);
}

// The message goes unused, as the engine's check takes no argument.
int SceneEngineLink::CheckCheatWords(const SceneMessage&) { return engine_->CheckCheatWords(); }

void SceneEngineLink::SetDisc(int disc) {
  for (IDialogControl* d : {engine_->MainDialog(), engine_->SecondaryDialog()})
    if (d) d->SetDisc(disc);
}

int SceneEngineLink::IsWaitingForScene(int control) {
  // 0 picks the main control, any other value the secondary one; an absent control reads as not
  // waiting.
  IDialogControl* d = control ? engine_->SecondaryDialog() : engine_->MainDialog();
  return d ? d->IsWaitingForScene() : 0;
}

void SceneEngineLink::Answer(int control, int request) {
  IDialogControl* d = control ? engine_->SecondaryDialog() : engine_->MainDialog();
  if (d) d->Answer(request);
}

void SceneEngineLink::ReadPointer() {
  if (engine_->client) engine_->client->ReadInput();
}

void SceneEngineLink::FlushInput() {
  if (engine_->frame && engine_->frame->input) engine_->frame->input->FlushInput();
}

int SceneEngineLink::SaveToSlot() {
  CHarfellFrame* frame = engine_->frame;
  // The cast gives null when client 0 is absent or has no savegame slots, and the result is then
  // 0.
  auto* slots = frame ? dynamic_cast<ISavegameSlots*>(frame->FindClient(0)) : nullptr;
  return slots ? slots->SaveToSlot() : 0;
}

void SceneEngineLink::StopCategories(uint32_t mask, int fade) {
  CQelSound* sound = engine_->frame ? engine_->frame->Sound() : nullptr;
  if (sound) sound->StopSound(0, mask, fade);
}

void SceneEngineLink::PauseCategories(uint32_t mask, int pause) {
  CQelSound* sound = engine_->frame ? engine_->frame->Sound() : nullptr;
  // PauseSound takes the pause value before the mask, the reverse of this method; swapped integers
  // would still compile.
  if (sound) sound->PauseSound(0, pause, mask);
}
