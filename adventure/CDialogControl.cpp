/*
 * Runs a conversation as a state machine that Update advances once per frame. Request stores a
 * code and a start state; the next Update fetches the text into result through FillText, then
 * StepState speaks, captions, offers options or ends. A line lasts as long as IsLineRunning says,
 * measured by the voice or, without sound, by a timer. Event lines hold the machine in the waiting
 * state until the scene answers through Request. Speaker, voice and caption are taken from the
 * current entry of result, so the old line must be closed before lineIndex moves on.
 */
#include "adventure/CDialogControl.h"

#include <algorithm>

#include "adventure/CActionControl.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogEngine.h"
#include "adventure/IDialogHost.h"
#include "engine/CAnimation.h"
#include "engine/CClipper.h"
#include "engine/CContainer.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CQelDraw.h"
#include "engine/CQelSound.h"
#include "engine/IResourcePathBuilder.h"
#include "platform/File.h"
#include "platform/sound/Beep.h"

namespace {

constexpr uint32_t kClickBit = 0x2;

// Command kinds whose value names an animation of a scene character; every
// other kind makes the hero talk.
bool IsCharacterKind(int32_t kind) { return kind == 1 || kind == 6; }

// Returns -1 for a code without a start state of its own; Request then keeps the current state but
// still stores the code.
int32_t StateOfCode(int32_t code) {
  if (code >= DIALOG_REQ_HOVER_FIRST && code <= DIALOG_REQ_HOVER_LAST) return DIALOG_STATE_HOVER;
  switch (code) {
    case DIALOG_REQ_SLOT1:
    case DIALOG_REQ_SLOT3:
    case DIALOG_REQ_SLOT2:
    case DIALOG_REQ_USE: return DIALOG_STATE_START;
    case DIALOG_REQ_LINES_FIXED: return DIALOG_STATE_SINGLE_FIXED_START;
    case DIALOG_REQ_LINES: return DIALOG_STATE_SINGLE_START;
    case DIALOG_REQ_CAPTION: return DIALOG_STATE_CAPTION;
    case DIALOG_REQ_TEXT: return DIALOG_STATE_TEXT_START;
    case DIALOG_REQ_ONE_LINE: return DIALOG_STATE_ONE_LINE_START;
    default: return -1;
  }
}

// Requests that start lines of their own once the running line has ended.
bool IsLineRequest(int32_t code) {
  return code == DIALOG_REQ_LINES_FIXED || code == DIALOG_REQ_LINES || code == DIALOG_REQ_TEXT ||
         code == DIALOG_REQ_ONE_LINE;
}

bool IsResume(int32_t code) { return code == DIALOG_REQ_RESUME_SPEAK || code == DIALOG_REQ_RESUME; }

std::unique_ptr<CFont> NewFont() { return std::make_unique<CFont>(); }

// This helper and the two below accept null because a speaker may lack a main or a silent
// animation.
void Hide(CAnimation* a) {
  if (!a) return;
  a->SetVisible(0, 1);
  a->SetPlayState(ANIM_STOPPED);
}

void ShowPlaying(CAnimation* a) {
  if (!a) return;
  a->SetVisible(1, 1);
  a->SetPlayState(ANIM_PLAYING);
}

void ShowBlinking(CAnimation* a) {
  if (!a) return;
  a->SetVisible(1, 1);
  a->SetMode(ANIM_MODE_BLINK);
  a->SetPlayState(ANIM_PLAYING);
}

}  // namespace

CDialogControl::CDialogControl() : CSprite(CATEGORY_ELEMENT, KIND_DIALOG_CONTROL) {
  world = 0;
  // The fonts exist from here on, so the text and drawing methods use them without a null test.
  hoverFont = NewFont();
  speechFont = NewFont();
  for (auto& f : choiceFonts) f = NewFont();
}

CDialogControl::~CDialogControl() = default;

void CDialogControl::AdoptHost(std::unique_ptr<IDialogHost> owned) {
  // ownedHost_ only keeps the object alive; the other methods go through host. Adopting another
  // host destroys the one adopted before.
  ownedHost_ = std::move(owned);
  host = ownedHost_.get();
}

void CDialogControl::SetupFonts() {
  auto copy = [this](CFont& f, int32_t lineLength) {
    // Without a template the fonts get only their line length and, for the options, their
    // alignment. Left alignment fits DrawChoices, which gives the options a common x.
    if (templateFont) {
      f.SetPixelFormat(templateFont->GetPixelFormat());
      f.SetFrameSheet(templateFont->frameSheet);
      f.SetBitmap(templateFont->bitmap);
      f.SetInkKeyColor(templateFont->GetInkKeyColor());
    }
    f.SetLineLength(lineLength);
  };
  copy(*hoverFont, kHoverLineLength);
  copy(*speechFont, kSpeechLineLength);
  for (auto& f : choiceFonts) {
    copy(*f, kChoiceLineLength);
    f->SetAlignment(FONT_ALIGN_LEFT);
  }
}

// StartLineTimer casts the value to 32 unsigned bits, so an unclamped -1 would become 4294967295
// ms.
void CDialogControl::SetLineTime(int64_t ms) { lineDuration = std::clamp<int64_t>(ms, 0, INT32_MAX); }

void CDialogControl::SetPointer(int32_t px, int32_t py, int32_t a, int32_t b, uint32_t buttonWord) {
  pointerX = px;
  pointerY = py;
  pointerA = a;
  pointerB = b;
  buttons = buttonWord;
}

