#pragma once
#include <cstdint>
#include <vector>

#include "engine/CMDClient.h"

class CActionControl;
class CBackControl;
class CBitmap;
class CGameEngine;
class CGUIManager;
class CHarfellFrame;
class CInventoryControl;
class CLocalisation;
class CMapControl;
class CObject;
class COptionsControl;
class CResourceManager;
class CVostyBody;
class IDialogControl;

// The client window in which the whole game runs: it owns the game engine
// and the interface manager with the heads-up controls, and its idle pass is
// one game frame (render lists, input, interface, the engine's event with the
// scene manager's tick, camera, inventory, drawing and presentation).
class CWndGame : public CMDClient {
 public:
  static constexpr int32_t kClientId = 1;

  CWndGame();
  ~CWndGame() override;

  int32_t OnCommand(uint32_t command, intptr_t lParam) override;
  int32_t OnIdle() override;
  int32_t OnActivate(bool shownFlag) override;
  int32_t OnInit() override;
  int32_t OnExit() override;

  // Engine and scene manager.
  void ReadInput();
  void ToCutscene();
  void LockInventory(int32_t lock);
  void CloseActionSelector(int32_t keepOpen);
  void SetBlanked(int32_t on);
  CLocalisation* GetLocalisation() const;

  // One frame's parts, in their order.
  void UpdateRenderLists();
  void HandlePress();
  void SendEngineEvent();
  void ApplyScroll();
  void Render(int32_t withCursor);
  int32_t HasPressTimeElapsed(int64_t ms) const;
  void CreateHudControls();
  void RegisterClientResources();
  void OnEscape();

  // Registers the game client's factory as client 1 of the frame.
  static void Register();

  CResourceManager* resources = nullptr;
  CGameEngine* engine = nullptr;
  CGUIManager* gui = nullptr;
  CHarfellFrame* harfell = nullptr;
  CBitmap* background = nullptr;
  IDialogControl* mainDialog = nullptr;
  IDialogControl* secondaryDialog = nullptr;
  std::vector<CObject*> bitmapList;
  std::vector<CObject*> objectList;
  std::vector<CObject*> itemList;
  int32_t screenX = 0, screenY = 0, worldX = 0, worldY = 0;
  uint32_t buttons = 0;
  int32_t pressScreenX = 0, pressScreenY = 0, pressWorldX = 0, pressWorldY = 0;
  int32_t pressObject = 0;
  CActionControl* actionControl = nullptr;
  CInventoryControl* inventory = nullptr;
  COptionsControl* optionsButton = nullptr;
  CBackControl* backButton = nullptr;
  CMapControl* mapButton = nullptr;
  CVostyBody* body = nullptr;
  int32_t pressTimerRestart = 1;
  int64_t pressMark = 0;
  int32_t blanked = 0;
  int32_t pressStarted = 0;
  int32_t pressTarget = 0;
  // Command 40005: the options page is asked for once no line is spoken.
  int32_t optionsPending = 0;
  // The input and cursor found at 40005, put back on the return from the
  // page unless a scene chose its own meanwhile (its marks, as for a
  // conversation); the marks found when the page opened are kept after.
  int32_t optionsShown = 0;
  int32_t optionsInput = 1;
  int32_t optionsCursor = 1;
  int32_t optionsInputMark = 0;
  int32_t optionsCursorMark = 0;

 private:
  // The id a press or event names: the object's container's, else its own.
  static int32_t OwnerIdOf(const CObject* object);
  // The object under the pointer: for the inventory strip the item under
  // the pointer.
  CObject* ObjectUnderPointer() const;
  void OpenOptionsWhenQuiet();
  void RestoreAfterOptions();
};
