/*
 * Holds the progress variables, item records, held items and hero, scene and scroll values of a
 * running story, and copies them to and from a CGame. Ids have to be declared first: SetVariable
 * and GiveItem drop an id they do not know. What the player holds lives twice, as a flag per item
 * and as a list in the order of giving, and GiveItem and TakeItem change both together. Restore
 * fills the inventory through GiveItem, so the items need their declarations before a load.
 */
#include "adventure/CStateMachine.h"

#include <algorithm>
#include <cstdio>

#include "adventure/CGame.h"
#include "platform/Log.h"

CStateMachine::CStateMachine() { Reset(); }

CStateMachine::~CStateMachine() {
  RemoveVariable(0, 1);
  RemoveItem(0, 1);
}

// Declarations go as well as values, so variables and items must be declared again before they can
// be set or given.
void CStateMachine::Reset() {
  variables_.clear();
  items_.clear();
  heldFlags_.clear();
  heldList_.clear();
  currentScene_ = 0;
  returnScene_ = 0;
  reservedSceneWord_ = 0;
  loadInProgress_ = 0;
  freshlyRestored_ = 0;
  heroX_ = 320;
  heroY_ = 240;
  heroState_ = 0;
  difficulty_ = 2;
  scrollX_ = 0;
  scrollY_ = 0;
  interfaceWord_ = 0;
}

// Declaring again keeps the present value: with 3 stored, a second call with initial 5 leaves 3,
// because emplace does not overwrite.
int CStateMachine::DeclareVariable(StateVarId id, int32_t initial) {
  variables_.emplace(id, initial);
  return 1;
}

void CStateMachine::SetVariable(StateVarId id, int32_t value) {
  auto it = variables_.find(id);
  if (it != variables_.end()) it->second = value;
}

// An undeclared id reads as 0, just like a declared one holding 0; HasVariable tells them apart.
int32_t CStateMachine::GetVariable(StateVarId id) const {
  auto it = variables_.find(id);
  return it == variables_.end() ? 0 : it->second;
}

bool CStateMachine::HasVariable(StateVarId id) const { return variables_.count(id) != 0; }

void CStateMachine::ClearVariables() {
  for (auto& [id, value] : variables_) value = 0;
}

int CStateMachine::RemoveVariable(StateVarId id, int all) {
  if (all)
    variables_.clear();
  else
    variables_.erase(id);
  return 1;
}

int CStateMachine::DeclareItem(ItemId id, uint32_t picture) {
  if (items_.count(id) == 0) {
    items_[id] = ItemRecord{id, picture};
    heldFlags_[id] = 0;
  }
  return 1;
}

const ItemRecord* CStateMachine::FindItem(ItemId id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : &it->second;
}

// Giving an undeclared item is refused: the held list must only name items
// with a record, since the inventory rebuild at scene entry needs it.
void CStateMachine::GiveItem(ItemId id) {
  if (items_.count(id) == 0) return;
  heldFlags_[id] = 1;
  heldList_.push_back(id);
}

void CStateMachine::TakeItem(ItemId id, int all) {
  if (all) {
    for (auto& [item, flag] : heldFlags_) flag = 0;
    heldList_.clear();
    return;
  }
  auto flag = heldFlags_.find(id);
  if (flag != heldFlags_.end()) flag->second = 0;
  auto pos = std::find(heldList_.begin(), heldList_.end(), id);
  if (pos != heldList_.end()) heldList_.erase(pos);
}

int CStateMachine::RemoveItem(ItemId id, int all) {
  if (all) {
    items_.clear();
    heldFlags_.clear();
  } else {
    items_.erase(id);
    heldFlags_.erase(id);
  }
  return 1;
}

int32_t CStateMachine::GetHeldFlag(ItemId id) const {
  auto it = heldFlags_.find(id);
  return it == heldFlags_.end() ? 0 : it->second;
}

// Reports the mark set at the end of Restore, not loadInProgress_. With clear set it answers 1
// once and then 0; with clear 0 it only peeks.
int CStateMachine::TestRestorePending(int clear) {
  if (clear && freshlyRestored_) {
    freshlyRestored_ = 0;
    return 1;
  }
  return freshlyRestored_;
}

int CStateMachine::SaveRestore(CObject* object, int save) {
  CGame* game = dynamic_cast<CGame*>(object);
  if (!game) return 0;
  if (save)
    Save(*game);
  else
    Restore(*game);
  return 1;
}

void CStateMachine::Save(CGame& game) {
  game.SetCurrentScene(currentScene_);
  game.SetReturnScene(returnScene_);
  game.SetReservedWord(reservedSceneWord_);
  game.SetHeroPosition(heroX_, heroY_);
  game.SetHeroState(heroState_);
  game.SetDifficulty(difficulty_);
  game.SetScrollPosition(scrollX_, scrollY_);
  game.SetInterfaceWord(interfaceWord_);
  game.Variables() = variables_;
  game.HeldFlags() = heldFlags_;
  game.HeldList() = heldList_;
  freshlyRestored_ = 0;
}

// Declared variables that the file lacks keep their declaration (set to 0), so
// later writes to them are not lost; saved ids that no scene declared are
// declared with their saved value. Held ids without an item record are
// skipped.
void CStateMachine::Restore(const CGame& game) {
  currentScene_ = game.GetCurrentScene();
  returnScene_ = game.GetReturnScene();
  reservedSceneWord_ = game.GetReservedWord();
  game.GetHeroPosition(heroX_, heroY_);
  heroState_ = game.GetHeroState();
  // A value outside 1 to 4 is pulled to the nearer end: 0 becomes 1, 9 becomes 4.
  difficulty_ = std::clamp<int32_t>(game.GetDifficulty(), 1, 4);
  game.GetScrollPosition(scrollX_, scrollY_);
  interfaceWord_ = game.GetInterfaceWord();

  ClearVariables();
  // Written by index because SetVariable would drop the ids that no scene declared.
  for (const auto& [id, value] : game.Variables()) variables_[id] = value;

  // Empties the inventory first, or items held before the load would mix with the saved ones.
  TakeItem(0, 1);
  // One line for the whole savegame: a damaged file may hold thousands.
  size_t undeclared = 0;
  ItemId firstUndeclared = 0;
  for (ItemId id : game.HeldList()) {
    if (!items_.count(id)) {
      if (undeclared++ == 0) firstUndeclared = id;
      continue;
    }
    GiveItem(id);
  }
  if (undeclared) {
    char line[96];
    std::snprintf(line, sizeof line, "savegame: %zu held items were never declared (the first 0x%X)", undeclared,
                  firstUndeclared);
    plat::LogMessage(line);
  }
  loadInProgress_ = 0;
  freshlyRestored_ = 1;
}