// ---- requests

int32_t CDialogControl::IsBusyForRequest() {
  // A running timer or a voice not yet closed counts as busy whatever the state is. Waiting does
  // not, because the scene's answer has to come in through Request, which does its own check for
  // that state.
  if (LineTimerRunning() || voiceStarted) return 1;
  return state == DIALOG_STATE_IDLE || state == DIALOG_STATE_HOVER || state == DIALOG_STATE_CAPTION ||
                 state == DIALOG_STATE_WAITING
             ? 0
             : 1;
}

int32_t CDialogControl::IsBusy() {
  // A secondary control counts as busy even with a hover text or a caption; the main one does not.
  // Unlike IsBusyForRequest, both count waiting as busy.
  if (secondary) return state != DIALOG_STATE_IDLE ? 1 : 0;
  return state == DIALOG_STATE_IDLE || state == DIALOG_STATE_HOVER || state == DIALOG_STATE_CAPTION ? 0 : 1;
}

int32_t CDialogControl::Request(int32_t code, int32_t value, int32_t target) {
  // While the scene owes an answer, only that answer or a new line request gets in.
  if (state == DIALOG_STATE_WAITING && !IsLineRequest(code) && !IsResume(code)) return 0;
  // Line requests skip the busy test: their start states in StepState let a running line end
  // before they begin.
  if (!IsLineRequest(code) && IsBusyForRequest()) return 0;
  if (secondary && code != DIALOG_REQ_STOP && code != DIALOG_REQ_SLOT2 && code != DIALOG_REQ_LINES_FIXED &&
      code != DIALOG_REQ_LINES && !IsResume(code))
    return 0;
  if (code == DIALOG_REQ_STOP) {
    // Reached only when nothing is running or waiting, so there are just the request fields to
    // reset. A running line is ended by Abort.
    requestCode = 0;
    state = DIALOG_STATE_IDLE;
    requestValue = 0;
    requestTarget = 0;
    return 1;
  }
  if (IsResume(code)) {
    // The code itself becomes the state, so the two resume codes must have the same values as the
    // states StepState handles. Value and target are not used, and the result stays as it is for
    // the line being resumed.
    state = code;
    return 1;
  }
  const int32_t next = StateOfCode(code);
  if (next >= 0) state = next;
  requestCode = code;
  requestValue = value;
  // The text is fetched by the next Update, not here; of two requests made before it, only the
  // later one is looked up.
  fillPending = 1;

  uint32_t t = static_cast<uint32_t>(target);
  int32_t flags = 0;
  if (t != 0 && host) {
    if (auto* sprite = dynamic_cast<CSprite*>(host->FindObject(t))) {
      flags = sprite->extraMode;
      // A member of a container is replaced by its container, so the dialog engine sees one object
      // for the whole group. If target 12 has parent 40 and 40 is found, requestTarget becomes 40
      // and the flags are those of 40. If no container is found, the sprite's own id and flags
      // stay.
      if (sprite->parentId != 0) {
        CSprite* holder = dynamic_cast<CSprite*>(host->FindObject(sprite->parentId));
        if (!holder) holder = host->FindContainerOf(t);
        if (holder) {
          t = holder->id;
          flags = holder->extraMode;
        }
      }
    }
  }
  requestTarget = t;
  SetExtraMode(flags);
  return 1;
}

// Without now, the abort is only noted and Update carries it out; it can then be held back while
// the scene has yet to answer.
int32_t CDialogControl::Abort(CQelSound* sound, int32_t now) {
  if (now)
    AbortNow(sound);
  else
    abortFlag = 1;
  return 1;
}

void CDialogControl::AbortNow(CQelSound* sound) {
  if (IsLineRunning(sound)) {
    if (sound) sound->StopVoice();
    StopLineTimer();
  }
  // The line is over: a voice flag left set would make the control look busy
  // to every later request until something tests the line again.
  voiceStarted = 0;
  grace = 0;
  // StopTalking needs the speaker records and the hero pointer, which the two release calls below
  // drop.
  StopTalking();
  state = DIALOG_STATE_IDLE;
  requestCode = 0;
  ReleaseSpeakers(0, 1);
  ReleaseHero();
}

int32_t CDialogControl::RequestSkipLine() {
  // The flag is set even if nothing is running; the next Update that gets to it clears it without
  // effect. The return value tells the caller whether the control was busy.
  skipFlag = 1;
  return IsBusyForRequest();
}

// ---- the result

const DialogLine& CDialogControl::CurrentEntry() const {
  // The index is capped at the last slot, so a lineIndex beyond the array still yields a valid
  // entry.
  return result.entries[std::min<int>(result.lineIndex, DialogResult::kMaxEntries - 1)];
}

int32_t CDialogControl::IsEventLine() const {
  const int32_t k = CurrentEntry().commandKind;
  // Kinds 6 to 10 repeat 1 to 5 with an event added: 6 names a character as 1 does, and 7 to 10
  // set the hero's mood to 0 to 3 as 2 to 5 do, but the scene hears of the line before it is
  // spoken.
  return k >= 6 && k <= 10 ? 1 : 0;
}

