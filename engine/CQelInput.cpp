/*
 * Turns raw mouse motion and button messages into a pointer position and a word of button bits.
 * The button handlers set bits in the shared word, GetButtonState takes them, and a one-shot timer
 * adds the confirmed bit to a click after its release. ReadMouse drains the device and Move scales
 * each delta and clamps the pointer. SetBounds must have given a size before motion counts, since
 * a zero size holds the pointer at 0.
 */
#include "engine/CQelInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Input.h"

namespace {
// One word and one pending confirmation timer per button for the whole
// process, as the window messages that drive them are process-wide too.
uint32_t g_buttons = 0;
// Zero means that no timer is pending for that button.
uint32_t g_timer[2] = {0, 0};  // left, right

int32_t Clamp(int32_t v, int32_t size) { return std::max(0, std::min(v, size - 1)); }

// Bit positions of a button: shift 0 left, 8 right.
constexpr uint32_t kDown = 0x01, kClick = 0x02, kConfirmed = 0x04, kDouble = 0x08, kReleased = 0x10;

// A new press drops a click that nobody has taken yet.
void ButtonDown(int shift) {
  g_buttons &= ~(kClick << shift);
  g_buttons |= kDown << shift;
}

// The down bit is left as it is, so a release that follows counts in ButtonUp only if the bit was
// already set.
void ButtonDouble(int shift) {
  g_buttons &= ~((kClick | kConfirmed) << shift);
  g_buttons |= kDouble << shift;
}
}  // namespace

CQelInput::~CQelInput() = default;

int32_t CQelInput::Init(void* /*instance*/, plat::WindowId w, int32_t mouse, int32_t /*keyboard*/,
                        int32_t exclusive) {
  window = w;
  // The keyboard device is never made: keys arrive as window messages.
  if (mouse) CreateMouseDevice(exclusive);
  return 1;
}

int32_t CQelInput::CreateMouseDevice(int32_t exclusive) {
  mouseDevice = &plat::SystemMouse();
  mouseEvent = &mouseDevice->DataEvent();
  SetExclusive(exclusive);
  doubleClickTime = plat::DoubleClickTimeMs();
  return 1;
}

// The flush comes first because it needs the device and kills timers that could still set bits in
// the word.
int32_t CQelInput::Shutdown() {
  FlushInput();
  if (mouseDevice) {
    mouseDevice->SetAcquired(false);
    mouseEvent->Reset();
  }
  mouseDevice = nullptr;
  mouseEvent = nullptr;
  return 1;
}

// Only records the wish; ApplyAcquire passes it to the device, also when ReadMouse finds the
// device not acquired.
void CQelInput::SetAcquire(int32_t on) { acquire = on; }

int32_t CQelInput::ApplyAcquire() {
  if (!mouseDevice) return 0;
  mouseDevice->SetAcquired(acquire != 0);
  return 1;
}

// The relative source has no exclusive mode of its own: the backend takes the
// pointer over in full screen either way.
int32_t CQelInput::SetExclusive(int32_t /*on*/) { return mouseDevice ? 1 : 0; }

void CQelInput::SetBounds(int32_t w, int32_t h, int32_t full) {
  width = w;
  height = h;
  fullScreen = full;
}

void CQelInput::GetEventHandles(plat::AutoResetEvent** mouse, plat::AutoResetEvent** other) {
  *mouse = mouseEvent;
  *other = nullptr;
}

int32_t CQelInput::ReadMouse() {
  if (!mouseDevice) return 1;
  // Motion queued before SetMousePosition would push the pointer off the place just set, so this
  // call discards it and reads nothing.
  if (flushPending) {
    mouseDevice->Flush();
    flushPending = 0;
    return 1;
  }
  plat::MotionItem item;
  for (;;) {
    plat::MotionSource::ReadResult r = mouseDevice->Read(&item);
    if (r == plat::MotionSource::kNotAcquired) {
      ApplyAcquire();
      break;
    }
    if (r != plat::MotionSource::kItem) break;
    if (item.axis == plat::MotionAxis::X)
      Move(item.delta, 0);
    else
      Move(0, item.delta);
  }
  return 1;
}

