/*
 * Runs one form's window from opening to close. Run creates the window, then sleeps until mouse
 * data or a message arrives, and after each wake updates the pointer shape and redraws if
 * something is dirty. Window messages come in through the static Proc, which finds the form by
 * g_running and passes them to Handle, where a press and release become an onClick call. Controls
 * are known by their index in one vector, whose order decides both drawing and which control a
 * point hits.
 */
#include "frontend/Form.h"

#include <cstdio>

#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/MotionSource.h"
#include "platform/Spawn.h"
#include "platform/Window.h"

namespace frontend {

namespace {
constexpr const char* kClassName = "BrokelForm";
// Children that have ended are collected this often while the window stays.
constexpr uint32_t kReapPeriodMs = 500;
// One form runs at a time; the window procedure finds it here.
Form* g_running = nullptr;

void DrawCaption(plat::Surface16& out, const FormControl& c) {
  if (!c.font || c.text.empty() || c.rect.IsEmpty()) return;
  // The caption is clipped to its label, as a label draws.
  plat::Surface16 label;
  if (!label.Create(c.rect.Width(), c.rect.Height(), out.Is565())) return;
  label.Fill(nullptr, kFaceColour);
  const plat::Point size = c.font->Measure(c.text);
  // A caption wider than its label gives a negative x, so both ends are cut evenly: width 50 and
  // text 60 start at -5.
  const int x = (c.rect.Width() - size.x) / 2;
  const int y = c.centreDown ? (c.rect.Height() - size.y) / 2 : 0;
  c.font->Draw(label, x, y, c.text, c.enabled ? c.colour : kDisabledTextColour);
  plat::Surface16::Copy(out, c.rect, label, label.Bounds(), nullptr);
}
}  // namespace

Form::Form(std::string caption, int width, int height) : caption_(std::move(caption)), width_(width), height_(height) {}

Form::~Form() {
  // Keeps Proc from reaching a form that no longer exists.
  if (g_running == this) g_running = nullptr;
}

// The returned index is the control's identity for Control, ClickableAt and onClick. It stays
// valid because nothing removes controls, but a reference from Control may dangle after another
// Add.
int Form::Add(const FormControl& control) {
  controls_.push_back(control);
  dirty_ = true;
  return static_cast<int>(controls_.size()) - 1;
}

int Form::ControlAt(int x, int y) const {
  // Goes backwards because Paint draws later controls over earlier ones, so the topmost is found
  // first. The test comes before the decrement, which keeps the unsigned index from wrapping on an
  // empty list.
  for (size_t i = controls_.size(); i-- > 0;)
    if (controls_[i].rect.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

// Judges only the topmost control: one that is disabled or not clickable hides a clickable one
// beneath it.
int Form::ClickableAt(int x, int y) const {
  const int i = ControlAt(x, y);
  if (i < 0) return -1;
  const FormControl& c = controls_[static_cast<size_t>(i)];
  return c.clickable && c.enabled ? i : -1;
}

void Form::Paint(plat::Surface16& out) const {
  out.Fill(nullptr, kFaceColour);
  for (const FormControl& c : controls_) {
    if (c.picture && c.picture->IsCreated()) {
      // The drawn size is the picture's own, while hits are tested against the control's
      // rectangle, so the two should agree.
      const plat::Rect dst{c.rect.left, c.rect.top, c.rect.left + c.picture->Width(), c.rect.top + c.picture->Height()};
      plat::Surface16::Copy(out, dst, *c.picture, c.picture->Bounds(), nullptr);
    } else {
      DrawCaption(out, c);
    }
  }
}

void Form::Present() {
  if (!dirty_ || !screen_.IsCreated()) return;
  dirty_ = false;
  Paint(screen_);
  plat::GetBackend().PresentFrame(screen_.Pixels(), screen_.Width(), screen_.Height(), screen_.Pitch(), true);
}

void Form::FollowPointer() {
  int x = 0, y = 0;
  plat::GetBackend().GetPointerPosition(&x, &y);
  const int over = ClickableAt(x, y);
  if (over == hover_) return;
  hover_ = over;
  plat::GetBackend().SetPointerShape(over >= 0 ? plat::PointerShape::kHand : plat::PointerShape::kArrow);
}

// Destroying the window leads to the destroy message, whose quit message ends the loop in Run.
void Form::Close() {
  if (window_ && plat::IsWindow(window_)) plat::DestroyWindow(window_);
}

// The timer fires once, so its callback arms the next one. reapTimer_ then names the pending
// timer, which Run must kill because the callback holds this.
void Form::ArmReaping() {
  reapTimer_ = plat::SetOneShotTimer(kReapPeriodMs, [this](uint32_t) {
    plat::ReapChildren();
    ArmReaping();
  });
}

intptr_t Form::Proc(plat::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Until CreateWindow has returned, window_ is not set, so any message sent earlier takes the
  // default path below.
  if (g_running && g_running->window_ == window) return g_running->Handle(message, wParam, lParam);
  if (message == plat::kMsgDestroy) plat::PostQuitMessage(0);
  return plat::DefWindowProc(window, message, wParam, lParam);
}

intptr_t Form::Handle(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The signed cast keeps points left of or above the window negative: 0xFFFF becomes -1, not
  // 65535.
  const int x = static_cast<int16_t>(plat::LowWord(static_cast<uintptr_t>(lParam)));
  const int y = static_cast<int16_t>(plat::HighWord(static_cast<uintptr_t>(lParam)));
  switch (message) {
    case plat::kMsgLButtonDown:
      pressed_ = ClickableAt(x, y);
      return 0;
    case plat::kMsgLButtonUp: {
      const int pressed = pressed_;
      // Cleared before the callback runs, so each press can give one click at most.
      pressed_ = -1;
      // The state may have changed since the press: judged again here.
      if (pressed >= 0 && ClickableAt(x, y) == pressed && onClick_) onClick_(pressed);
      return 0;
    }
    case plat::kMsgKeyDown:
      if (wParam == plat::kKeyEscape) Close();
      return 0;
    case plat::kMsgDestroy:
      plat::PostQuitMessage(0);
      return 0;
    default:
      return plat::DefWindowProc(window_, message, wParam, lParam);
  }
}

int Form::Run(const std::function<void(int)>& onClick) {
  plat::Backend& backend = plat::GetBackend();
  onClick_ = onClick;
  pressed_ = -1;
  // Neither an index nor -1, so the first FollowPointer is sure to set the shape.
  hover_ = -2;
  dirty_ = true;
  // No double clicks: a quick second click is a click of its own.
  if (!plat::RegisterWindowClass(kClassName, &Form::Proc, 0)) return 1;
  g_running = this;
  backend.SetWindowLook(plat::WindowLook::kDialog);
  window_ = plat::CreateWindow(kClassName, caption_, plat::kStylePopup | plat::kStyleVisible, 0, 0, width_, height_, 0);
  const bool opened = window_ != 0 && backend.AwaitWindow() && screen_.Create(width_, height_, true);
  if (!opened) {
    if (window_) plat::DestroyWindow(window_);
    plat::Msg m;
    // Empties the queue, since a quit message left from the destroyed window would end the next
    // form's loop at once.
    while (plat::PeekMessage(&m, true)) {
    }
    window_ = 0;
    g_running = nullptr;
    plat::UnregisterWindowClass(kClassName);
    return 1;
  }

  plat::MotionSource& mouse = plat::SystemMouse();
  mouse.Flush();
  mouse.SetAcquired(true);
  ArmReaping();

  FollowPointer();
  Present();
  plat::AutoResetEvent* events[1] = {&mouse.DataEvent()};
  bool quit = false;
  while (!quit) {
    const int r = plat::WaitEventsOrMessage(std::span<plat::AutoResetEvent* const>(events, 1), plat::kInfinite);
    if (r == 0) {
      plat::MotionItem item;
      // The items themselves are thrown away: they serve to wake the loop, and FollowPointer asks
      // for the position afresh.
      while (mouse.Read(&item) == plat::MotionSource::kItem) {
      }
    } else if (r == 1) {
      plat::Msg m;
      while (!quit && plat::PeekMessage(&m, true)) {
        if (m.message == plat::kMsgQuit) quit = true;
        else plat::DispatchMessage(m);
      }
    }
    // Leaves before drawing, as the window is already gone.
    if (quit) break;
    FollowPointer();
    Present();
  }

  mouse.SetAcquired(false);
  plat::KillTimer(reapTimer_);
  reapTimer_ = 0;
  window_ = 0;
  g_running = nullptr;
  plat::UnregisterWindowClass(kClassName);
  plat::ReapChildren();
  return 0;
}

}  // namespace frontend