// With advance set, moves on from the line just spoken: to the next entry of result if there is
// one, else by telling the dialog engine what was finished. Without it, looks up a new request by
// its code. Both ways end in the same handling of options, text and silent nodes.
void CDialogControl::FillText(int32_t advance, int32_t code, int32_t value, uint32_t target, int32_t flags,
                              int32_t cont) {
  if (!dialogEngine) return;
  // Silent nodes are followed one after the other, but only so far: a cycle
  // of them would otherwise never end.
  for (int hops = 0;; ++hops) {
    if (advance) {
      // Tells the dialog engine which node was just finished, so it must be copied before result
      // is filled again.
      result.nodeId = CurrentEntry().nodeId;
      // The casts keep the subtraction signed: with count 0 the limit is -1 and the engine is
      // asked instead of stepping to an entry that is not there.
      if (static_cast<int>(result.lineIndex) < static_cast<int>(result.count) - 1) {
        ++result.lineIndex;
        speechFont->SetText(CurrentEntry().text);
        return;
      }
      // The state is still DIALOG_RESULT_CHOICES after an option's own lines, because ChoiceToLine
      // sets it; that is how the engine learns that an option was taken. Otherwise cont decides
      // whether the conversation goes on after the line.
      const uint32_t type = result.state == DIALOG_RESULT_CHOICES ? DIALOG_REQUEST_CHOSEN
                            : cont                                ? DIALOG_REQUEST_SPOKEN
                                                                  : DIALOG_REQUEST_SPOKEN_END;
      dialogEngine->HandleRequest(0, type, 0, 0, &result);
    } else if (code >= DIALOG_REQ_HOVER_FIRST && code <= DIALOG_REQ_HOVER_LAST) {
      // Hover text has its own font and returns early, so the text of speechFont stays untouched.
      dialogEngine->FillBlankLine(code, value, static_cast<int32_t>(target), flags, &result);
      hoverFont->SetText(result.entries[0].text);
      result.lineIndex = 0;
      return;
    } else {
      const auto a = static_cast<uint32_t>(value);
      switch (code) {
        case DIALOG_REQ_SLOT1: dialogEngine->HandleRequest(a, DIALOG_REQUEST_SLOT1, 0, 0, &result); break;
        case DIALOG_REQ_SLOT3: dialogEngine->HandleRequest(a, DIALOG_REQUEST_SLOT3, 0, 0, &result); break;
        case DIALOG_REQ_SLOT2: dialogEngine->HandleRequest(a, DIALOG_REQUEST_SLOT2, 0, 0, &result); break;
        case DIALOG_REQ_USE:
          dialogEngine->HandleRequest(a, DIALOG_REQUEST_USE, target, static_cast<uint32_t>(flags), &result);
          break;
        case DIALOG_REQ_LINES_FIXED:
        case DIALOG_REQ_LINES:
        case DIALOG_REQ_CAPTION:
        case DIALOG_REQ_TEXT:
        case DIALOG_REQ_ONE_LINE: dialogEngine->FillTextRecord(a, &result); break;
        default: result.lineIndex = 0; return;
      }
    }
    if (result.state == DIALOG_RESULT_CHOICES) {
      const int n = std::min<int>(result.count, kChoiceFonts);
      for (int i = 0; i < n; ++i) choiceFonts[static_cast<size_t>(i)]->SetText(result.entries[i].text);
      result.lineIndex = 0;
      DrawChoices(nullptr, POINT{kMargin, 450}, -1);
    } else {
      speechFont->SetText(result.entries[0].text);
      result.lineIndex = 0;
    }
    if (result.state != DIALOG_RESULT_SILENT) return;
    // The limit turns the result into an ended one without entries, so the caller sees an end and
    // not a silent node.
    if (hops >= CDialogEngine::kMaxSilentHops) {
      result.state = DIALOG_RESULT_ENDED;
      result.count = 0;
      return;
    }
    advance = 1;
  }
}

// ---- one frame

int32_t CDialogControl::Update(CQelDraw* draw, CQelSound* sound) {
  // A hidden control does nothing at all: a pending fetch, an abort or a skip stays noted until it
  // is visible again.
  if (!visible) return 1;
  // The fetch comes before StepState, whose start states already decide by the new result.
  if (fillPending) {
    fillPending = 0;
    FillText(0, requestCode, requestValue, requestTarget, extraMode, 1);
  }
  LipSync(sound);
  // Returning here leaves abortFlag and skipFlag set until the scene has answered.
  if (state == DIALOG_STATE_WAITING) return 1;
  // In the two resume states the abort waits one more Update, so the answer is first worked off by
  // StepState.
  if (abortFlag && state != DIALOG_STATE_RESUME_SPEAK && state != DIALOG_STATE_RESUME) {
    abortFlag = 0;
    AbortNow(sound);
    return 1;
  }
  if (skipFlag) {
    skipFlag = 0;
    // Without sound, the stopped timer lets StepState move on in this same Update. With a voice,
    // IsLineRunning must first see it finished and, unless already in it, go through its short
    // closing pause.
    if (IsLineRunning(sound)) {
      if (sound) sound->StopVoice();
      StopLineTimer();
    }
  }
  return StepState(draw, sound);
}

void CDialogControl::TakeInput() {
  // A secondary control leaves the player's input and cursor to others.
  if (secondary || !host) return;
  host->SetUserInputEnabled(0, 0);
  host->ShowCursor(0, 0);
}

void CDialogControl::Speak(CQelSound* sound) {
  StartTalking();
  const DialogLine& line = CurrentEntry();
  PlayLineVoice(sound, line.speechId, line.lineIndex);
}

void CDialogControl::Caption(CQelDraw* draw) {
  if (showText) DrawSpeech(draw, GetBubbleAnchor());
}

