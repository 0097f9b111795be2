/*
 * Keeps the numbered savegame files and the thumbnail shown for them. Saving collects the running
 * game into a CGame, packs it and writes it through the loader chain; loading reads and unpacks
 * one, then restores the state machine and dialogue engine from it. The last game loaded or
 * previewed stays owned in preview_, because the sprite and the display may still use its picture.
 * currentSlot_ picks the file SaveToSlot writes, and autosaveSkip_ lets one such call after a load
 * pass without writing.
 */
#include "adventure/SavegameSlots.h"

#include <cstdio>

#include "adventure/CDialogEngine.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/ISavegameGame.h"
#include "engine/CBitmap.h"
#include "engine/CObjectIOManager.h"
#include "engine/CQelDraw.h"
#include "engine/CSprite.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/SaveFiles.h"

namespace {

std::string FileName(int32_t slot) {
  // Two digits at least: slot 3 gives Savegame03.gam.
  char name[32];
  std::snprintf(name, sizeof name, "Savegame%02d.gam", slot);
  return name;
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < SavegameSlots::kSlotCount; }

}  // namespace

SavegameSlots::SavegameSlots(CHarfellFrame* frame, CQelDraw* display)
    : frame_(frame), display_(display ? display : (frame ? frame->Display() : nullptr)),
      chain_(std::make_unique<CObjectIOManager>()), thumbnail_(std::make_unique<CSprite>()) {
  chain_->AddLoader(new CGAMLoader);
  thumbnail_->SetVisible(0, 0);
}

SavegameSlots::~SavegameSlots() {
  // The display must let go of the picture before the game that may own it is deleted.
  UnregisterThumbnail();
  DeletePreviewGame();
}

std::string SavegameSlots::PrimaryFolder() { return plat::ResolvePath("..\\SaveGame"); }

std::string SavegameSlots::FallbackFolder() {
  const std::string data = plat::UserDataFolder();
  // An empty result means there is no user data folder, and callers then do without a fallback.
  return data.empty() ? std::string() : data + "/Wendmarch/Feldharrow/SaveGame";
}

std::string SavegameSlots::GetSavegamePath(int32_t slot) {
  char path[64];
  // A relative path with backslashes; ReadPath and WritePath pass it through plat::ResolvePath
  // before use.
  std::snprintf(path, sizeof path, "%s\\Savegame%02d%s", "..\\SaveGame", slot, ".gam");
  return path;
}

namespace {

// The slot's file in the user data folder, empty when it has none.
std::string FallbackFile(int32_t slot) {
  const std::string fallback = SavegameSlots::FallbackFolder();
  if (fallback.empty()) return {};
  // The lookup ignores case and the name it finds is used for the path, so a file spelled
  // differently still counts as this slot's.
  const std::string name = plat::FindEntryNoCase(fallback, FileName(slot));
  if (name.empty() || !plat::IsRegularFile(fallback + "/" + name)) return {};
  return fallback + "/" + name;
}

}  // namespace

std::string SavegameSlots::ReadPath(int32_t slot) const {
  // A copy in the user data folder wins over the primary one. WritePath makes the same choice
  // first, so a slot is read from where it was last written.
  std::string own = FallbackFile(slot);
  return own.empty() ? plat::ResolvePath(GetSavegamePath(slot)) : own;
}

std::string SavegameSlots::WritePath(int32_t slot) const {
  if (std::string own = FallbackFile(slot); !own.empty()) return own;
  const std::string fallback = FallbackFolder();
  if (plat::CanWriteIn(PrimaryFolder())) return plat::ResolvePath(GetSavegamePath(slot));
  if (!fallback.empty() && plat::CanWriteIn(fallback)) return fallback + "/" + FileName(slot);
  return {};
}

// The caller owns the returned game. Null covers a bad slot number, an absent file, a file of
// another type and one that does not unpack.
CGame* SavegameSlots::ReadGame(int32_t slot) const {
  if (!ValidSlot(slot)) return nullptr;
  const std::string path = ReadPath(slot);
  if (!plat::IsRegularFile(path)) return nullptr;
  CGame* game = dynamic_cast<CGame*>(chain_->LoadFile(path));
  if (game && !game->Unpack()) {
    delete game;
    game = nullptr;
  }
  return game;
}

