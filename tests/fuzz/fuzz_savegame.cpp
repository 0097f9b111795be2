// A savegame file as the loader reads it, then the unpack, the restore into a
// game state that the scenes filled, and a pack of what came back.
#include <cstdint>
#include <memory>
#include <vector>

#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CStateMachine.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MemoryFile file(std::vector<uint8_t>(data, data + size));
  std::unique_ptr<CGame> game(CGAMLoader::ReadGame(file));
  if (!game || !game->Unpack()) return 0;
  CStateMachine state;
  state.DeclareVariable(0x10301, 0);
  state.DeclareItem(0xA2201, 0x42201);
  state.DeclareItem(0xA2401, 0x42405);
  state.SetRestorePending();
  state.SaveRestore(game.get(), 0);
  CGame again;
  state.SaveRestore(&again, 1);
  again.NodeStates() = game->NodeStates();
  again.SlotCursors() = game->SlotCursors();
  again.SetThumbnail(game->GetThumbnail());
  again.Pack();
  return 0;
}
