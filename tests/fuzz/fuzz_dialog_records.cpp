// The dialogue records of K41 as they come from the archive, then a walk of
// the answers over whatever was read. Byte 0 picks the entry the rest is
// (0 nodes, 1 object strings, 2 responses); any other value splits the rest
// into three blocks, each a u32 length and its bytes, for all three entries.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "adventure/CDialogEngine.h"
#include "adventure/CGame.h"
#include "adventure/CStateMachine.h"

namespace {

// Copies into exact-size heap blocks so a read past an entry is caught.
std::unique_ptr<uint8_t[]> Block(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> out(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(out.get(), data, size);
  return out;
}

void Walk(CDialogEngine& engine) {
  DialogResult result;
  int steps = 0;
  for (const auto& [id, node] : engine.Nodes()) {
    if (++steps > 64) break;
    engine.FillTextRecord(id, &result);
    for (int hop = 0; hop < 8 && result.count > 0; ++hop) {
      result.nodeId = result.entries[result.count - 1].nodeId;
      engine.HandleRequest(0, result.state == DIALOG_RESULT_CHOICES ? DIALOG_REQUEST_CHOSEN : DIALOG_REQUEST_SPOKEN,
                           0, 0, &result);
    }
  }
  steps = 0;
  uint32_t previous = 0;
  for (const auto& [id, object] : engine.Objects()) {
    if (++steps > 64) break;
    for (uint32_t type = DIALOG_REQUEST_SLOT1; type <= DIALOG_REQUEST_SLOT3; ++type)
      engine.HandleRequest(id, type, 0, 0, &result);
    engine.HandleRequest(id, DIALOG_REQUEST_USE, previous, 0x1F, &result);
    engine.HandleRequest(previous, DIALOG_REQUEST_USE, id, 0x1F, &result);
    previous = id;
  }
  CGame game;
  engine.SaveRestore(&game, 1);
  engine.EnableAllNodes();
  engine.SaveRestore(&game, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CStateMachine state;
  CDialogEngine engine(&state);
  engine.BuildKeyTables();
  int (CDialogEngine::*parsers[3])(const void*, uint64_t) = {
      &CDialogEngine::ParseNodes, &CDialogEngine::ParseObjectStrings, &CDialogEngine::ParseResponses};
  const uint8_t selector = data[0];
  ++data;
  --size;
  if (selector < 3) {
    auto block = Block(data, size);
    (engine.*parsers[selector])(block.get(), size);
  } else {
    for (auto parse : parsers) {
      if (size < 4) break;
      uint64_t length = static_cast<uint64_t>(data[0]) | static_cast<uint64_t>(data[1]) << 8 |
                        static_cast<uint64_t>(data[2]) << 16 | static_cast<uint64_t>(data[3]) << 24;
      data += 4;
      size -= 4;
      if (length > size) length = size;
      auto block = Block(data, length);
      (engine.*parse)(block.get(), length);
      data += length;
      size -= length;
    }
  }
  Walk(engine);
  return 0;
}
