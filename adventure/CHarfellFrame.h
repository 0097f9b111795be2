#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "adventure/IDialogFrame.h"
#include "adventure/ISceneFrame.h"
#include "engine/CDataLocation.h"
#include "engine/CMDFrame.h"

class CBitmap;
class CButton;
class CClipper;
class CCursor;
class CDialogEngine;
class CFont;
class CLocalisation;
class CMessageBox;
class CObject;
class CObjectIOManager;
class CQelDraw;
class CQelSound;
class CResourceManager;
class CStateMachine;

// Values of GameProgress. 1 is never set and reads like 0.
enum GameProgress : int32_t {
  GAME_PROGRESS_NONE = 0,
  GAME_PROGRESS_RUNNING = 2,
  GAME_PROGRESS_FINISHED = 3,
};

// The game's application frame: window and device start-up, the three
// clients from the client factory table, the objects every client shares
// (interface resources of K39 with fonts, cursor and message boxes, the
// cursor thread, the game state, the dialogue engine), their destruction and
// the device shutdown. It keeps the user settings, the data location, story
// mode, game progress and the busy cursor.
class CHarfellFrame : public CMDFrame, public IDialogFrame, public ISceneFrame {
 public:
  // The window class, and the name of the single-instance lock.
  static constexpr const char* kClassName = "Brokel";

  // Client ids, window names and accelerator tables, in creation order.
  struct ClientSpec {
    int32_t id;
    const char* windowName;
    int32_t accelTable;
  };
  static constexpr ClientSpec kClients[3] = {{0, "Options", 103}, {1, "Game", 104}, {2, "Cutscene", 106}};

  CHarfellFrame();
  ~CHarfellFrame() override;

  // Frame phases.
  int32_t LocateData() override;
  int32_t Create(void* hInstance, int32_t hPrevInstance, int32_t nShowCommand, const char* classNameArg) override;
  int32_t ShutdownDevices() override;
  int32_t CreateClients() override;
  int32_t CreateGameObjects() override;
  int32_t DestroyGameObjects() override;
  int32_t SetFullscreen(bool on) override;
  int32_t SetMode800x600() override;
  int32_t SetMode640x480() override;

  // Interface objects of K39.
  int32_t CreateInterfaceObjects();
  int32_t RegisterInterfaceBitmaps();
  void UnregisterInterfaceBitmaps();

  // ISceneFrame.
  void SetBusyCursor(int busy, int clearScreen) override;
  int IsStoryMode() const override { return storyMode; }
  void RestoreTransitionState() override;

  // IDialogFrame.
  const IResourcePathBuilder* GetResourcePaths() const override { return &dataLocation; }
  std::string GetLanguage() const override { return language; }

  // User settings.
  int32_t LoadSettings();
  int32_t SaveSettings();
  void SetShadows(int32_t v) { shadows = v; }
  int32_t GetShadows() const { return shadows; }
  void SetTransparency(int32_t v) { transparency = v; }
  int32_t GetTransparency() const { return transparency; }
  void SetSpeechText(int32_t v) { speechText = v; }
  int32_t GetSpeechText() const { return speechText; }
  void SetSoundHigh(int32_t v) { soundHigh = v; }
  int32_t GetSoundHigh() const { return soundHigh; }
  void SetShowBonus(int32_t v) { showBonus = v; }
  int32_t GetShowBonus() const { return showBonus; }
  void SetStoryMode(int32_t v) { storyMode = v; }
  // Scenes index tables by the difficulty: kept within 1..4.
  void SetDifficulty(int32_t v) { difficulty = ClampDifficulty(v); }
  int32_t GetDifficulty() const { return difficulty; }
  void SetTextSpeed(int32_t v) { textSpeed = v < 0 ? 0 : (v > 10 ? 10 : v); }
  int32_t GetTextSpeed() const { return textSpeed; }
  void SetGameProgress(int32_t v) { progressState = v; }
  int32_t GetGameProgress() const { return progressState; }
  // The display layer has no switch of its own for it: the frame keeps it.
  void SetFastRendering(int32_t v) { fastRendering = v; }
  int32_t GetFastRendering() const { return fastRendering; }
  static int32_t ClampDifficulty(int32_t v) { return v < 1 ? 1 : (v > 4 ? 4 : v); }

  // Data location.
  void EnumCDDrives() { dataLocation.EnumCDDrives(); }
  int32_t ScanLocalArchives() { return dataLocation.ScanLocalArchives(); }
  int32_t IsArchiveLocal(const std::string& fileName) const { return dataLocation.IsArchiveLocal(fileName); }
  std::string BuildResourcePath(int32_t discMask, const std::string& baseName, const std::string& extension) const {
    return dataLocation.BuildResourcePath(discMask, baseName, extension);
  }

  // The layers with their own types.
  CQelDraw* Display() const;
  CQelSound* Sound() const;

  CResourceManager* interfaceResources = nullptr;
  CClipper* clipper = nullptr;
  CStateMachine* stateMachine = nullptr;
  CDialogEngine* dialogEngine = nullptr;
  int32_t soundAvailable = 0;
  int32_t shadows = 0;
  int32_t transparency = 0;
  int32_t speechText = 0;
  int32_t showBonus = 0;
  int32_t soundHigh = 0;
  int32_t storyMode = 0;
  std::string language;
  // The settings' default: scenes divide by it and index tables with it
  // before any settings were read, and when none can be.
  int32_t difficulty = 2;
  int32_t textSpeed = 0;
  CFont* fonts[4] = {};
  CCursor* cursor = nullptr;
  CMessageBox* messageBoxes[5] = {};
  int32_t progressState = 0;
  CDataLocation dataLocation;
  CObjectIOManager* fileManager = nullptr;
  CLocalisation* localisation = nullptr;
  int32_t fastRendering = 0;

 private:
  // Frees the shared objects (no settings write): the regular shutdown and
  // the destructor after a failed start-up.
  void FreeGameObjects();
  void FitClipperToDisplay();
  std::vector<CBitmap*> InterfaceBitmaps() const;
  int32_t instanceLocked_ = 0;
  int32_t bitmapsRegistered_ = 0;
};