int32_t SavegameSlots::RefreshSavegameList() {
  names_.clear();
  int32_t last = -1;
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    // Each slot is read and unpacked in full, so an unreadable file is listed like an empty slot.
    CGame* game = ReadGame(slot);
    if (game) {
      names_.push_back(game->GetName());
      delete game;
      last = slot;
    } else {
      names_.emplace_back();
    }
  }
  // Drops the empty names after the last used slot but keeps gaps: games in slots 0 and 2 give
  // three entries, the middle one empty. Without games last stays -1 and the list is empty.
  names_.resize(static_cast<size_t>(last + 1));
  return 1;
}

int32_t SavegameSlots::SaveNewGame() {
  if (!HasFreeSlot()) return 0;
  currentSlot_ = GetSavegameCount();
  // A skip left by a load whose scene made no autosave must not swallow a
  // save the player asked for.
  autosaveSkip_ = 0;
  SaveToSlot();
  RefreshSavegameList();
  return 1;
}

int32_t SavegameSlots::SaveGameInSlot(int32_t slot) {
  if (!ValidSlot(slot)) return 0;
  currentSlot_ = slot;
  autosaveSkip_ = 0;
  SaveToSlot();
  RefreshSavegameList();
  return 1;
}

int SavegameSlots::SaveToSlot() {
  // The flag is used up by one call, which reports success without writing; the next call saves
  // again.
  if (autosaveSkip_) {
    autosaveSkip_ = 0;
    return 1;
  }
  if (!ValidSlot(currentSlot_)) return 0;
  // The state machine must be up to date before WriteSavegame stores it.
  if (frame_ && frame_->stateMachine) {
    if (game_) game_->RecordRunningGame(*frame_->stateMachine);
    frame_->stateMachine->SetDifficulty(frame_->GetDifficulty());
  }
  // Captured now because WriteSavegame fetches this picture from the display for the thumbnail.
  if (display_) display_->CaptureScreen(kThumbnailWidth, kThumbnailHeight);
  char name[32];
  std::snprintf(name, sizeof name, "Savegame%02d", currentSlot_);
  return WriteSavegame(currentSlot_, name);
}

int32_t SavegameSlots::LoadSlot(int32_t slot) {
  if (!ValidSlot(slot)) return 0;
  // Nothing below runs after a failed read, so the current slot and the game progress stay as they
  // were.
  if (!ReadSavegame(slot)) return 0;
  currentSlot_ = slot;
  if (frame_ && frame_->GetGameProgress() < GAME_PROGRESS_RUNNING) {
    frame_->SetGameProgress(GAME_PROGRESS_RUNNING);
    if (game_) game_->StopFilm();
  }
  // Set before GoToScene, so that the autosave of the scene switch finds it and does not write the
  // game just loaded.
  autosaveSkip_ = 1;
  if (frame_ && frame_->stateMachine) {
    if (game_) game_->GoToScene(frame_->stateMachine->GetCurrentScene());
    frame_->SetDifficulty(frame_->stateMachine->GetDifficulty());
  }
  return 1;
}

int32_t SavegameSlots::ReadSavegame(int32_t slot) {
  CGame* game = ReadGame(slot);
  if (!game) {
    plat::LogMessage("savegame slot " + std::to_string(slot) + " holds no readable savegame");
    return 0;
  }
  // Tested before anything is restored, so a refused savegame leaves the running game and the
  // preview untouched.
  if (game_ && !game_->IsLoadableScene(game->GetCurrentScene())) {
    plat::LogMessage("savegame slot " + std::to_string(slot) + " names a scene the game cannot go to");
    delete game;
    return 0;
  }
  UnregisterThumbnail();
  DeletePreviewGame();
  preview_ = game;
  if (frame_ && frame_->stateMachine) {
    frame_->stateMachine->SetRestorePending();
    // The second argument gives the direction: 0 restores from the game, 1 in WriteSavegame stores
    // into it.
    frame_->stateMachine->SaveRestore(game, 0);
  }
  if (frame_ && frame_->dialogEngine) frame_->dialogEngine->SaveRestore(game, 0);
  if (game->GetThumbnail()) ShowThumbnail(game->GetThumbnail());
  return 1;
}

