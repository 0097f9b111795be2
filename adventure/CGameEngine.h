#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure/SceneId.h"
#include "adventure/StateVarId.h"
#include "engine/DataId.h"
#include "engine/ObjectId.h"

class CActionControl;
class CBitmap;
class CButton;
class CHudButton;
class CCharacterAnim;
class CCursor;
class CFXMask;
class CGUIManager;
class CHarfellFrame;
class CInventoryControl;
class CMusic;
class CObject;
class CResourceManager;
class CScriptManager;
class CSprite;
class CContainer;
class CWndGame;
class IDialogControl;
class SceneEngineLink;
struct SceneServices;

// A registered tune: its data in the music archive and, while loaded, the
// live music object built from it.
struct MusicEntry {
  MusicId id = 0;
  DataId dataId = 0;
  CMusic* music = nullptr;  // owned by the music resources
};

// The one object through which the scenes act on the game world. It owns the
// scene manager (and through it the scenes), four resource managers (K38,
// the current scene's archive, K40, K42/K43), the hero and the music
// entries; the objects in its maps belong to the resource manager that
// built them, and taking an id out of a map never deletes the object.
class CGameEngine {
 public:
  static constexpr ObjectId kHeroId = 0x20051;
  static constexpr ObjectId kMainDialogId = 0x7F001;
  static constexpr ObjectId kSecondaryDialogId = 0x7F002;

  CGameEngine();
  virtual ~CGameEngine();
  CGameEngine(const CGameEngine&) = delete;
  CGameEngine& operator=(const CGameEngine&) = delete;

  void Reset();
  int32_t Init();
  int32_t Shutdown();
  void SetupHero();

  // Archive data.
  int32_t LoadSceneArchive(const std::string& baseName, int32_t discMask);
  int32_t ReleaseSceneData(DataId dataId, int32_t all);
  int32_t LoadItemData(DataId dataId);
  int32_t ReleaseItemData(DataId dataId, int32_t all);
  void ReleaseGlobalData();

  // Objects of the location, items and the interactive set.
  int32_t AddSceneObject(DataId dataId, ObjectId objectId);
  CObject* FindSceneObject(ObjectId id) const;
  int32_t AddItemObject(DataId dataId, ObjectId objectId);
  int32_t RemoveItemObject(ObjectId id, int32_t all);
  CObject* FindItemObject(ObjectId id) const;
  CObject* FindObject(ObjectId id) const;
  int32_t AddHotObject(CObject* object);
  int32_t RemoveHotObject(ObjectId id, int32_t all, int32_t itemsToo);
  int32_t IsHotObject(ObjectId id) const;
  int32_t TakeItem(ItemId item, int32_t all);
  int32_t ResetInterfaceState();

  // Music entries.
  int32_t RegisterMusic(MusicId id, DataId dataId);
  int32_t RemoveMusic(MusicId id, int32_t all);
  MusicEntry* FindMusicEntry(MusicId id) const;
  CMusic* FindMusic(MusicId id) const;
  int32_t LoadMusic(MusicId id, int32_t disc);
  int32_t LoadMusicData(DataId dataId, int32_t disc);
  void CreateMusicObject(DataId dataId, MusicId id);
  int32_t UnloadMusic(MusicId id);
  void ReleaseMusicData(DataId dataId);

  CScriptManager* GetScripts() const { return scripts; }

