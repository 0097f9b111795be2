#pragma once
#include <cstdint>

#include "adventure/ICheatCheck.h"
#include "adventure/IDialogControls.h"
#include "adventure/IGamePointer.h"
#include "adventure/IInputFlush.h"
#include "adventure/ISavegameSlots.h"
#include "adventure/ISceneEngine.h"
#include "adventure/ISoundCategories.h"

class CGameEngine;

// The scene runtime's view of the game engine, its game client, the frame's
// input and sound layers, the two dialogue controls and the options client's
// savegame slots. Each call reaches what is there at that moment and does
// nothing without it.
class SceneEngineLink : public ISceneEngine,
                        public ICheatCheck,
                        public IDialogControls,
                        public IGamePointer,
                        public IInputFlush,
                        public ISavegameSlots,
                        public ISoundCategories {
 public:
  explicit SceneEngineLink(CGameEngine* engine) : engine_(engine) {}

  // ISceneEngine
  void RequestCutscene() override;
  void ClearTypedText() override;
  void MarkRenderListsStale() override;
  int GiveItem(ItemId item) override;
  int TakeItem(ItemId item, int all) override;
  void PlaceHero(int32_t x, int32_t y, int32_t state) override;
  void SetScroll(int32_t x, int32_t y) override;
  int ReleaseSceneData(uint32_t dataId, int all) override;
  int RemoveSceneObject(uint32_t objectId, int all) override;
  int RemoveHotObject(uint32_t objectId, int all, int itemsToo) override;
  // ICheatCheck
  int CheckCheatWords(const SceneMessage& message) override;
  // IDialogControls
  void SetDisc(int disc) override;
  int IsWaitingForScene(int control) override;
  void Answer(int control, int request) override;
  // IGamePointer
  void ReadPointer() override;
  // IInputFlush
  void FlushInput() override;
  // ISavegameSlots: the options client's, when it has them.
  int SaveToSlot() override;
  // ISoundCategories
  void StopCategories(uint32_t mask, int fade) override;
  void PauseCategories(uint32_t mask, int pause) override;

 private:
  CGameEngine* engine_;
};