int32_t SavegameSlots::LoadSavegamePreview(int32_t slot) {
  CGame* game = ReadGame(slot);
  if (!game) return 0;
  UnregisterThumbnail();
  DeletePreviewGame();
  preview_ = game;
  ShowThumbnail(game->GetThumbnail());
  return 1;
}

int32_t SavegameSlots::WriteSavegame(int32_t slot, const std::string& name) {
  if (!ValidSlot(slot)) return 0;
  CGame game;
  if (frame_ && frame_->stateMachine) frame_->stateMachine->SaveRestore(&game, 1);
  if (frame_ && frame_->dialogEngine) frame_->dialogEngine->SaveRestore(&game, 1);
  ShowCapturedThumbnail();
  CBitmap* capture = display_ ? display_->GetScreenCapture() : nullptr;
  // Anything but a 24-bit capture of the thumbnail size would make a file
  // no reader takes a thumbnail from: a black one is written instead.
  if (capture && capture->data && capture->width == uint32_t{kThumbnailWidth} && capture->height == uint32_t{kThumbnailHeight} &&
      capture->bits == 24)
    game.SetThumbnail(capture);
  game.SetName(name);
  if (!game.Pack()) return 0;
  const std::string path = WritePath(slot);
  if (path.empty()) {
    plat::LogMessage("no folder can take savegame slot " + std::to_string(slot));
    return 0;
  }
  // An existing file is read back before it is replaced. A readable one is simply overwritten; a
  // damaged one is first kept aside, and if that fails the save is given up rather than destroying
  // it.
  if (plat::IsRegularFile(path)) {
    CObject* old = chain_->LoadFile(path);
    CGame* oldGame = dynamic_cast<CGame*>(old);
    const bool readable = oldGame && oldGame->Unpack();
    delete old;
    if (!readable) {
      const std::string aside = plat::KeepAside(path);
      if (aside.empty()) {
        plat::LogMessage("a damaged savegame could not be kept aside: " + path);
        return 0;
      }
      plat::LogMessage("a damaged savegame was kept as " + aside);
    }
  }
  const bool saved = chain_->SaveFile(path, &game);
  if (!saved) plat::LogMessage("savegame slot " + std::to_string(slot) + " could not be written");
  return saved ? 1 : 0;
}

int32_t SavegameSlots::ShowCapturedThumbnail() {
  ShowThumbnail(display_ ? display_->GetScreenCapture() : nullptr);
  return 1;
}

void SavegameSlots::ShowThumbnail(CBitmap* bitmap) {
  if (bitmap) {
    RegisterThumbnail(bitmap);
    thumbnail_->SetBitmap(bitmap);
    thumbnail_->SetVisible(1, 0);
  } else {
    thumbnail_->SetVisible(0, 0);
  }
}

int32_t SavegameSlots::RegisterThumbnail(CBitmap* bitmap) {
  // The thumbnails share one id, so the previous one is unregistered first.
  UnregisterThumbnail();
  if (!bitmap || !display_) return 1;
  bitmap->id = kThumbnailId;
  bitmap->changed = 1;
  // Remembered only when the display accepted it, so UnregisterThumbnail does not withdraw a
  // bitmap that was refused.
  if (display_->RegisterBitmap(bitmap, 0)) registered_ = bitmap;
  return 1;
}

int32_t SavegameSlots::UnregisterThumbnail() {
  if (display_ && registered_) display_->UnregisterBitmap(kThumbnailId, 0);
  registered_ = nullptr;
  return 1;
}

void SavegameSlots::DeletePreviewGame() {
  if (!preview_) return;
  CBitmap* picture = preview_->GetThumbnail();
  if (picture && picture == registered_) UnregisterThumbnail();
  // Tested apart from the registration, since the sprite can hold the picture even when there is
  // no display or it refused the bitmap. Without this the sprite would keep a pointer into the
  // deleted game.
  if (picture && thumbnail_->bitmap == picture) {
    thumbnail_->SetBitmap(nullptr);
    thumbnail_->SetVisible(0, 0);
  }
  delete preview_;
  preview_ = nullptr;
}
