#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "adventure/CScene.h"
#include "adventure/SceneId.h"
#include "adventure/SceneMessage.h"
#include "adventure/StateVarId.h"
#include "engine/DataId.h"
#include "engine/ObjectId.h"

class CAnimation;
class CContainer;
class CDialogEngine;
class CFXMask;
class CGameEngine;
class CHarfellFrame;
class CMusic;
class CQelDraw;
class CQelInput;
class CQelSound;
class CRegion;
class CSoundBase;
class CSoundFX;
class CSprite;
class CStateMachine;
class CTimer;
class CWndCutscene;
class CWndOptions;
class IDialogControl;

// What a fade helper has to do with the display as it stands: wait for a
// fade that still runs (a new one would be ignored), start its own, or
// nothing (the screen is already where the helper wants it).
enum class FadeStep { Wait, Start, Done };
// mode: the display's transition mode (1-4 a fade runs); state: its screen
// state (0 normal, 1 faded out).
FadeStep DecideFadeOut(int32_t state, int32_t mode);
FadeStep DecideFadeIn(int32_t state, int32_t mode);
inline bool IsFadeRunning(int32_t mode) { return mode >= 1 && mode <= 4; }

// The period of pixel-by-pixel motion: one step per refresh, less a
// millisecond; a display that reports no rate counts as 60 Hz.
int32_t StepPeriodForRate(int32_t refreshRate);

// Every scene's state lives in its own source file, in one struct with a
// reset. The scenes list their resets here (RegisterGameScenes), so a test
// that runs several games in one process can start each from scratch; within
// a run the state survives the scene's visits.
void AddSceneStateReset(void (*reset)());
void ResetSceneStates();

// The base every scene is written on, between the framework's scene and the
// fifteen scenes. It holds no data: it gives the scripts one name for each
// thing two scenes do alike. Every helper does nothing on a missing object
// (missing data degrade), and every wait runs on a scene worker only.
class CGameScene : public CScene {
 public:
  CGameScene() = default;

  // Scenes answer 1 where they have nothing to say: a 0 would end the
  // worker for the rest of the visit.
  int OnEvent(const SceneMessage& message) override;
  int OnDialogEvent(uint8_t choice, int32_t node, int32_t value) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  // A location's stop: workers first, then its sounds, data and objects.
  int Stop() override;

  // Misses of AddObject since the process started (each also logged once,
  // with both ids, as "scene object missing: data 0x... object 0x...").
  static int MissingObjects();

  // ---- access -----------------------------------------------------------------
  CGameEngine* Engine() const;
  CHarfellFrame* Frame() const;
  int32_t StoryMode() const;
  int32_t GameProgress() const;
  void SetGameProgress(int32_t progress) const;
  void SetShowBonus(int32_t on) const;
  // The chosen difficulty, 1 to 4: every table is indexed by it.
  int32_t Difficulty() const;
  CStateMachine* State() const;
  CDialogEngine* DialogEngine() const;
  CQelDraw* Display() const;
  CQelSound* Sound() const;
  CQelInput* Input() const;
  IDialogControl* MainDialog() const;
  IDialogControl* SecondaryDialog() const;
  CWndCutscene* Cutscene() const;
  CWndOptions* Options() const;
  // The game client's window, for what is posted to it (0 without one).
  uint32_t GameWindow() const;

  // Game-state variables (0 / nothing without a game state).
  int32_t Var(StateVarId id) const;
  void SetVar(StateVarId id, int32_t value) const;
  void DeclareVar(StateVarId id, int32_t initial) const;

  // A scene object of the wanted type, or null (missing, or another kind).
  template <class T>
  T* Find(ObjectId id) const {
    return dynamic_cast<T*>(FindObject(id));
  }
  CObject* FindObject(ObjectId id) const;

  // ---- object set-up ----------------------------------------------------------
  // Adds an object of the scene archive; a miss is logged and counted.
  CObject* AddObject(DataId dataId, ObjectId objectId);
  // A timer of any id 0xF00nn: the resource manager builds timers itself.
  CTimer* AddTimer(ObjectId id);
  void Place(ObjectId id, int32_t x, int32_t y) const;
  void Show(ObjectId id, int32_t visible, int32_t force = 0) const;
  int32_t IsShown(ObjectId id) const;
  // Draw order; the interface manager re-sorts only when it changed.
  void SetDrawOrder(ObjectId id, uint16_t order) const;
  void SetFrame(ObjectId id, uint32_t frame) const;
  // Plays an animation from its first frame (no wait).
  void StartAnimation(ObjectId id) const;
  int32_t GetFrame(ObjectId id) const;
  // A region's rectangle: its position and size, with its screen rectangle
  // brought up to date.
  void PlaceRegion(ObjectId id, int32_t x, int32_t y, int32_t width, int32_t height) const;
  void SetLoopCount(ObjectId soundId, int32_t count) const;
  void MakeHot(ObjectId id) const;
  void RemoveHot(ObjectId id) const;

