#include "adventure/CGame.h"

#include <algorithm>

CGame::CGame() : CObject(CATEGORY_DATA, KIND_SAVEGAME) { Reset(); }

CGame::~CGame() = default;

// The held list survives a reset; the callers that fill a game replace it.
void CGame::Reset() {
  currentScene_ = 0;
  returnScene_ = 0;
  reservedWord_ = 0;
  variables_.clear();
  heldFlags_.clear();
  nodeStates_.clear();
  objectStates_.clear();
  slotCursors_.clear();
  interfaceWord_ = 0;
  heroX_ = 400;
  heroY_ = 300;
  heroState_ = 0;
  difficulty_ = 2;
  scrollX_ = 0;
  scrollY_ = 0;
  name_.clear();
}

void CGame::SetCurrentScene(SceneId id) {
  currentScene_ = id;
  changed = 1;
}
void CGame::SetReturnScene(SceneId id) {
  returnScene_ = id;
  changed = 1;
}
void CGame::SetReservedWord(int32_t w) {
  reservedWord_ = w;
  changed = 1;
}
void CGame::SetHeroPosition(int32_t x, int32_t y) {
  heroX_ = x;
  heroY_ = y;
  changed = 1;
}
void CGame::SetHeroState(int32_t state) {
  heroState_ = state;
  changed = 1;
}
void CGame::SetDifficulty(int32_t d) {
  difficulty_ = d;
  changed = 1;
}
void CGame::SetScrollPosition(int32_t x, int32_t y) {
  scrollX_ = x;
  scrollY_ = y;
  changed = 1;
}
void CGame::SetInterfaceWord(int32_t w) {
  interfaceWord_ = w;
  changed = 1;
}
void CGame::SetName(const std::string& name) {
  name_ = name.substr(0, std::min(name.size(), name.find('\0')));
  if (name_.size() > kMaxNameLength) name_.resize(kMaxNameLength);
  changed = 1;
}
