#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adventure/ISavegameSlots.h"

class CBitmap;
class CGame;
class CHarfellFrame;
class CObjectIOManager;
class CQelDraw;
class CSprite;
class ISavegameGame;

// The eight savegame slots of the options client, made once and kept for the
// whole run, so the main-menu book and the scene switch's autosave can use
// them whether or not the options page is shown.
//
// A slot's file is "..\SaveGame\SavegameNN.gam" beside the game's folder.
// When that folder cannot be written, slots are written to the same names in
// a folder of the user's data folder instead; there a slot's file takes
// precedence over the one in "..\SaveGame", which is still read while the
// other is absent. Every write replaces the file atomically; a file that does
// not read back as a savegame counts as an empty slot and is kept aside under
// a name of its own before its slot is written.
class SavegameSlots : public ISavegameSlots {
 public:
  static constexpr int kSlotCount = 8;
  static constexpr uint32_t kThumbnailId = 0x4F00F;
  static constexpr int32_t kThumbnailWidth = 168;
  static constexpr int32_t kThumbnailHeight = 118;

  // `display` is the frame's display layer unless given.
  explicit SavegameSlots(CHarfellFrame* frame, CQelDraw* display = nullptr);
  ~SavegameSlots() override;
  SavegameSlots(const SavegameSlots&) = delete;
  SavegameSlots& operator=(const SavegameSlots&) = delete;

  void SetGame(ISavegameGame* game) { game_ = game; }

  // Folders and paths (host paths).
  static std::string PrimaryFolder();
  static std::string FallbackFolder();
  // The game's own name of the slot's file, "..\SaveGame\Savegame03.gam".
  static std::string GetSavegamePath(int32_t slot);
  // The file a slot is read from, and the one it is written to.
  std::string ReadPath(int32_t slot) const;
  std::string WritePath(int32_t slot) const;

  // Names.
  int32_t RefreshSavegameList();
  int32_t GetSavegameCount() const { return static_cast<int32_t>(names_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  int32_t HasFreeSlot() const { return GetSavegameCount() < kSlotCount; }
  // The slot held a savegame that read back when the list was last made (a
  // gap below the count, or a damaged file, has no name).
  int32_t IsSlotReadable(int32_t slot) const {
    return slot >= 0 && slot < GetSavegameCount() && !names_[static_cast<size_t>(slot)].empty() ? 1 : 0;
  }

  // The slot the running story is saved to, -1 for none.
  int32_t GetCurrentSlot() const { return currentSlot_; }
  void SetCurrentSlot(int32_t slot) { currentSlot_ = slot; }
  int32_t GetAutosaveSkip() const { return autosaveSkip_; }

  // Slot operations.
  int32_t SaveNewGame();
  int32_t SaveGameInSlot(int32_t slot);
  int32_t LoadSlot(int32_t slot);
  int SaveToSlot() override;

  // Reads a slot's savegame into the game state and the dialogue engine and
  // keeps it as the preview game. 0, with nothing changed, when the file
  // does not read back as a savegame or names no scene a game may go to.
  int32_t ReadSavegame(int32_t slot);
  // Reads a slot's savegame only to show its thumbnail; 0 when unreadable.
  int32_t LoadSavegamePreview(int32_t slot);
  // Writes the running game with the captured thumbnail and the name; the
  // real outcome (an old file survives a failed write).
  int32_t WriteSavegame(int32_t slot, const std::string& name);

  // Thumbnail.
  int32_t ShowCapturedThumbnail();
  int32_t RegisterThumbnail(CBitmap* bitmap);
  int32_t UnregisterThumbnail();
  void DeletePreviewGame();
  CSprite* ThumbnailSprite() const { return thumbnail_.get(); }
  CGame* PreviewGame() const { return preview_; }

 private:
  // A slot's file read, unpacked and checked; null when it does not hold a
  // savegame.
  CGame* ReadGame(int32_t slot) const;
  // Registers the bitmap and shows it on the thumbnail sprite; null hides it.
  void ShowThumbnail(CBitmap* bitmap);

  CHarfellFrame* frame_;
  CQelDraw* display_;
  ISavegameGame* game_ = nullptr;
  std::unique_ptr<CObjectIOManager> chain_;
  std::unique_ptr<CSprite> thumbnail_;
  std::vector<std::string> names_;
  CGame* preview_ = nullptr;
  CBitmap* registered_ = nullptr;
  int32_t currentSlot_ = -1;
  int32_t autosaveSkip_ = 0;
};