  // ---- timers -----------------------------------------------------------------
  // A running timer ignores a start (as the timer itself does).
  void StartTimer(ObjectId id, uint32_t ms) const;
  void StartTimerRandom(ObjectId id, int32_t base, int32_t range) const;
  // Stops, then starts: for timers that may still be running.
  void RestartTimer(ObjectId id, uint32_t ms) const;
  void StopTimer(ObjectId id) const;
  // Expired since its start (and so stopped); 0 for a missing timer.
  int32_t TimerExpired(ObjectId id) const;

  // ---- event tests ------------------------------------------------------------
  static bool IsClick(int32_t code);
  static bool IsPress(int32_t code);
  static bool IsRelease(int32_t code);
  static bool IsInventoryCode(int32_t code);
  static bool IsActionChosen(int32_t code);
  // Code 38 with the item and the target in either order; the target also
  // counts when the other id is a member of the target container.
  bool IsItemUse(const SceneMessage& m, ItemId item, ObjectId target) const;
  // Right- and bottom-exclusive.
  static bool InRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom);

  // ---- waits (on a worker) ---------------------------------------------------
  // Detached between the main thread's frames until the condition holds.
  void WaitUntil(const std::function<bool()>& done);
  void SleepDetached(uint32_t ms);
  void WaitDialogIdle(int secondary = 0);
  // Scene line n (dialogue object n + 100) or node n, then the wait.
  void SayLineAndWait(int32_t line);
  void SayTextAndWait(int32_t node);
  void WaitSoundDone(ObjectId id);
  void WaitAnimFinished(ObjectId id);
  void WaitAnimStopped(ObjectId id);
  // Starts the animation (on `startFrame` when not 0) and waits until it
  // has shown frame n or stopped; at once for a frame past its last.
  void StartAndWaitForFrame(ObjectId id, int32_t frame, int32_t startFrame = 0);
  // A film of the scene's disc on the cutscene client, to its end.
  void PlayFilm(DataId film);

  // ---- fades --------------------------------------------------------------
  // Asks for a fade-in (on a worker: after a running fade ended).
  void FadeIn();
  void FadeOutAndWait();
  void FadeInAndWait();

  // ---- hero -----------------------------------------------------------------
  void FaceHero(int32_t angle) const;
  void TurnHeroAndWait(int32_t angle);
  void PlaceHero(int32_t x, int32_t y) const;
  void ShowHero(int32_t visible, int32_t force = 1) const;

  // ---- interface --------------------------------------------------------------
  // The options, back and map buttons, with force.
  void ShowHud(int32_t options, int32_t back, int32_t map) const;
  void ShowStrip(int32_t show) const;
  void SetInput(int32_t on, int32_t mark = 1) const;
  void ShowCursor(int32_t on, int32_t mark = 1) const;
  void SetHudNavigation(int32_t on) const;
  void SetActiveCursor(int32_t kind) const;
  void SetCameraFollow(int32_t on) const;
  void SetScroll(int32_t x, int32_t y) const;

  // ---- music and sound ------------------------------------------------------
  // Loaded for the scene's disc, looping for ever, switched to.
  void PlayMusic(MusicId id, int32_t fade);
  // The same over a loop block (start flag 1: from the beginning, 0: resumed).
  void PlayMusicLoopBlock(MusicId id, int32_t fromMs, int32_t toMs, int32_t startFlag, int32_t fade);
  void StopAllMusic() const;
  void PlaySound(ObjectId id) const;
  void StopSound(ObjectId id) const;

  // ---- leaving ----------------------------------------------------------------
  // Prepares the change and asks for the scene; returns 0 for the handler to
  // return. A target without a scene restarts this one instead.
  int LeaveTo(SceneId scene);
  // A free-play game's end: back to the main menu.
  int EndFreePlay();

  // ---- random numbers and pacing -------------------------------------------
  // Seeds the shared generator with the wall clock at the first message
  // after ArmSeed (at Enter or a game start).
  void ArmSeed() const;
  void SeedIfArmed() const;
  // One draw of the scenes' source modulo n.
  static int32_t Random(int32_t n);
  int32_t StepPeriodMs() const;

  // ---- pointer ---------------------------------------------------------------
  void PutPointerAt(int32_t worldX, int32_t worldY) const;

 protected:
  bool OnWorker() const;
};
