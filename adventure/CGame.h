#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "adventure/SceneId.h"
#include "adventure/StateVarId.h"
#include "engine/CObject.h"

// A keyed slot cursor of the dialogue engine as a savegame carries it.
struct SlotCursorRecord {
  uint32_t objectId = 0;
  uint32_t key = 0;
  uint8_t cursor = 0;
};

inline bool operator==(const SlotCursorRecord& a, const SlotCursorRecord& b) {
  return a.objectId == b.objectId && a.key == b.key && a.cursor == b.cursor;
}

// The contents of one savegame: a flat copy of the game state and of the
// dialogue engine's persistent data, a name and a thumbnail. Lives for one
// save or one load. The game state and the dialogue engine fill and read the
// containers directly.
class CBitmap;

class CGame : public CObject {
 public:
  CGame();
  ~CGame() override;

  void Reset();

  void SetCurrentScene(SceneId id);
  SceneId GetCurrentScene() const { return currentScene_; }
  void SetReturnScene(SceneId id);
  SceneId GetReturnScene() const { return returnScene_; }
  void SetReservedWord(int32_t w);
  int32_t GetReservedWord() const { return reservedWord_; }
  void SetHeroPosition(int32_t x, int32_t y);
  void GetHeroPosition(int32_t& x, int32_t& y) const {
    x = heroX_;
    y = heroY_;
  }
  void SetHeroState(int32_t state);
  int32_t GetHeroState() const { return heroState_; }
  void SetDifficulty(int32_t d);
  int32_t GetDifficulty() const { return difficulty_; }
  void SetScrollPosition(int32_t x, int32_t y);
  void GetScrollPosition(int32_t& x, int32_t& y) const {
    x = scrollX_;
    y = scrollY_;
  }
  void SetInterfaceWord(int32_t w);
  int32_t GetInterfaceWord() const { return interfaceWord_; }
  // Longer names are cut to the 15 characters the file can hold.
  void SetName(const std::string& name);
  const std::string& GetName() const { return name_; }

  std::map<StateVarId, int32_t>& Variables() { return variables_; }
  const std::map<StateVarId, int32_t>& Variables() const { return variables_; }
  std::map<ItemId, int32_t>& HeldFlags() { return heldFlags_; }
  const std::map<ItemId, int32_t>& HeldFlags() const { return heldFlags_; }
  std::vector<ItemId>& HeldList() { return heldList_; }
  const std::vector<ItemId>& HeldList() const { return heldList_; }
  std::map<uint32_t, uint8_t>& NodeStates() { return nodeStates_; }
  const std::map<uint32_t, uint8_t>& NodeStates() const { return nodeStates_; }
  std::map<uint32_t, uint32_t>& ObjectStates() { return objectStates_; }
  const std::map<uint32_t, uint32_t>& ObjectStates() const { return objectStates_; }
  std::vector<SlotCursorRecord>& SlotCursors() { return slotCursors_; }
  const std::vector<SlotCursorRecord>& SlotCursors() const { return slotCursors_; }

  // An attached bitmap stays its creator's; a created or unpacked one is the
  // game's.
  void SetThumbnail(CBitmap* bitmap);
  CBitmap* GetThumbnail() const { return thumbnail_; }
  void CreateThumbnail();
  void DeleteThumbnail();

  // Builds the payload into a data block of exactly its size, which replaces
  // the object's block. Without a thumbnail a black one of the capture size
  // is written. 0 when the payload would be too large.
  int Pack();
  // Reads the payload from the data block back into the fields. A payload
  // whose sections do not fit is refused as a whole (0, nothing changed); a
  // thumbnail that does not fit is dropped and the rest is taken. Difficulty
  // comes back within 1..4.
  int Unpack();

  static constexpr size_t kMaxNameLength = 15;
  static constexpr uint32_t kHeadSize = 84;
  static constexpr uint32_t kThumbnailWidth = 168;
  static constexpr uint32_t kThumbnailHeight = 118;
  static constexpr uint32_t kThumbnailBits = 24;
  // Larger thumbnails than this are not taken from a file.
  static constexpr uint32_t kMaxThumbnailDimension = 4096;
  // Payloads are never larger: the loader refuses files beyond it.
  static constexpr uint32_t kMaxPayload = 16u << 20;

 private:
  SceneId currentScene_ = 0;
  SceneId returnScene_ = 0;
  int32_t reservedWord_ = 0;
  std::map<StateVarId, int32_t> variables_;
  std::map<ItemId, int32_t> heldFlags_;
  std::vector<ItemId> heldList_;
  std::map<uint32_t, uint8_t> nodeStates_;
  std::map<uint32_t, uint32_t> objectStates_;
  std::vector<SlotCursorRecord> slotCursors_;
  int32_t interfaceWord_ = 0;
  int32_t heroX_ = 400;
  int32_t heroY_ = 300;
  int32_t heroState_ = 0;
  int32_t difficulty_ = 2;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  std::string name_;
  CBitmap* thumbnail_ = nullptr;
  bool thumbnailBorrowed_ = false;
};
