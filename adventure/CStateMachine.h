#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "adventure/SceneId.h"
#include "adventure/StateVarId.h"

class CObject;
class CGame;

// The persistent state of a story game: progress variables, the inventory,
// the current and return scene and what is needed to put hero and camera back
// after a load. Bookkeeping only: what a variable means is the declaring
// scene's business. Used by the main thread and by scene workers in their
// turns, which never overlap, so it takes no lock.
class CStateMachine {
 public:
  CStateMachine();
  virtual ~CStateMachine();
  CStateMachine(const CStateMachine&) = delete;
  CStateMachine& operator=(const CStateMachine&) = delete;

  void Reset();

  // Variables
  int DeclareVariable(StateVarId id, int32_t initial);
  void SetVariable(StateVarId id, int32_t value);
  int32_t GetVariable(StateVarId id) const;
  bool HasVariable(StateVarId id) const;
  void ClearVariables();
  int RemoveVariable(StateVarId id, int all);

  // Items
  int DeclareItem(ItemId id, uint32_t picture);
  const ItemRecord* FindItem(ItemId id) const;
  void GiveItem(ItemId id);
  void TakeItem(ItemId id, int all);
  int RemoveItem(ItemId id, int all);
  const std::vector<ItemId>& GetHeldList() const { return heldList_; }
  int32_t GetHeldFlag(ItemId id) const;

  // Scenes and restoring
  void SetCurrentScene(SceneId id) { currentScene_ = id; }
  SceneId GetCurrentScene() const { return currentScene_; }
  void SetReturnScene(SceneId id) { returnScene_ = id; }
  SceneId GetReturnScene() const { return returnScene_; }
  void SetRestorePending() { loadInProgress_ = 1; }
  int IsRestorePending() const { return loadInProgress_; }
  int TestRestorePending(int clear);

  void SetHeroPosition(int32_t x, int32_t y) {
    heroX_ = x;
    heroY_ = y;
  }
  void GetHeroPosition(int32_t& x, int32_t& y) const {
    x = heroX_;
    y = heroY_;
  }
  void SetHeroState(int32_t state) { heroState_ = state; }
  int32_t GetHeroState() const { return heroState_; }
  void SetDifficulty(int32_t d) { difficulty_ = d; }
  int32_t GetDifficulty() const { return difficulty_; }
  void SetScrollPosition(int32_t x, int32_t y) {
    scrollX_ = x;
    scrollY_ = y;
  }
  void GetScrollPosition(int32_t& x, int32_t& y) const {
    x = scrollX_;
    y = scrollY_;
  }
  void SetInterfaceWord(int32_t w) { interfaceWord_ = w; }
  int32_t GetInterfaceWord() const { return interfaceWord_; }

  // Copies everything into the game (save 1) or back from it (save 0);
  // 0 when the object is not a CGame.
  int SaveRestore(CObject* game, int save);

 private:
  void Save(CGame& game);
  void Restore(const CGame& game);

  std::map<StateVarId, int32_t> variables_;
  std::map<ItemId, ItemRecord> items_;
  std::map<ItemId, int32_t> heldFlags_;
  std::vector<ItemId> heldList_;
  SceneId currentScene_ = 0;
  SceneId returnScene_ = 0;
  int32_t reservedSceneWord_ = 0;
  int32_t loadInProgress_ = 0;
  int32_t freshlyRestored_ = 0;
  int32_t heroX_ = 320;
  int32_t heroY_ = 240;
  int32_t heroState_ = 0;
  int32_t difficulty_ = 2;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  int32_t interfaceWord_ = 0;
};
