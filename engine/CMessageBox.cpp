/*
 * Drives a dialog through four states: hidden, opening, waiting and closing. Show starts the
 * opening or closing animation, Draw steps it, and Update moves to the next state once finished is
 * set, so both must be called regularly. While waiting, Update turns button events into a result,
 * which stays until TakeResult clears it. Buttons and text keep offsets relative to the box and
 * are placed again whenever it moves.
 */
#include "engine/CMessageBox.h"

#include "engine/CBitmap.h"
#include "engine/CButtonSprite.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"

CMessageBox::CMessageBox() : CAnimation(CATEGORY_ELEMENT, KIND_MESSAGE_BOX) {
  world = 0;
  order = 0xFFFE;
  CAnimation::SetVisible(0, 0);
}

CMessageBox::~CMessageBox() = default;

int32_t CMessageBox::InstallButton(CButtonSprite* button, int32_t dx, int32_t dy) {
  if (!button) return 1;
  button->SetFrames(1, 2, 3, 1);
  button->SetVisible(0, 0);
  button->SetPosition(x + dx, y + dy);
  return 1;
}

int32_t CMessageBox::SetFirstButton(CButtonSprite* button, int32_t dx, int32_t dy) {
  firstButton = button;
  firstDx = dx;
  firstDy = dy;
  return InstallButton(button, dx, dy);
}

int32_t CMessageBox::SetSecondButton(CButtonSprite* button, int32_t dx, int32_t dy) {
  secondButton = button;
  secondDx = dx;
  secondDy = dy;
  return InstallButton(button, dx, dy);
}

int32_t CMessageBox::SetTextFont(CFont* font) {
  textFont = font;
  PlaceText();
  return 1;
}

// Centres the text across frame 1 and puts its lower edge at textOffset. With x 100, a frame 300
// wide and text 200 wide, it starts at 150; with y 50, offset 120 and height 40, its top is at
// 130. It must run again after any change of font, text or line length.
void CMessageBox::PlaceText() {
  if (!textFont) return;
  POINT size;
  GetFrameSize(&size, 1);
  textFont->SetPosition(x + (size.x - textFont->GetWidth()) / 2, y + textOffset - textFont->GetTextHeight());
}

int32_t CMessageBox::SetText(const std::string& text) {
  message = text;
  if (textFont) textFont->SetText(message);
  PlaceText();
  return 1;
}

int32_t CMessageBox::SetLineLength(int32_t n) {
  lineLength = n;
  if (textFont) textFont->SetLineLength(n);
  PlaceText();
  return 1;
}

int32_t CMessageBox::SetTextOffset(int32_t offset) {
  textOffset = offset;
  PlaceText();
  return 1;
}

int32_t CMessageBox::SetShadow(int32_t on) {
  shadow = on;
  return 1;
}

int32_t CMessageBox::SetButtonsEnabled(int32_t on) {
  if (firstButton) firstButton->EnableInput(on);
  if (secondButton) secondButton->EnableInput(on);
  buttonsEnabled = on;
  return 1;
}

// With clear 0 the result can be looked at and is kept for a later call.
int32_t CMessageBox::TakeResult(int32_t clear) {
  int32_t r = result;
  if (clear) result = 0;
  return r;
}

int32_t CMessageBox::SetPosition(int32_t nx, int32_t ny) {
  int32_t r = CAnimation::SetPosition(nx, ny);
  if (firstButton) firstButton->SetPosition(x + firstDx, y + firstDy);
  if (secondButton) secondButton->SetPosition(x + secondDx, y + secondDy);
  PlaceText();
  return r;
}

void CMessageBox::ShowParts(int32_t on) {
  if (firstButton) firstButton->SetVisible(on, 0);
  if (secondButton) secondButton->SetVisible(on, 0);
  if (textFont) textFont->SetVisible(on, 0);
}

int32_t CMessageBox::Show(int32_t show) {
  SetPlayCount(1);
  SetMode(ANIM_MODE_ALL);
  if (show) {
    CAnimation::SetVisible(1, 0);
    state = MSGBOX_OPENING;
    SetReverse(0);
    if (textFont) {
      // SetTextFont does not pass the message on, so a font attached after SetText receives it
      // here.
      textFont->SetText(message);
      textFont->SetLineLength(lineLength);
      PlaceText();
    }
  } else {
    // Buttons and text vanish at once, while the box itself stays visible until Update sees the
    // closing animation finished.
    ShowParts(0);
    state = MSGBOX_CLOSING;
    SetReverse(1);
  }
  SetFrame(static_cast<uint32_t>(GetFirstFrame()));
  SetPlayState(ANIM_PLAYING);
  return 1;
}

int32_t CMessageBox::Update() {
  switch (state) {
    case MSGBOX_WAITING: {
      if (cursor) {
        auto active = [](const CButtonSprite* b) {
          return b && (b->GetState() == 1 || b->GetState() == 2);  // pressed or hover
        };
        cursor->SetKind(active(firstButton) || active(secondButton) ? CURSOR_ACTIVE : CURSOR_NORMAL);
      }
      // The first button wins: when it reports an event, the second is not asked in this pass.
      if (firstButton && firstButton->TakeEvent() == 1)
        result = 1;
      else if (secondButton && secondButton->TakeEvent() == 1)
        result = 2;
      break;
    }
    case MSGBOX_OPENING:
      if (finished) {
        ShowParts(1);
        state = MSGBOX_WAITING;
      }
      break;
    case MSGBOX_CLOSING:
      if (finished) {
        CAnimation::SetVisible(0, 0);
        state = MSGBOX_HIDDEN;
      }
      break;
    default:
      break;
  }
  return 1;
}

int32_t CMessageBox::Draw(CQelDraw* draw) {
  if (state == MSGBOX_HIDDEN) return 1;
  if (state == MSGBOX_WAITING) SetFrame(static_cast<uint32_t>(GetLastFrame()));
  const int32_t savedTranslucent = translucent;
  translucent = 0;
  if (shadow) {
    const int32_t x0 = x, y0 = y;
    const int32_t savedSilhouette = silhouette;
    if (bitmap) bitmap->silhouetteColor = 0;
    // This is the override, so buttons and text shift by 10 along with the box. The saved x0 and
    // y0 bring everything back before the box itself is drawn.
    SetPosition(x0 + 10, y0 + 10);
    SetSilhouette(1);
    // The shadow steps the animation; the box then shows the same frame.
    CAnimation::Draw(draw);
    SetSilhouette(savedSilhouette);
    SetPosition(x0, y0);
    CSprite::Draw(draw);
  } else {
    CAnimation::Draw(draw);
  }
  translucent = savedTranslucent;
  // Drawn last, so the text lies over the box.
  if (textFont) textFont->Draw(draw);
  return 1;
}
