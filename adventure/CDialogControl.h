#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adventure/DialogEventRecord.h"
#include "adventure/DialogResult.h"
#include "adventure/IDialogControl.h"
#include "adventure/VoiceIndexEntry.h"
#include "engine/CSprite.h"
#include "engine/CTimer.h"
#include "platform/Rect.h"

class CAnimation;
class CCharacterAnim;
class CContainer;
class CCursor;
class CDialogEngine;
class CFXMask;
class CFont;
class CQelDraw;
class CQelSound;
class IDialogHost;
namespace plat {
class IFile;
}

// First argument of CDialogControl::Request.
enum DialogRequestCode : int32_t {
  DIALOG_REQ_STOP = 0,
  DIALOG_REQ_HOVER_FIRST = 1,
  DIALOG_REQ_HOVER_LAST = 5,
  DIALOG_REQ_SLOT1 = 6,
  DIALOG_REQ_SLOT3 = 7,
  DIALOG_REQ_SLOT2 = 8,
  DIALOG_REQ_USE = 9,
  DIALOG_REQ_LINES_FIXED = 10,
  DIALOG_REQ_LINES = 11,
  DIALOG_REQ_CAPTION = 12,
  DIALOG_REQ_TEXT = 13,
  DIALOG_REQ_ONE_LINE = 14,
  DIALOG_REQ_RESUME_SPEAK = 15,
  DIALOG_REQ_RESUME = 16,
};

enum DialogControlState : int32_t {
  DIALOG_STATE_IDLE = 0,
  DIALOG_STATE_HOVER = 1,
  DIALOG_STATE_START = 2,
  DIALOG_STATE_SPEAKING = 3,
  DIALOG_STATE_CHOOSING = 4,
  DIALOG_STATE_CHOSEN = 5,
  DIALOG_STATE_ENDING = 6,
  DIALOG_STATE_SINGLE_FIXED_START = 7,
  DIALOG_STATE_SINGLE_START = 8,
  DIALOG_STATE_SINGLE_FIXED = 9,
  DIALOG_STATE_SINGLE = 10,
  DIALOG_STATE_CAPTION = 11,
  DIALOG_STATE_TEXT_START = 12,
  DIALOG_STATE_ONE_LINE_START = 13,
  DIALOG_STATE_ONE_LINE = 14,
  DIALOG_STATE_RESUME_SPEAK = 15,
  DIALOG_STATE_RESUME = 16,
  DIALOG_STATE_WAITING = 17,
  DIALOG_STATE_EVENT_LINE = 18,
};

// A character container that has spoken since the conversation began.
struct SpeakerRecord {
  CContainer* container = nullptr;
  CAnimation* main = nullptr;     // the container's idle animation
  CAnimation* current = nullptr;  // the talking animation of this line
  CAnimation* silent = nullptr;   // shown while the voice is silent
};

// The on-screen presenter of conversations: asks the dialogue engine for the
// lines or options of a request, shows the current line as a subtitle above
// its speaker, lets the player pick an option, has each line spoken from the
// voice archive and the speaker animated, and hands event lines to the
// scene's dialogue worker as records. Main thread only.
class CDialogControl : public CSprite, public IDialogControl {
 public:
  static constexpr int kChoiceFonts = DialogResult::kMaxEntries;
  static constexpr uint32_t kDefaultLineMs = 3000;
  static constexpr int kHoverLineLength = 80;
  static constexpr int kSpeechLineLength = 50;
  static constexpr int kChoiceLineLength = 70;
  static constexpr int kMargin = 10;

  CDialogControl();
  ~CDialogControl() override;

  // Wiring by the game engine object.
  void SetDialogEngine(CDialogEngine* engine) { dialogEngine = engine; }
  void SetHost(IDialogHost* host) { this->host = host; }
  // The same with a host the control keeps for its lifetime.
  void AdoptHost(std::unique_ptr<IDialogHost> owned);
  void SetTemplateFont(CFont* font) { templateFont = font; }
  void SetCursor(CCursor* c) { cursor = c; }
  void SetupFonts();
  void SetSecondary(int32_t on) { secondary = on ? 1 : 0; }
  int32_t IsSecondary() const { return secondary; }
  void SetLineTime(int64_t ms) override;
  void SetSubtitles(int32_t on) override { showText = on ? 1 : 0; }

  // Requests and the frame.
  int32_t Request(int32_t code, int32_t value, int32_t target) override;
  int32_t Update(CQelDraw* draw, CQelSound* sound);
  int32_t UpdateAndDraw(CQelDraw* draw, CQelSound* sound) override { return Update(draw, sound); }
  int32_t IsBusy() override;
  int32_t IsBusyForRequest();
  int32_t IsWaitingForScene() override { return state == DIALOG_STATE_WAITING ? 1 : 0; }
  // The scene's answer to a record: 15 or 16.
  void Answer(int32_t request) override { Request(request, 0, 0); }
  int32_t Abort(CQelSound* sound, int32_t now) override;
  void AbortNow(CQelSound* sound);
  int32_t RequestSkipLine() override;
  void SetPointer(int32_t px, int32_t py, int32_t a, int32_t b, uint32_t buttons) override;
  int32_t SetScaleMap(CFXMask* map) override { return CSprite::SetScaleMap(map); }