void CDialogControl::FixedCaption(CQelDraw* draw) {
  if (showText) DrawSpeech(draw, fixedTextPosition);
}

void CDialogControl::PostEvent(int32_t kind) {
  // The state is set before the post, because Request would refuse an answer given during the call
  // if the control still looked busy. Callers set savedState beforehand; it is where
  // DIALOG_STATE_RESUME leads. Kind 1 announces a line, kind 0 reports it spoken.
  state = DIALOG_STATE_WAITING;
  DialogLineState line;
  line.choice = result.lineIndex;
  line.node = CurrentEntry().nodeId;
  line.value = CurrentEntry().commandValue;
  const int32_t queued = host ? host->PostDialogEvent(line, kind, secondary) : 0;
  // No answer will come for a record the scene did not take: go on as if the
  // scene had answered at once.
  if (!queued) state = kind ? DIALOG_STATE_RESUME_SPEAK : DIALOG_STATE_RESUME;
}

// The next line of a conversation: an event line goes to the scene first,
// any other is spoken at once.
void CDialogControl::SpeakOrAnnounce(CQelDraw* draw, CQelSound* sound) {
  // An event line goes through these states: waiting after the first post,
  // DIALOG_STATE_RESUME_SPEAK, DIALOG_STATE_EVENT_LINE while it is spoken, waiting after the
  // second post, DIALOG_STATE_RESUME, and back to speaking, where the next line is fetched.
  if (IsEventLine()) {
    savedState = DIALOG_STATE_SPEAKING;
    PostEvent(1);
    return;
  }
  Speak(sound);
  Caption(draw);
}

int32_t CDialogControl::StepState(CQelDraw* draw, CQelSound* sound) {
  auto eventTo = [this](int32_t back) {
    savedState = back;
    PostEvent(1);
  };
  switch (state) {
    case DIALOG_STATE_IDLE: return 1;
    case DIALOG_STATE_HOVER: {
      CActionControl* selector = host ? host->GetActionControl() : nullptr;
      if (selector && selector->GetTarget())
        DrawHoverAt(draw, POINT{selector->x + host->GetScrollX() + 5, selector->y + 75});
      else
        DrawHoverCentred(draw, 520);
      return 1;
    }
    case DIALOG_STATE_START:
    case DIALOG_STATE_TEXT_START:
      // Request 13 starts from a node's lines, never from options.
      EnsureHero();
      if (IsLineRunning(sound)) {
        Caption(draw);
      } else if (state == DIALOG_STATE_START && result.state == DIALOG_RESULT_CHOICES) {
        state = DIALOG_STATE_CHOOSING;
        if (!secondary && host) {
          // Choosing needs a visible cursor while the scene's input stays off; HitTestChoices
          // reads the pointer fields directly.
          host->ShowCursor(1, 0);
          host->SetUserInputEnabled(0, 0);
        }
      } else if (IsOver()) {
        state = DIALOG_STATE_ENDING;
      } else {
        TakeInput();
        state = DIALOG_STATE_SPEAKING;
        SpeakOrAnnounce(draw, sound);
      }
      return 1;
    case DIALOG_STATE_SPEAKING:
      if (IsLineRunning(sound)) {
        Caption(draw);
        return 1;
      }
      // StopTalking looks up the speaker through the current entry, so it must run before FillText
      // replaces that entry.
      StopTalking();
      FillText(1, requestCode, requestValue, requestTarget, extraMode, 1);
      // The index tells new options from the further lines of an option already chosen, since both
      // carry the choices state. If a chosen option has two lines, the second arrives here with
      // lineIndex 1 and is spoken.
      if (result.state == DIALOG_RESULT_CHOICES && result.lineIndex == 0) {
        state = DIALOG_STATE_CHOOSING;
        if (!secondary && host) host->ShowCursor(1, 0);
      } else if (IsOver()) {
        state = DIALOG_STATE_ENDING;
      } else {
        SpeakOrAnnounce(draw, sound);
      }
      return 1;
    case DIALOG_STATE_CHOOSING: {
      int32_t hovered = -1;
      if (HitTestChoices(&hovered)) {
        state = DIALOG_STATE_CHOSEN;
        return 1;
      }
      if (cursor) cursor->SetKind(hovered >= 0 ? CURSOR_ACTIVE : CURSOR_NORMAL);
      DrawChoices(draw, POINT{kMargin, 450}, hovered);
      return 1;
    }
    case DIALOG_STATE_CHOSEN:
      if (IsLineRunning(sound)) {
        Caption(draw);
        return 1;
      }
      if (!secondary && host) host->ShowCursor(0, 0);
      ChoiceToLine();
      state = DIALOG_STATE_SPEAKING;
      if (IsEventLine())
        eventTo(DIALOG_STATE_SPEAKING);
      else
        Speak(sound);
      return 1;
    case DIALOG_STATE_ENDING:
      if (!IsLineRunning(sound)) {
        // Must come before the releases, which drop the speaker records and the hero it works on.
        StopTalking();
        state = DIALOG_STATE_IDLE;
      }
      ReleaseSpeakers(0, 1);
      ReleaseHero();
      return 1;
    case DIALOG_STATE_SINGLE_FIXED_START:
    case DIALOG_STATE_SINGLE_START: {
      const bool fixed = state == DIALOG_STATE_SINGLE_FIXED_START;
      EnsureHero();
      if (IsLineRunning(sound)) {
        fixed ? FixedCaption(draw) : Caption(draw);
      } else if (IsOver()) {
        state = DIALOG_STATE_ENDING;
      } else {
        state = fixed ? DIALOG_STATE_SINGLE_FIXED : DIALOG_STATE_SINGLE;
        TakeInput();
        if (IsEventLine()) {
          eventTo(state);
        } else {
          const DialogLine& line = CurrentEntry();
          PlayLineVoice(sound, line.speechId, line.lineIndex);
          fixed ? FixedCaption(draw) : Caption(draw);
        }
      }
      return 1;
    }
    case DIALOG_STATE_SINGLE_FIXED:
    case DIALOG_STATE_SINGLE: {
      const bool fixed = state == DIALOG_STATE_SINGLE_FIXED;
      if (IsLineRunning(sound)) {
        fixed ? FixedCaption(draw) : Caption(draw);
        return 1;
      }
      StopTalking();
      // The last argument 0 reports the line to the engine as the end of its exchange, unlike in a
      // conversation, where it is 1.
      FillText(1, requestCode, requestValue, requestTarget, extraMode, 0);
      if (IsOver()) {
        state = DIALOG_STATE_ENDING;
      } else if (IsEventLine()) {
        eventTo(state);
      } else {
        Speak(sound);
        fixed ? FixedCaption(draw) : Caption(draw);
      }
      return 1;
    }
    case DIALOG_STATE_CAPTION: DrawSpeech(draw, fixedTextPosition); return 1;
    case DIALOG_STATE_ONE_LINE_START:
      EnsureHero();
      if (IsLineRunning(sound)) {
        Caption(draw);
      } else if (IsOver()) {
        state = DIALOG_STATE_ENDING;
      } else {
        TakeInput();
        // Set before the line starts, so that the end of the line, with or without an event, leads
        // to the ending and no next line is fetched.
        savedState = DIALOG_STATE_ENDING;
        state = DIALOG_STATE_ONE_LINE;
        if (IsEventLine()) {
          PostEvent(1);
        } else {
          Speak(sound);
          Caption(draw);
        }
      }
      return 1;
    case DIALOG_STATE_ONE_LINE:
      if (!IsLineRunning(sound)) state = savedState;
      return 1;
    case DIALOG_STATE_RESUME_SPEAK:
      state = DIALOG_STATE_EVENT_LINE;
      Speak(sound);
      return 1;
    case DIALOG_STATE_RESUME: state = savedState; return 1;
    case DIALOG_STATE_WAITING: return 1;
    case DIALOG_STATE_EVENT_LINE:
      if (IsLineRunning(sound)) {
        // savedState still holds the state the event line came from, which tells whether its text
        // belongs at the fixed position.
        savedState == DIALOG_STATE_SINGLE_FIXED ? FixedCaption(draw) : Caption(draw);
        return 1;
      }
      StopTalking();
      PostEvent(0);
      return 1;
    default: return 0;
  }
}

