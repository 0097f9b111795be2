#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adventure/ISavegameGame.h"
#include "adventure/ISavegameSlots.h"
#include "adventure/SavegameSlots.h"
#include "engine/CMDClient.h"

class CAnimation;
class CBitmap;
class CButton;
class CButtonSprite;
class CFont;
class CGUIManager;
class CHarfellFrame;
class CMessageBox;
class CMusic;
class CObject;
class CResourceManager;
class CSoundFX;
class CSpeech;
class CSprite;
class CTimer;
class CWndGame;

// The options client (client 0): the settings page with its load and save
// panel, and the owner of the savegame slots. The slots live from the
// client's first initialisation to its destruction, so the main-menu book and
// the scene switch's autosave can use them while the page is not shown; the
// page's own objects live from OnInit to OnExit.
//
// The panel's selected line is its own field: the story's autosave slot (the
// slots' current slot) changes only with a completed save or load.
class CWndOptions : public CMDClient, public ISavegameSlots, public ISavegameGame {
 public:
  static constexpr int32_t kClientId = 0;
  static constexpr int32_t kLines = 8;
  static constexpr size_t kMaxNameLength = 14;

  // Commands of accelerator table 103 and the page's buttons.
  enum Command : uint32_t {
    CMD_OPTIONS = 40005,
    CMD_BACK = 40008,
    CMD_LOAD = 40009,
    CMD_SAVE = 40010,
    CMD_SCROLL_UP = 40011,
    CMD_SCROLL_DOWN = 40012,
    CMD_SHADOWS = 40013,
    CMD_TRANSPARENCY = 40014,
    CMD_SPEECH_TEXT = 40015,
    CMD_EFFECT_DOWN = 40016,
    CMD_EFFECT_UP = 40017,
    CMD_SPEECH_DOWN = 40018,
    CMD_SPEECH_UP = 40019,
    CMD_MUSIC_DOWN = 40020,
    CMD_MUSIC_UP = 40021,
    CMD_SELECT_LINE = 40022,
    CMD_ENTER = 40025,
    CMD_ESCAPE = 40026,
    CMD_SPACE = 40027,
    CMD_BACKSPACE = 40028,
    CMD_SHIFT_A = 40029,
    CMD_DIGIT_1 = 40055,
    CMD_DIGIT_0 = 40064,
    CMD_BONUS = 40065,
    CMD_QUIT = 40066,
    CMD_LETTER_A = 40067,
    CMD_SOUND_QUALITY = 40096,
  };

  CWndOptions();
  ~CWndOptions() override;

  int32_t OnCommand(uint32_t command, intptr_t lParam) override;
  int32_t OnIdle() override;
  int32_t OnClose() override;
  int32_t OnActivate(bool shownFlag) override;
  int32_t OnInit() override;
  int32_t OnExit() override;

  // The page.
  int32_t BuildScreen();
  int32_t RegisterObjects();
  int32_t UnregisterObjects();
  int32_t Layout();
  int32_t ReadInput();
  int32_t DragKnobs();
  int32_t HandleInput();
  int32_t MoveCursor();
  int32_t Render(int32_t withCursor);
  int32_t UpdateCursor();
  int32_t Leave();
  int32_t PlayBonus();
  int32_t SetButtonsInput(int32_t on);
  int32_t StopFeedbackSounds();
  int32_t ToggleShadows();
  int32_t ToggleTransparency();
  int32_t ToggleSpeechText();
  int32_t ToggleSoundQuality();
  int32_t EffectVolumeDown() { return VolumeStep(0, -1); }
  int32_t EffectVolumeUp() { return VolumeStep(0, 1); }
  int32_t SpeechVolumeDown() { return VolumeStep(1, -1); }
  int32_t SpeechVolumeUp() { return VolumeStep(1, 1); }
  int32_t MusicVolumeDown() { return VolumeStep(2, -1); }
  int32_t MusicVolumeUp() { return VolumeStep(2, 1); }
  static int32_t KnobX(int32_t value);
  static int32_t VolumeToFrame(int32_t n);

  // The panel.
  int32_t SelectLoadMode();
  int32_t SelectSaveMode();
  int32_t SelectPanelMode(int32_t save);
  int32_t ScrollUp();
  int32_t ScrollDown();
  int32_t SelectSlot();
  int32_t NameEntryKey(int32_t scan, int32_t shift);
  int32_t LayoutList();
  int32_t DrawNames(int32_t highlight);
  int32_t ListHitTest(int32_t* line);
  int32_t BlinkCaret();