  // Filling the result and the fonts.
  void FillText(int32_t advance, int32_t code, int32_t value, uint32_t target, int32_t flags, int32_t cont);
  const DialogLine& CurrentEntry() const;
  int32_t IsEventLine() const;

  // Layout and drawing.
  POINT GetBubbleAnchor();
  POINT PlaceBubble(CQelDraw* draw, POINT anchor, int32_t width, int32_t height) const;
  void DrawSpeech(CQelDraw* draw, POINT anchor);
  void DrawHoverAt(CQelDraw* draw, POINT anchor);
  void DrawHoverCentred(CQelDraw* draw, int32_t bottom);
  void DrawChoices(CQelDraw* draw, POINT at, int32_t hovered);
  // The option under the pointer (-1 none); 1 when it was clicked.
  int32_t HitTestChoices(int32_t* hovered);
  void ChoiceToLine();

  // Spoken lines.
  void SetDisc(int32_t disc) override;
  int32_t GetDisc() const { return disc; }
  static std::vector<VoiceIndexEntry> ReadVoiceIndex(plat::IFile& file);
  int32_t OpenVoiceArchive(const std::string& path);
  int32_t CloseVoiceArchive() override;
  // Size of part k of the first entry with the id (0 when there is none);
  // the part's offset goes to *offset.
  uint32_t SeekVoice(SpeechId id, uint32_t k, uint64_t* offset) const;
  std::string VoiceArchivePath(int32_t forDisc) const;
  int32_t PlayLineVoice(CQelSound* sound, SpeechId id, uint32_t k);
  int32_t IsLineRunning(CQelSound* sound);
  void StartLineTimer(int32_t shortOne);
  int32_t LineTimerRunning();
  void StopLineTimer();
  void StartTalking();
  void StopTalking();
  void LipSync(CQelSound* sound);
  void EnsureHero();
  void ReleaseHero();
  SpeakerRecord* GetSpeaker(uint32_t objectId);
  SpeakerRecord* FindSpeaker(uint32_t objectId);
  void ReleaseSpeakers(uint32_t objectId, int32_t all);

  const std::vector<VoiceIndexEntry>& VoiceIndex() const { return voiceIndex; }
  int32_t VoiceIndexReads() const { return voiceIndexReads; }

  CDialogEngine* dialogEngine = nullptr;
  IDialogHost* host = nullptr;
  int32_t requestValue = 0;
  uint32_t requestTarget = 0;
  int32_t requestCode = 0;
  int32_t state = DIALOG_STATE_IDLE;
  int32_t savedState = DIALOG_STATE_IDLE;
  int64_t lineDuration = kDefaultLineMs;
  int32_t lineTimerRunning = 0;
  CTimer lineTimer;
  int32_t voiceStarted = 0;
  int32_t showText = 1;
  DialogResult result;
  CFont* templateFont = nullptr;
  std::unique_ptr<CFont> hoverFont;
  std::unique_ptr<CFont> speechFont;
  std::array<std::unique_ptr<CFont>, kChoiceFonts> choiceFonts;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  int32_t pointerA = 0;
  int32_t pointerB = 0;
  uint32_t buttons = 0;
  int32_t skipFlag = 0;
  POINT fixedTextPosition{0, 0};
  CCursor* cursor = nullptr;
  CCharacterAnim* hero = nullptr;
  std::map<uint32_t, std::unique_ptr<SpeakerRecord>> speakers;
  int32_t talking = 0;
  int32_t savedInput = 1;
  int32_t savedCursor = 1;
  std::unique_ptr<plat::IFile> voiceArchive;
  int32_t disc = 0;
  std::vector<VoiceIndexEntry> voiceIndex;
  int32_t secondary = 0;
  int32_t abortFlag = 0;
  int32_t fillPending = 0;
  int32_t grace = 0;

 private:
  int32_t StepState(CQelDraw* draw, CQelSound* sound);
  void TakeInput();
  void Speak(CQelSound* sound);
  void SpeakOrAnnounce(CQelDraw* draw, CQelSound* sound);
  void Caption(CQelDraw* draw);
  void FixedCaption(CQelDraw* draw);
  int32_t IsOver() const { return result.state == DIALOG_RESULT_NONE || result.state == DIALOG_RESULT_ENDED; }
  // Saves the state to go back to, waits for the scene and announces the
  // line; a record the scene did not take is answered at once.
  void PostEvent(int32_t kind);
  CAnimation* SceneAnimation(uint32_t objectId);

  std::unique_ptr<IDialogHost> ownedHost_;
  // Set between EnsureHero and ReleaseHero (also without a hero to hold).
  int32_t holding_ = 0;
  int32_t voiceIndexReads = 0;
  // The disc whose archive the index was read from (0: none could be read).
  int32_t indexedDisc_ = 0;
};