// ---- options

int32_t CDialogControl::HitTestChoices(int32_t* hovered) {
  *hovered = -1;
  const int n = std::min<int>(result.count, kChoiceFonts);
  for (int i = 0; i < n; ++i) {
    if (choiceFonts[static_cast<size_t>(i)]->HitTest(pointerX, pointerY, 0)) {
      *hovered = i;
      break;
    }
  }
  // A hovered option without a click still comes back through hovered, for the highlight and the
  // cursor.
  if (*hovered < 0 || !(buttons & kClickBit)) return 0;
  speechFont->SetText(result.entries[*hovered].text);
  // The chosen option becomes the current entry; ChoiceToLine reads its node from there.
  result.lineIndex = static_cast<uint8_t>(*hovered);
  return 1;
}

void CDialogControl::ChoiceToLine() {
  // Taken first, because FillTextRecord overwrites the entries.
  const uint32_t chosen = CurrentEntry().nodeId;
  if (dialogEngine) dialogEngine->FillTextRecord(chosen, &result);
  // Set after the record is filled, so that FillText later reports the option as chosen and not as
  // an ordinary line.
  result.state = DIALOG_RESULT_CHOICES;
  result.lineIndex = 0;
  speechFont->SetText(result.entries[0].text);
}

// ---- layout

POINT CDialogControl::GetBubbleAnchor() {
  const DialogLine& line = CurrentEntry();
  if (IsCharacterKind(line.commandKind)) {
    auto* sprite = host ? dynamic_cast<CSprite*>(host->FindObject(static_cast<uint32_t>(line.commandValue))) : nullptr;
    if (!sprite) return POINT{400, 300};
    // Changes how the text wraps, so it has to happen before DrawSpeech measures the font; Caption
    // ensures this by passing the anchor as an argument.
    speechFont->SetLineLength(kSpeechLineLength);
    // Only -1 in both fields means that the sprite has no text position of its own.
    if (sprite->extraX != -1 || sprite->extraY != -1) return POINT{sprite->extraX, sprite->extraY};
    // The middle of the sprite's top edge: x 200 and a screenRect 80 wide give 240.
    return POINT{sprite->x + (sprite->screenRect.right - sprite->screenRect.left) / 2, sprite->y};
  }
  speechFont->SetLineLength(kHoverLineLength);
  return POINT{400, 520};
}

