// Any sequence of frame events through the game engine, with the inventory
// strip's input and items taken and given back in between: the engine must
// never act on an item or object it no longer holds, nor on a missing hero,
// dialogue control or scene. Layout: records of six bytes, op (0-4 an engine
// event, 5 strip input, 6 an item taken, 7 an item given back), code, id,
// second id, x / 4, y / 3.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CInventoryControl.h"
#include "engine/CBitmap.h"
#include "engine/CContainer.h"
#include "engine/CCursor.h"
#include "engine/CInventoryItem.h"

namespace {

constexpr ObjectId kSprites[] = {0x10301, 0x10302, 0x10303};
constexpr ObjectId kItems[] = {0xA2201, 0xA2601, 0xA2B01};

struct World {
  CGameEngine engine;
  CGUIManager gui;
  CInventoryControl strip;
  CCursor cursor;
  CSprite sprites[3];
  CInventoryItem items[3];
  CBitmap sheet;

  World() {
    sheet.width = 20;
    sheet.height = 10;
    engine.gui = &gui;
    engine.inventory = &strip;
    engine.cursor = &cursor;
    engine.hero = new CCharacterAnim;
    engine.sceneObjects = new std::map<ObjectId, CObject*>;
    engine.itemObjects = new std::map<ObjectId, CObject*>;
    for (int i = 0; i < 3; ++i) {
      sprites[i].id = kSprites[i];
      sprites[i].SetBitmap(&sheet);
      sprites[i].SetPosition(100 * i, 50);
      (*engine.sceneObjects)[kSprites[i]] = &sprites[i];
      items[i].id = kItems[i];
      items[i].SetBitmap(&sheet);
      (*engine.itemObjects)[kItems[i]] = &items[i];
      engine.AddHotObject(&items[i]);
    }
    sprites[1].SetTargetPoint(5, 5);
    sprites[2].SetExtraValue(135);
    engine.AddHotObject(&sprites[0]);
    engine.AddHotObject(&sprites[1]);
    Refill();
  }
  ~World() {
    engine.RemoveSceneObject(0, 1);
    engine.Shutdown();
  }
  void Refill() {
    std::vector<CObject*> held;
    if (engine.itemObjects)
      for (const auto& [id, object] : *engine.itemObjects) held.push_back(object);
    strip.SetItems(held);
    strip.Draw(nullptr);
  }
  int32_t Pick(uint8_t b) const {
    switch (b % 9) {
      case 0: return 0;
      case 1: case 2: case 3: return static_cast<int32_t>(kSprites[b % 9 - 1]);
      case 4: case 5: case 6: return static_cast<int32_t>(kItems[b % 9 - 4]);
      case 7: return static_cast<int32_t>(CGameEngine::kHeroId);
      default: return b << 8;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World w;
  for (size_t at = 0; at + 6 <= size && at < 6 * 2000; at += 6) {
    const uint8_t* r = data + at;
    const int32_t code = r[1] % 50;
    const int32_t x = r[4] * 4, y = r[5] * 3;
    switch (r[0] % 8) {
      case 5:
        w.strip.OnInput(code, x, y);
        w.strip.GetState(1);
        break;
      case 6: {
        const ObjectId id = kItems[r[2] % 3];
        w.engine.RemoveHotObject(id, 0, 0);
        w.engine.RemoveItemObject(id, 0);
        w.engine.ResetInterfaceState();
        w.Refill();
        break;
      }
      case 7: {
        const int i = r[2] % 3;
        if (!w.engine.itemObjects) w.engine.itemObjects = new std::map<ObjectId, CObject*>;
        (*w.engine.itemObjects)[kItems[i]] = &w.items[i];
        w.engine.AddHotObject(&w.items[i]);
        w.Refill();
        break;
      }
      default:
        w.engine.HandleEvent(code, w.Pick(r[2]), w.Pick(r[3]), x, y, x + 300, y);
        break;
    }
    if (w.engine.draggedItem && !w.engine.FindItemObject(w.engine.draggedItem->id)) __builtin_trap();
  }
  return 0;
}