  std::string typedText;
  int32_t cheatMode = 0;
  int32_t submitted = 0;
  int32_t cameraFollow = 1;
  CScriptManager* scripts = nullptr;
  CResourceManager* globalResources = nullptr;
  CResourceManager* sceneResources = nullptr;
  CResourceManager* itemResources = nullptr;
  CResourceManager* musicResources = nullptr;
  std::map<ObjectId, CObject*>* sceneObjects = nullptr;
  std::map<ObjectId, CObject*>* itemObjects = nullptr;
  std::map<ObjectId, CObject*>* hotObjects = nullptr;
  std::map<MusicId, std::unique_ptr<MusicEntry>>* musicEntries = nullptr;
  int32_t bitmapListValid = 0;
  int32_t objectListValid = 0;
  int32_t itemListValid = 0;
  int32_t hudNavigation = 1;
  CBitmap* background = nullptr;
  CFXMask* fxMask = nullptr;
  CGUIManager* gui = nullptr;
  CCharacterAnim* hero = nullptr;
  CCursor* cursor = nullptr;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  CHarfellFrame* frame = nullptr;
  // The two dialogue controls of K38, as fetched: null until their class
  // has a builder.
  CObject* mainDialog = nullptr;
  CObject* secondaryDialog = nullptr;
  CActionControl* actionControl = nullptr;
  CInventoryControl* inventory = nullptr;
  CSprite* draggedItem = nullptr;
  int32_t userInputEnabled = 1;
  int32_t pendingCode = 0;
  int32_t pendingId = 0;
  int32_t pendingId2 = 0;
  int32_t approachStarted = 0;
  MusicEntry* fadingMusic = nullptr;
  int32_t buttonPressed = 0;
  CSprite* body = nullptr;
  // The heads-up buttons only report the pointer over them.
  CHudButton* optionsButton = nullptr;
  CHudButton* backButton = nullptr;
  CHudButton* mapButton = nullptr;

  // --- the frame's event, the camera and the render lists ----------------------
  int32_t HandleEvent(int32_t code, int32_t id, int32_t id2, int32_t screenX, int32_t screenY, int32_t worldX,
                      int32_t worldY);
  void ClearPendingAction();
  void SetButtonPressed(int32_t v) { buttonPressed = v; }
  int32_t WasButtonPressed() const { return buttonPressed; }
  int32_t UpdateScroll();
  void BuildBitmapList(std::vector<CObject*>& list);
  void BuildObjectList(std::vector<CObject*>& list);
  void BuildItemList(std::vector<CObject*>& list);

  // --- services to scenes -------------------------------------------------------
  int32_t RemoveSceneObject(ObjectId id, int32_t all);
  CContainer* FindContainerOf(ObjectId id) const;
  int32_t GiveItem(ItemId item);
  void ShowInventory(int32_t show);
  int32_t PlayDialogText(int32_t node);
  int32_t PlayDialogLine(int32_t n);
  int32_t PlayCommentLine(int32_t n, int32_t interrupt);
  int32_t CutCommentLine();
  int32_t SwitchMusic(MusicId id, int32_t fade);
  void RequestMainMenu();
  void RequestMap();
  void RequestBack();
  void EnableHudNavigation(int32_t enable) { hudNavigation = enable; }
  void RequestCutscene();
  int32_t SetFXMask(CFXMask* mask);
  // A non-zero mark records the setting as the caller's own choice: the
  // dialogue controls do not put back what they found after a conversation.
  void SetUserInputEnabled(int32_t enable, int32_t mark);
  void ShowCursor(int32_t show, int32_t mark);
  int32_t inputMark = 0;
  int32_t cursorMark = 0;
  void SetScreenBlanked(int32_t on);
  int32_t PrepareSceneChange(int32_t dropMaps);
  // The two dialogue controls through their narrow interface; null while
  // missing.
  IDialogControl* MainDialog() const;
  IDialogControl* SecondaryDialog() const;

  // --- typed words (cheat mode) --------------------------------------------------
  void AppendTypedText(const std::string& text);
  void SubmitTypedText();
  int32_t TestCheatWord(const std::string& word);
  void ClearTypedText() { typedText.clear(); }
  // The scene-wide command words, after every scene message a handler took.
  int32_t CheckCheatWords();

  // The game client that owns the engine (inventory switch, action selector,
  // blanking, cutscenes, pointer reads); null in tests without one.
  CWndGame* client = nullptr;

 private:
  // What the scene manager and the scenes reach of the engine and the frame.
  void AddSceneServices(SceneServices& services);
  std::unique_ptr<SceneEngineLink> sceneLink_;
  // The installed effect mask goes everywhere it was given to.
  void UninstallMask();
  // The sound layer plays sounds from their data in place: it lets go of
  // the sounds of a group's entries (one, or all) before the group frees them.
  void UnregisterSounds(CResourceManager* group, DataId dataId, int32_t all);
  // Deletes an object map that became empty.
  template <class Map>
  static void DropWhenEmpty(Map*& map) {
    if (map && map->empty()) {
      delete map;
      map = nullptr;
    }
  }
};