  // Savegame slots (the files are the slots' business: a slot has two
  // possible places, so the slot number stands for its path).
  SavegameSlots* Slots();
  std::string GetSavegamePath(int32_t slot) const { return SavegameSlots::GetSavegamePath(slot); }
  int32_t RefreshSavegameList() { return Slots() ? Slots()->RefreshSavegameList() : 0; }
  int32_t GetSavegameCount() { return Slots() ? Slots()->GetSavegameCount() : 0; }
  int32_t HasFreeSlot() { return Slots() ? Slots()->HasFreeSlot() : 0; }
  int32_t IsSlotReadable(int32_t slot) { return Slots() ? Slots()->IsSlotReadable(slot) : 0; }
  int32_t GetCurrentSlot() { return Slots() ? Slots()->GetCurrentSlot() : -1; }
  int32_t SaveNewGame() { return Slots() ? Slots()->SaveNewGame() : 0; }
  int32_t SaveGameInSlot(int32_t slot) { return Slots() ? Slots()->SaveGameInSlot(slot) : 0; }
  int32_t LoadSlot(int32_t slot) { return Slots() ? Slots()->LoadSlot(slot) : 0; }
  int32_t LoadFromPanel(int32_t slot);
  static void EnableConfirm(CButtonSprite* confirm, bool enable);
  int SaveToSlot() override { return Slots() ? Slots()->SaveToSlot() : 0; }
  int32_t ShowCapturedThumbnail() { return Slots() ? Slots()->ShowCapturedThumbnail() : 0; }

  // ISavegameGame, through the game client and the cutscene client.
  void RecordRunningGame(CStateMachine& state) override;
  int IsLoadableScene(SceneId scene) override;
  void GoToScene(SceneId scene) override;
  void StopFilm() override;

  // Registers the options client's factory as client 0 of the frame.
  static void Register();

  CResourceManager* resources = nullptr;
  CButton* quitButton = nullptr;
  CButton* backButton = nullptr;
  CButton* loadButton = nullptr;
  CButton* saveButton = nullptr;
  CButton* volumeButtons[6] = {};  // effect up, down, speech up, down, music up, down
  CButton* scrollUp = nullptr;
  CButton* scrollDown = nullptr;
  CButton* switches[4] = {};  // shadows, transparency, speech text, sound quality
  CSprite* marks[4] = {};
  CSprite* textSpeedKnob = nullptr;
  CSprite* mouseSpeedKnob = nullptr;
  CSprite* loadTitle = nullptr;
  CSprite* saveTitle = nullptr;
  CSprite* levels[3] = {};  // effect, speech, music
  CHarfellFrame* harfell = nullptr;
  CBitmap* background = nullptr;
  CMusic* musicSample = nullptr;
  CSpeech* speechSample = nullptr;
  CSoundFX* effectSample = nullptr;
  int32_t pointerX = 0, pointerY = 0;
  uint32_t buttons = 0;
  CGUIManager* gui = nullptr;
  int32_t loadMode = 0, saveMode = 0;
  int32_t draggingTextSpeed = 0, draggingMouseSpeed = 0, draggingThumb = 0;
  int32_t thumbDragStart[4] = {};
  int32_t textSpeedValue = 0, mouseSpeedValue = 0;
  CFont* nameLines[kLines] = {};
  int32_t firstLine = 0;
  // The panel's selected line (a slot), -1 for none.
  int32_t selectedSlot = -1;
  int32_t pointedLine = -1;
  int32_t nameEntry = 0;
  std::string typedName;
  std::unique_ptr<CTimer> caretTimer;
  int32_t caretShown = 0;
  CSprite* thumb = nullptr;
  CAnimation* bonus = nullptr;
  int32_t bonusPressed = 0;
  int32_t panelOpened = 0;
  int32_t previousSoundQuality = 0;

 private:
  CMessageBox* Box(uint32_t id) const;
  static bool IsUp(const CMessageBox* box);
  bool AnyBoxBusy() const;
  bool QuestionsIdle() const;
  // kind 0 effect, 1 speech, 2 music; direction -1 or +1.
  int32_t VolumeStep(int32_t kind, int32_t direction);
  int32_t Toggle(int32_t which);
  void ShowSwitch(int32_t which, int32_t on);
  int32_t EnterRouting();
  int32_t EscapeRouting();
  void ClosePanel();
  void FinishSave();
  int32_t PanelPass();
  int32_t ReplaceQuestionPass();
  void WriteTypedName();
  CWndGame* GameClient() const;
  std::vector<CObject*> ScreenObjects() const;

  std::unique_ptr<SavegameSlots> slots_;
};
