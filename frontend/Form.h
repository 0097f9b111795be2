#pragma once
// The front-end's small form runtime on the platform layer: one top-level
// window of the form's size (borderless, fixed, centred, titled with the
// caption), pictures and text captions drawn on a face colour, a click as a
// left press and release inside the same enabled control, the hand pointer
// over what can be clicked, and Escape or the window manager's close to end.
#include <functional>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/Rect.h"
#include "platform/Surface16.h"
#include "platform/Window.h"

namespace frontend {

// Colours of the form, 5-6-5.
constexpr uint16_t kFaceColour = 0xC618;        // light grey
constexpr uint16_t kNavy = 0x0010;              // (0, 0, 128)
constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kDisabledTextColour = 0x8410;  // grey (128, 128, 128)

struct FormControl {
  plat::Rect rect;
  // A picture drawn at the rectangle's top-left, or a caption.
  const plat::Surface16* picture = nullptr;
  std::string text;  // UTF-8
  const plat::Font* font = nullptr;
  uint16_t colour = kBlack;
  // Captions are centred across; down, they start at the top unless this is set.
  bool centreDown = false;
  // Has a click handler: the pointer is a hand over it while it is enabled.
  bool clickable = false;
  bool enabled = true;
};

class Form {
 public:
  Form(std::string caption, int width, int height);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  int Add(const FormControl& control);
  FormControl& Control(int index) { return controls_[static_cast<size_t>(index)]; }
  // The enabled control with a click handler under the point, or -1.
  int ClickableAt(int x, int y) const;
  int ControlAt(int x, int y) const;

  // Opens the window and runs until it is closed; onClick gets each click.
  // 0 once the window has closed, 1 when it could not be opened.
  int Run(const std::function<void(int control)>& onClick);
  // Closes the window (from onClick); its queued input is dropped with it.
  void Close();

  // The whole form as it is drawn.
  void Paint(plat::Surface16& out) const;

 private:
  static intptr_t Proc(plat::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  intptr_t Handle(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void FollowPointer();
  void Present();
  void ArmReaping();

  std::string caption_;
  int width_, height_;
  std::vector<FormControl> controls_;
  std::function<void(int)> onClick_;
  plat::WindowId window_ = 0;
  uint32_t reapTimer_ = 0;
  int pressed_ = -1;
  int hover_ = -2;
  bool dirty_ = true;
  plat::Surface16 screen_;
};

}  // namespace frontend
