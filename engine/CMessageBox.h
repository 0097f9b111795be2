#pragma once
#include <cstdint>
#include <string>

#include "engine/CAnimation.h"

class CButtonSprite;
class CCursor;
class CFont;

enum MessageBoxState : int32_t {
  MSGBOX_HIDDEN = 0,
  MSGBOX_WAITING = 1,
  MSGBOX_OPENING = 2,
  MSGBOX_CLOSING = 3,
};

// The game's own dialog box: opens by playing its frames forwards, shows a
// wrapped text and two buttons, waits for one of them and closes by playing
// its frames backwards. The owner polls the state and takes the result (1 the
// first button, 2 the second), then closes it with Show(0).
//
// Text font and buttons are optional: a box without them still opens, waits
// and closes.
class CMessageBox : public CAnimation {
 public:
  CMessageBox();
  ~CMessageBox() override;

  int32_t Update() override;
  int32_t SetPosition(int32_t x, int32_t y) override;
  int32_t Draw(CQelDraw* draw) override;
  virtual int32_t Show(int32_t show);

  int32_t SetFirstButton(CButtonSprite* button, int32_t dx, int32_t dy);
  int32_t SetSecondButton(CButtonSprite* button, int32_t dx, int32_t dy);
  CButtonSprite* GetFirstButton() const { return firstButton; }
  CButtonSprite* GetSecondButton() const { return secondButton; }
  int32_t SetTextFont(CFont* font);
  CFont* GetTextFont() const { return textFont; }
  void SetCursor(CCursor* c) { cursor = c; }

  int32_t SetText(const std::string& message);
  int32_t SetLineLength(int32_t n);
  int32_t SetTextOffset(int32_t y);
  int32_t SetShadow(int32_t on);
  int32_t SetButtonsEnabled(int32_t on);
  void SetState(int32_t s) { state = s; }
  int32_t GetState() const { return state; }
  void SetResult(int32_t r) { result = r; }
  int32_t TakeResult(int32_t clear);

  CButtonSprite* firstButton = nullptr;
  CButtonSprite* secondButton = nullptr;
  CFont* textFont = nullptr;
  CCursor* cursor = nullptr;
  int32_t firstDx = 0, firstDy = 0;
  int32_t secondDx = 0, secondDy = 0;
  int32_t textOffset = 0;
  int32_t state = MSGBOX_HIDDEN;
  int32_t result = 0;
  int32_t shadow = 0;
  std::string message;
  int32_t lineLength = 30;
  int32_t buttonsEnabled = 1;

 private:
  int32_t InstallButton(CButtonSprite* button, int32_t dx, int32_t dy);
  void PlaceText();
  void ShowParts(int32_t on);
};