POINT CDialogControl::PlaceBubble(CQelDraw* draw, POINT anchor, int32_t width, int32_t height) const {
  int32_t sx = 0, sy = 0, screenW = 800, screenH = 600;
  if (draw) {
    const CClipper& clip = draw->GetClipper();
    sx = clip.scrollX;
    sy = clip.scrollY;
    screenW = draw->GetWidth();
    screenH = draw->GetHeight();
  }
  // The anchor is the middle of the text's bottom edge, and the result is its top left corner on
  // the screen. Without scrolling, the anchor (400, 520) and a text of 200 by 60 give (300, 460),
  // provided that this keeps clear of the margins.
  int32_t x = anchor.x - width / 2 - sx;
  const int32_t bottom = anchor.y - sy;
  int32_t top = bottom - height;
  if (top < kMargin)
    top = kMargin;
  else if (bottom > screenH - kMargin)
    top = screenH - kMargin - height;
  if (x < kMargin)
    x = kMargin;
  else if (x + width > screenW - kMargin)
    x = screenW - kMargin - width;
  return POINT{x, top};
}

void CDialogControl::DrawSpeech(CQelDraw* draw, POINT anchor) {
  CFont& f = *speechFont;
  const POINT at = PlaceBubble(draw, anchor, f.GetWidth(), f.GetTextHeight());
  f.SetPosition(at.x, at.y);
  if (!draw) return;
  f.SetColor(draw->MakeColor(result.red, result.green, result.blue));
  f.Draw(draw);
}

void CDialogControl::DrawHoverAt(CQelDraw* draw, POINT anchor) {
  CFont& f = *hoverFont;
  const POINT at = PlaceBubble(draw, anchor, f.GetWidth(), f.GetTextHeight());
  f.SetPosition(at.x, at.y);
  if (!draw) return;
  f.SetColor(draw->MakeColor(255, 255, 160));
  f.Draw(draw);
}

void CDialogControl::DrawHoverCentred(CQelDraw* draw, int32_t bottom) {
  CFont& f = *hoverFont;
  const int32_t screenW = draw ? draw->GetWidth() : 800;
  f.SetPosition((screenW - f.GetWidth()) / 2, bottom - f.GetTextHeight());
  if (!draw) return;
  f.SetColor(draw->MakeColor(255, 255, 160));
  f.Draw(draw);
}

// Places the options bottom-up from `at` (also without a display, so that the
// hit test of the first frame finds them where they will be drawn).
void CDialogControl::DrawChoices(CQelDraw* draw, POINT at, int32_t hovered) {
  const int n = std::min<int>(result.count, kChoiceFonts);
  int32_t bottom = at.y;
  for (int i = n - 1; i >= 0; --i) {
    CFont& f = *choiceFonts[static_cast<size_t>(i)];
    // With option heights 20, 40 and 20 and a bottom of 450, the tops are 430 for the last, then
    // 390 and 370.
    const int32_t top = bottom - f.GetTextHeight();
    f.SetPosition(at.x, top);
    bottom = top;
    if (!draw) continue;
    f.SetColor(i == hovered ? draw->MakeColor(255, 64, 64) : draw->MakeColor(255, 255, 160));
    f.Draw(draw);
  }
}

// ---- the voice archive

// Bit 1 of the disc number is the first disc's archive, else bit 2 the
// second's; scenes pass only 1 or 2, and 3 reads the first disc's voices for
// the index and for the lines alike.
std::string CDialogControl::VoiceArchivePath(int32_t forDisc) const {
  // An empty path means that there is no host, no path builder or no such disc; OpenVoiceArchive
  // refuses it.
  const IResourcePathBuilder* paths = host ? host->GetResourcePaths() : nullptr;
  if (!paths) return {};
  if (forDisc & 1) return paths->BuildResourcePath(1, "K46", ".KRF");
  if (forDisc & 2) return paths->BuildResourcePath(2, "K47", ".KRF");
  return {};
}

void CDialogControl::SetDisc(int32_t newDisc) {
  // Both fields must match: after a failed read indexedDisc_ is 0, so the same disc is not skipped
  // the next time.
  if (newDisc == disc && newDisc == indexedDisc_) return;
  if (!(newDisc & 3)) return;
  disc = newDisc;
  voiceIndex.clear();
  // An archive that cannot be read leaves the index empty (every line beeps)
  // and is tried again at the next scene entry.
  indexedDisc_ = 0;
  if (!OpenVoiceArchive(VoiceArchivePath(newDisc))) return;
  voiceIndex = ReadVoiceIndex(*voiceArchive);
  ++voiceIndexReads;
  CloseVoiceArchive();
  indexedDisc_ = newDisc;
}