void CQelInput::Move(int32_t dx, int32_t dy) {
  int32_t sx = dx + remainderX, sy = dy + remainderY;
  remainderX = remainderY = 0;
  int32_t mx, my;
  if (motionFactor >= 0.0f) {
    float scale = 1.0f + motionFactor;
    mx = static_cast<int32_t>(std::lround(scale * static_cast<float>(sx)));
    my = static_cast<int32_t>(std::lround(scale * static_cast<float>(sy)));
  } else {
    // Slow settings divide and carry the rest into the next move, so small motions are not lost.
    // Setting 2 gives a factor of -1 and a divisor of 2: a delta of 5 moves 2 and keeps 1.
    int32_t a = static_cast<int32_t>(std::lround(1.0f + std::fabs(motionFactor)));
    mx = sx / a;
    my = sy / a;
    remainderX = sx % a;
    remainderY = sy % a;
  }
  x = Clamp(x + mx, width);
  y = Clamp(y + my, height);
}

void CQelInput::SetMouseSpeed(int32_t setting) {
  setting = std::clamp(setting, 0, 10);
  motionFactor = static_cast<float>(setting - 5) * (1.0f / 3.0f);
}

int32_t CQelInput::GetMouseSpeed() const {
  long v = std::lround(motionFactor * 3.0f + 5.0f);
  return static_cast<int32_t>(std::clamp(v, 0L, 10L));
}

int32_t* CQelInput::GetMousePosition(int32_t out[2]) const {
  out[0] = x;
  out[1] = y;
  return out;
}

void CQelInput::SetMousePosition(int32_t px, int32_t py) {
  x = px;
  y = py;
  remainderX = remainderY = 0;
  flushPending = 1;
}

int32_t CQelInput::ButtonUp(int shift) {
  if (!(g_buttons & (kDown << shift))) return 1;
  g_buttons &= ~(kDown << shift);
  g_buttons |= kReleased << shift;
  uint32_t& timer = g_timer[shift ? 1 : 0];
  // A second release while the timer is pending keeps the first timer.
  if (timer == 0) timer = plat::SetOneShotTimer(1, &CQelInput::TimerProc);
  if (!(g_buttons & (kDouble << shift))) g_buttons |= kClick << shift;
  return 1;
}

void CQelInput::TimerProc(uint32_t timerId) {
  for (int b = 0; b < 2; ++b) {
    // Zero marks an idle slot, so a zero id must not match one.
    if (g_timer[b] != timerId || timerId == 0) continue;
    plat::KillTimer(timerId);
    g_timer[b] = 0;
    int shift = b * 8;
    if (!(g_buttons & (kDouble << shift))) g_buttons |= kConfirmed << shift;
  }
}

int32_t CQelInput::OnLeftDown() {
  ButtonDown(0);
  return 1;
}
int32_t CQelInput::OnLeftUp() { return ButtonUp(0); }
int32_t CQelInput::OnLeftDoubleClick() {
  ButtonDouble(0);
  return 1;
}
int32_t CQelInput::OnRightDown() {
  ButtonDown(8);
  return 1;
}
int32_t CQelInput::OnRightUp() { return ButtonUp(8); }
int32_t CQelInput::OnRightDoubleClick() {
  ButtonDouble(8);
  return 1;
}

// Taking the word leaves just the held buttons: 0x0112 is returned whole and 0x0100 stays.
uint32_t CQelInput::GetButtonState() {
  uint32_t word = g_buttons;
  g_buttons &= kOneShotMask;
  return word;
}

uint32_t CQelInput::PeekButtonState() { return g_buttons; }

// Queued mouse messages go too, or clicks made before the flush would set bits after it. A button
// still held loses its down bit, so its release is ignored.
void CQelInput::FlushInput() {
  if (mouseDevice) mouseDevice->Flush();
  for (uint32_t& t : g_timer) {
    if (t) plat::KillTimer(t);
    t = 0;
  }
  plat::RemoveMessages(0, plat::kMsgMouseMove, plat::kMsgMButtonDblClk);
  g_buttons = 0;
}