// The directory starts with its size in bytes, then holds for each line an id, a one-byte part
// count and the part sizes, in little-endian order. Offsets are not stored but summed up, as the
// parts follow the directory back to back. With a directory of 13 bytes, holding one line with
// parts of 100 and 50 bytes, the parts start at 17 and 117.
std::vector<VoiceIndexEntry> CDialogControl::ReadVoiceIndex(plat::IFile& file) {
  std::vector<VoiceIndexEntry> entries;
  auto readU32 = [&file](uint32_t& v) {
    uint8_t b[4];
    if (!file.ReadExact(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
        static_cast<uint32_t>(b[3]) << 24;
    return true;
  };
  if (!file.Seek(0)) return entries;
  uint32_t dirSize = 0;
  if (!readU32(dirSize)) return entries;
  const uint64_t dirEnd = 4 + static_cast<uint64_t>(dirSize);
  uint64_t next = dirEnd;
  while (file.Tell() < dirEnd) {
    VoiceIndexEntry e;
    uint8_t parts = 0;
    if (!readU32(e.speechId) || !file.ReadExact(&parts, 1)) break;
    bool complete = true;
    for (uint8_t k = 0; k < parts; ++k) {
      uint32_t partSize = 0;
      if (!readU32(partSize)) {
        complete = false;
        break;
      }
      e.sizes.push_back(partSize);
      e.offsets.push_back(next);
      next += partSize;
    }
    // A cut-off entry is dropped whole, so sizes and offsets stay the same length; the entries
    // before it are kept.
    if (!complete) break;
    entries.push_back(std::move(e));
  }
  return entries;
}

int32_t CDialogControl::OpenVoiceArchive(const std::string& path) {
  voiceArchive.reset();
  if (path.empty()) return 0;
  voiceArchive = plat::OpenRead(path);
  return voiceArchive ? 1 : 0;
}

int32_t CDialogControl::CloseVoiceArchive() {
  voiceArchive.reset();
  return 1;
}

// Returns the size of part k and its offset. An unknown id or a part out of range gives 0 and
// leaves offset unchanged; with duplicate ids the first entry counts.
uint32_t CDialogControl::SeekVoice(SpeechId id, uint32_t k, uint64_t* offset) const {
  for (const VoiceIndexEntry& e : voiceIndex) {
    if (e.speechId != id) continue;
    if (k >= e.sizes.size()) return 0;
    *offset = e.offsets[k];
    return e.sizes[k];
  }
  return 0;
}

// ---- timing

int32_t CDialogControl::PlayLineVoice(CQelSound* sound, SpeechId id, uint32_t k) {
  if (voiceStarted) return 0;
  // A line without a voice id starts neither voice nor timer, so it does not hold up the next
  // step.
  if (id == 0) return 1;
  if (sound && sound->IsAvailable()) {
    if (!(disc & 3)) return 0;
    uint64_t offset = 0;
    uint32_t partSize = 0;
    int32_t played = 0;
    if (OpenVoiceArchive(VoiceArchivePath(disc))) {
      partSize = SeekVoice(id, k, &offset);
      if (partSize != 0) {
        // A window onto the part: the voice reads its bytes by position and
        // can never run into the next line, whatever the directory claims.
        plat::SubFile part(*voiceArchive, offset, partSize);
        // The window and the archive last only until this block is left and the archive is closed,
        // so PlayVoice must not keep a pointer to either.
        played = sound->PlayVoice(&part, partSize, 1);
      }
    }
    // A missing voice beeps and still sets voiceStarted, so the line is closed by IsLineRunning in
    // the same way as a played one.
    if (partSize == 0 || !played) plat::Beep();
    CloseVoiceArchive();
    voiceStarted = 1;
    grace = 0;
  }
  StartLineTimer(0);
  return 1;
}

void CDialogControl::StartLineTimer(int32_t shortOne) {
  // A running timer is not restarted; to change its length, StopLineTimer must come first, as in
  // IsLineRunning.
  if (lineTimerRunning && lineTimer.running) return;
  lineTimer.Start(shortOne ? 1u : static_cast<uint32_t>(lineDuration));
  lineTimerRunning = 1;
}

int32_t CDialogControl::LineTimerRunning() {
  if (!lineTimerRunning) return 0;
  // The query also clears a timer that has run out, so the next StartLineTimer takes effect.
  if (lineTimer.IsExpired()) {
    lineTimerRunning = 0;
    lineTimer.Stop();
    return 0;
  }
  return 1;
}

void CDialogControl::StopLineTimer() {
  lineTimer.Stop();
  lineTimerRunning = 0;
}

// Testing a line also moves it along. With sound, the first test after the voice ends starts a 1
// ms timer and sets grace, and the line still counts as running; a later test, with that timer
// expired, clears voiceStarted and reports the end. Without sound the line timer alone decides.
int32_t CDialogControl::IsLineRunning(CQelSound* sound) {
  if (!sound || !sound->IsAvailable()) return LineTimerRunning();
  if (!voiceStarted) return 0;
  if (grace) {
    if (LineTimerRunning()) return 1;
    voiceStarted = 0;
    grace = 0;
    StopLineTimer();
    return 0;
  }
  if (sound->IsVoiceFinished()) {
    StopLineTimer();
    StartLineTimer(1);
    grace = 1;
    return 1;
  }
  return 1;
}

// ---- speakers

CAnimation* CDialogControl::SceneAnimation(uint32_t objectId) {
  if (!host || objectId == 0) return nullptr;
  return dynamic_cast<CAnimation*>(host->FindObject(objectId));
}

SpeakerRecord* CDialogControl::FindSpeaker(uint32_t objectId) {
  // Lines name a single animation while records are kept per container, so the search goes by
  // membership.
  for (auto& [key, record] : speakers)
    if (record->container && record->container->Contains(objectId)) return record.get();
  return nullptr;
}

SpeakerRecord* CDialogControl::GetSpeaker(uint32_t objectId) {
  CContainer* container = host ? host->FindContainerOf(objectId) : nullptr;
  if (!container) return nullptr;
  auto it = speakers.find(container->id);
  if (it != speakers.end()) {
    // Looked up again for each line, so a change of the container's main member is picked up.
    it->second->main = SceneAnimation(container->GetMainMemberId());
    return it->second.get();
  }
  auto record = std::make_unique<SpeakerRecord>();
  record->container = container;
  // Must come before the hide, or the hidden state would be saved. ReleaseSpeakers undoes this by
  // unlocking first and then restoring.
  container->SaveVisibility();
  container->SetVisible(0, 0);
  record->main = SceneAnimation(container->GetMainMemberId());
  container->LockVisibility();
  SpeakerRecord* raw = record.get();
  speakers[container->id] = std::move(record);
  return raw;
}

void CDialogControl::ReleaseSpeakers(uint32_t objectId, int32_t all) {
  auto release = [](SpeakerRecord& r) {
    for (CAnimation* a : {r.current, r.silent, r.main})
      if (a) a->SetPlayState(ANIM_STOPPED);
    if (r.container) {
      r.container->UnlockVisibility();
      r.container->RestoreVisibility();
    }
  };
  if (all) {
    for (auto& [key, record] : speakers) release(*record);
    speakers.clear();
    return;
  }
  for (auto it = speakers.begin(); it != speakers.end(); ++it) {
    if (it->second->container && it->second->container->Contains(objectId)) {
      release(*it->second);
      // erase makes the iterator invalid, so the loop has to be left at once.
      speakers.erase(it);
      return;
    }
  }
}

void CDialogControl::StartTalking() {
  const DialogLine& line = CurrentEntry();
  const int32_t k = line.commandKind;
  if (IsCharacterKind(k)) {
    const auto value = static_cast<uint32_t>(line.commandValue);
    if (SpeakerRecord* s = GetSpeaker(value)) {
      Hide(s->main);
      Hide(s->silent);
      CAnimation* anim = SceneAnimation(value);
      if (s->current && s->current != anim) s->current->SetVisible(0, 1);
      s->current = anim;
      CAnimation* partner = anim ? SceneAnimation(anim->GetLinkedId()) : nullptr;
      // The linked animation is the silent partner of the talking one; without it the main
      // animation is shown during pauses.
      s->silent = partner ? partner : s->main;
      ShowPlaying(anim);
    }
  } else if (hero) {
    // The mood must be set before the request, which picks the kind from it: command kind 3 gives
    // mood 1, and action 8 then shows animation kind 13. Other command kinds keep the mood as it
    // is.
    if (k >= 2 && k <= 5)
      hero->SetMood(k - 2);
    else if (k >= 7 && k <= 10)
      hero->SetMood(k - 7);
    hero->RequestAction(8);
  }
  talking = 1;
}

void CDialogControl::StopTalking() {
  // Makes repeated calls harmless: the steps after a spoken event line call it again when talking
  // is already 0.
  if (!talking) return;
  talking = 0;
  const DialogLine& line = CurrentEntry();
  if (IsCharacterKind(line.commandKind)) {
    if (SpeakerRecord* s = FindSpeaker(static_cast<uint32_t>(line.commandValue))) {
      Hide(s->silent);
      if (s->current) {
        // Hidden only if a main animation can take its place; otherwise the speaker would vanish,
        // so it stays visible and just stops.
        if (s->main) s->current->SetVisible(0, 1);
        s->current->SetPlayState(ANIM_STOPPED);
      }
      ShowBlinking(s->main);
    }
  } else if (hero) {
    hero->RequestAction(9);
  }
}

void CDialogControl::LipSync(CQelSound* sound) {
  if (!sound || !sound->IsAvailable() || !voiceStarted || !talking) return;
  const int32_t silent = sound->IsVoiceSilent();
  const DialogLine& line = CurrentEntry();
  if (IsCharacterKind(line.commandKind)) {
    SpeakerRecord* s = FindSpeaker(static_cast<uint32_t>(line.commandValue));
    if (!s) return;
    CAnimation* showing = silent ? s->current : s->silent;
    CAnimation* wanted = silent ? s->silent : s->current;
    // Both are the same when the fallback for the silent animation is the talking one; swapping
    // would only hide and restart it.
    if (showing == wanted) return;
    if (showing && showing->visible) Hide(showing);
    if (wanted && !wanted->visible) silent ? ShowBlinking(wanted) : ShowPlaying(wanted);
    return;
  }
  if (!hero) return;
  const int32_t action = silent ? 9 : 8;
  // RequestAction restarts the hero's frame timer, so it is called only when the action changes
  // and not in every Update.
  if (hero->action != action) hero->RequestAction(action);
}

// ---- holding the hero

void CDialogControl::EnsureHero() {
  // The start states call this again while they wait for a running line; without the guard a
  // second call would save the talking action over the real one.
  if (holding_) return;
  holding_ = 1;
  hero = host ? host->GetHero() : nullptr;
  if (hero) {
    hero->LockVisibility();
    hero->SaveAction();
  }
  if (host) {
    // Must be read before TakeInput switches both off, which is why the start states call
    // EnsureHero first.
    savedInput = host->IsUserInputEnabled();
    savedCursor = host->IsCursorShown();
    host->ClearInputMark();
    host->ClearCursorMark();
  }
}

void CDialogControl::ReleaseHero() {
  if (!holding_) return;
  holding_ = 0;
  if (hero) {
    // Brings back the action and mood that SaveAction stored in EnsureHero, before the hero
    // pointer is dropped.
    hero->RestoreAction();
    hero->UnlockVisibility();
    hero = nullptr;
  }
  if (!host) return;
  // The marks were cleared in EnsureHero. One that is set by now keeps the value in force, and the
  // saved one is not put back.
  if (!host->GetInputMark()) host->SetUserInputEnabled(savedInput, 0);
  host->ClearInputMark();
  if (!host->GetCursorMark()) host->ShowCursor(savedCursor, 0);
  host->ClearCursorMark();
}
