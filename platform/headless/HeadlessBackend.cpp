/*
 * Runs the game against a clock that moves when the code here moves it, so time, input and frame
 * counts follow from the game's own actions. Presenting a picture, an idle pass that showed
 * nothing, or sleeping through a frame period ends in CountFrame, which raises frames_ and injects
 * the script events now due. frames_ is therefore the time line both for the script and for the
 * frame limit. mutex_ guards the state shared with other threads and is released before anything
 * is injected, because injection comes back to methods that lock it.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Env.h"
#include "platform/MotionSource.h"
#include "platform/Window.h"
#include "platform/headless/FrameCapture.h"

namespace plat {

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

namespace {

// Takes an optional sign and then digits only. The limit of 18 characters keeps the value inside
// long long, whose largest value has 19 digits, so stoll cannot throw.
bool ParseInt(const std::string& s, long long* out) {
  if (s.empty()) return false;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i == s.size() || s.size() > 18) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  *out = std::stoll(s);
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseKey(const std::string& name, uint32_t* key) {
  std::string n = Lower(name);
  if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0]))) {
    *key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(n[0])));
    return true;
  }
  if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) {
    *key = static_cast<uint32_t>(n[0]);
    return true;
  }
  if (n == "enter" || n == "return") *key = kKeyReturn;
  else if (n == "escape" || n == "esc") *key = kKeyEscape;
  else if (n == "space") *key = kKeySpace;
  else if (n == "backspace") *key = kKeyBackspace;
  else if (n.size() >= 2 && n[0] == 'f') {
    long long f;
    if (!ParseInt(n.substr(1), &f) || f < 1 || f > 12) return false;
    *key = kKeyF1 + static_cast<uint32_t>(f - 1);
  } else {
    return false;
  }
  return true;
}

// Fills e from the words of one line: frame, verb, arguments. On false e may be partly filled, and
// ParseScript drops it. Surplus words are an error: after the name of a key, each further word
// must be a modifier.
bool ParseLine(const std::vector<std::string>& w, ScriptEvent* e) {
  long long frame;
  if (w.size() < 2 || !ParseInt(w[0], &frame) || frame < 0) return false;
  e->frame = static_cast<uint64_t>(frame);
  const std::string verb = Lower(w[1]);
  auto pair = [&](ScriptEvent::Kind kind) {
    long long a, b;
    if (w.size() != 4 || !ParseInt(w[2], &a) || !ParseInt(w[3], &b)) return false;
    if (a < -100000 || a > 100000 || b < -100000 || b > 100000) return false;
    e->kind = kind;
    e->a = static_cast<int>(a);
    e->b = static_cast<int>(b);
    return true;
  };
  if (verb == "move") return pair(ScriptEvent::Move);
  if (verb == "moveto") return pair(ScriptEvent::MoveTo);
  if (verb == "down" || verb == "up") {
    if (w.size() != 3) return false;
    std::string b = Lower(w[2]);
    if (b != "left" && b != "right") return false;
    e->kind = verb == "down" ? ScriptEvent::Down : ScriptEvent::Up;
    e->button = b == "left" ? MouseButton::Left : MouseButton::Right;
    return true;
  }
  if (verb == "key") {
    if (w.size() < 3 || !ParseKey(w[2], &e->key)) return false;
    e->kind = ScriptEvent::Key;
    e->mods = 0;
    for (size_t i = 3; i < w.size(); ++i) {
      std::string m = Lower(w[i]);
      if (m == "shift") e->mods |= kModShift;
      else if (m == "ctrl") e->mods |= kModControl;
      else if (m == "alt") e->mods |= kModAlt;
      else return false;
    }
    return true;
  }
  if (verb == "char") {
    if (w.size() != 3 || w[2].size() != 1) return false;
    e->kind = ScriptEvent::Char;
    e->key = static_cast<unsigned char>(w[2][0]);
    return true;
  }
  if (w.size() != 2) return false;
  if (verb == "activate") e->kind = ScriptEvent::Activate;
  else if (verb == "deactivate") e->kind = ScriptEvent::Deactivate;
  else if (verb == "minimize") e->kind = ScriptEvent::Minimize;
  else if (verb == "close") e->kind = ScriptEvent::Close;
  else return false;
  return true;
}

}  // namespace

bool HeadlessBackend::ParseScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Everything from # on is cut before the line is split, so # cannot itself be the argument of
    // char.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    ScriptEvent e;
    if (!ParseLine(w, &e)) {
      if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      out->clear();
      return false;
    }
    out->push_back(e);
  }
  // Lines may stand in any frame order, but InjectDue walks the list once from the front and needs
  // it sorted. The sort is stable so that a down and an up on the same frame keep their script
  // order.
  std::stable_sort(out->begin(), out->end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

// Each setting stands alone: a bad one is reported and leaves its default, and the backend is
// returned in every case.
std::unique_ptr<HeadlessBackend> HeadlessBackend::FromEnv() {
  auto backend = std::make_unique<HeadlessBackend>();
  InstallFrameCaptureFromEnv();
  if (auto frames = GetEnv("BROKEL_FRAMES"); frames && !frames->empty()) {
    long long n;
    if (ParseInt(*frames, &n) && n > 0)
      backend->SetFrameLimit(static_cast<uint64_t>(n));
    else
      std::fprintf(stderr, "BROKEL_FRAMES: not a positive number: %s\n", frames->c_str());
  }
  if (auto rate = GetEnv("BROKEL_REFRESH"); rate && !rate->empty()) {
    long long hz;
    if (ParseInt(*rate, &hz) && hz >= 0 && hz <= kMaxRefreshRate)
      backend->SetRefreshRate(static_cast<int>(hz));
    else
      std::fprintf(stderr, "BROKEL_REFRESH: not a rate from 0 to %d: %s\n", kMaxRefreshRate, rate->c_str());
  }
  if (auto path = GetEnv("BROKEL_INPUT"); path && !path->empty()) {
    std::ifstream file(*path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ScriptEvent> events;
    std::string error;
    if (!file)
      std::fprintf(stderr, "BROKEL_INPUT: cannot read %s\n", path->c_str());
    else if (!ParseScript(text.str(), &events, &error))
      std::fprintf(stderr, "BROKEL_INPUT %s: %s\n", path->c_str(), error.c_str());
    else
      backend->SetScript(std::move(events));
  }
  return backend;
}

void HeadlessBackend::SetScript(std::vector<ScriptEvent> events) {
  std::lock_guard<std::mutex> g(mutex_);
  script_ = std::move(events);
  nextEvent_ = 0;
}

void HeadlessBackend::SetFrameLimit(uint64_t frames) {
  std::lock_guard<std::mutex> g(mutex_);
  frameLimit_ = frames;
  // A new limit may close the window again, even when an earlier one already has.
  closeSent_ = false;
}

uint64_t HeadlessBackend::Frames() const {
  std::lock_guard<std::mutex> g(mutex_);
  return frames_;
}

// Must be called without mutex_: the pointer methods used here lock it, and it is not recursive.
void HeadlessBackend::Inject(const ScriptEvent& e) {
  WindowId main = MainWindow();
  Rect r{0, 0, 1, 1};
  GetWindowRect(main, &r);
  // A width of 640 keeps positions in 0 to 639; a size of 0 or less gives 0.
  auto clampTo = [](int v, int size) { return std::max(0, std::min(v, std::max(1, size) - 1)); };
  int px, py;
  GetPointerPosition(&px, &py);
  switch (e.kind) {
    case ScriptEvent::Move:
      // The motion source gets the whole step while the pointer stops at the edge: at x 630 in a
      // window 640 wide, a step of 50 pushes 50 and leaves the pointer at 639.
      SystemMouse().Push(e.a, e.b);
      SetPointerPosition(clampTo(px + e.a, r.Width()), clampTo(py + e.b, r.Height()));
      break;
    case ScriptEvent::MoveTo:
      // An absolute move is turned into the step from the current position, so code reading motion
      // and code reading the position both see it.
      SystemMouse().Push(e.a - px, e.b - py);
      SetPointerPosition(clampTo(e.a, r.Width()), clampTo(e.b, r.Height()));
      break;
    case ScriptEvent::Down:
    case ScriptEvent::Up:
      InjectButton(e.button, e.kind == ScriptEvent::Down, px, py);
      break;
    case ScriptEvent::Key:
      InjectKey(e.key, e.mods);
      break;
    case ScriptEvent::Char:
      InjectChar(e.key);
      break;
    case ScriptEvent::Activate:
      InjectFocus(true, false);
      break;
    case ScriptEvent::Deactivate:
      InjectFocus(false, false);
      break;
    case ScriptEvent::Minimize:
      InjectFocus(false, true);
      break;
    case ScriptEvent::Close:
      InjectClose();
      break;
  }
}

bool HeadlessBackend::InjectDue() {
  // Nothing happens before the window exists: there is nobody to tell.
  if (!MainWindow()) return false;
  std::vector<ScriptEvent> due;
  bool close = false;
  {
    // The comparison with <= also catches up on events whose frame passed before the window
    // existed.
    std::lock_guard<std::mutex> g(mutex_);
    while (nextEvent_ < script_.size() && script_[nextEvent_].frame <= frames_) due.push_back(script_[nextEvent_++]);
    // closeSent_ makes the limit close the window once, and the close follows the script events
    // due in the same frame.
    if (frameLimit_ && frames_ >= frameLimit_ && !closeSent_) {
      closeSent_ = true;
      close = true;
    }
  }
  for (const ScriptEvent& e : due) Inject(e);
  if (close) InjectClose();
  return !due.empty() || close;
}

void HeadlessBackend::CountFrame() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    ++frames_;
  }
  InjectDue();
}

// Until a first picture exists, each pass counts as a frame without moving the clock. Afterwards
// only a pass on the driver thread with no own picture since the previous pass counts, and it
// moves the clock as well: with ownPresented_ at 7 on both passes the frame is blank, while 8 on
// the second means PresentFrame has already counted it.
void HeadlessBackend::NoteIdlePass() {
  bool count, blank = false;
  {
    std::lock_guard<std::mutex> g(mutex_);
    count = presented_ == 0;
    // A pass of the game's own that showed nothing (the screen faded out):
    // its frame still passes, or time would stand still while it is black.
    if (!count && clock_.OnDriverThread()) {
      blank = ownPresented_ == ownPresentedAtPass_;
      ownPresentedAtPass_ = ownPresented_;
    }
  }
  if (blank) clock_.AdvanceBy(kFramePeriodNs);
  if (count || blank) CountFrame();
}

// A single call may stop short of the deadline. For 40 ms with nothing else waiting, two calls
// pass a frame of about 16.7 ms each, and a third moves the remaining 6.7 ms without counting a
// frame.
void HeadlessBackend::IdleUntil(int64_t deadlineNs) {
  // Fresh input ends the wait before the clock moves, so it can be handled at the time it
  // happened.
  if (InjectDue()) return;
  int64_t now = clock_.NowNs();
  int64_t target = std::min(deadlineNs, clock_.NextWaiterDeadline());
  if (target <= now) {
    std::this_thread::yield();
    return;
  }
  if (target - now < kFramePeriodNs) {
    clock_.AdvanceTo(target);
    return;
  }
  // Nothing is due within a frame: a frame passes with the game asleep.
  clock_.AdvanceBy(kFramePeriodNs);
  CountFrame();
}

int HeadlessBackend::Run(const std::function<int()>& gameMain) {
  Clock* previous = &GetClock();
  clock_.SetDriverThread(std::this_thread::get_id());
  SetClock(&clock_);
  int code = gameMain();
  // If clock_ was already installed, putting it back would leave this backend's clock in place
  // after the run; nullptr is passed instead.
  SetClock(previous == &clock_ ? nullptr : previous);
  return code;
}

void HeadlessBackend::PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) {
  uint64_t number;
  {
    std::lock_guard<std::mutex> g(mutex_);
    number = ++presented_;
  }
  DeliverToFrameSink(pixels, width, height, pitchBytes, is565, number);
  // Only the game's own frames move time. A picture presented from another
  // thread (the busy cursor's, while the game is switching scenes) comes at
  // a moment the scheduler chose: counted, it would shift every timer the
  // game starts meanwhile, and two runs would no longer agree.
  if (!clock_.OnDriverThread()) return;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Raised for NoteIdlePass, which would otherwise take this pass for a blank one and count its
    // frame twice.
    ++ownPresented_;
  }
  clock_.AdvanceBy(kFramePeriodNs);
  CountFrame();
}

int HeadlessBackend::RefreshRate() const {
  std::lock_guard<std::mutex> g(mutex_);
  return refreshRate_;
}

void HeadlessBackend::SetRefreshRate(int hz) {
  std::lock_guard<std::mutex> g(mutex_);
  refreshRate_ = std::max(0, std::min(hz, kMaxRefreshRate));
}

bool HeadlessBackend::SetFullscreen(bool on) {
  std::lock_guard<std::mutex> g(mutex_);
  fullscreen_ = on;
  return true;
}

bool HeadlessBackend::Fullscreen() const {
  std::lock_guard<std::mutex> g(mutex_);
  return fullscreen_;
}

void HeadlessBackend::GetPointerPosition(int* x, int* y) const {
  std::lock_guard<std::mutex> g(mutex_);
  *x = pointerX_;
  *y = pointerY_;
}

void HeadlessBackend::SetPointerPosition(int x, int y) {
  std::lock_guard<std::mutex> g(mutex_);
  pointerX_ = x;
  pointerY_ = y;
}

void HeadlessBackend::ShowError(const std::string& caption, const std::string& text) {
  // No dialog waits for an answer, so an unattended run goes on; the text is kept for ErrorLog.
  std::lock_guard<std::mutex> g(mutex_);
  errors_.emplace_back(caption, text);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void HeadlessBackend::SetWindowLook(WindowLook look) {
  std::lock_guard<std::mutex> g(mutex_);
  look_ = look;
}

WindowLook HeadlessBackend::Look() const {
  std::lock_guard<std::mutex> g(mutex_);
  return look_;
}

void HeadlessBackend::SetPointerShape(PointerShape shape) {
  std::lock_guard<std::mutex> g(mutex_);
  // Repeats stay out of the log; as shape_ starts hidden, hiding the pointer first adds no entry
  // either.
  if (shape == shape_) return;
  shape_ = shape;
  shapes_.emplace_back(frames_, shape);
}

PointerShape HeadlessBackend::CurrentPointerShape() const {
  std::lock_guard<std::mutex> g(mutex_);
  return shape_;
}

std::vector<std::pair<uint64_t, PointerShape>> HeadlessBackend::PointerShapeLog() const {
  std::lock_guard<std::mutex> g(mutex_);
  return shapes_;
}

void HeadlessBackend::SetWindowFails(bool fails) {
  std::lock_guard<std::mutex> g(mutex_);
  windowFails_ = fails;
}

bool HeadlessBackend::AwaitWindow() {
  // Asked before locking, so mutex_ is not held during a call into the window code. The answer
  // comes at once, with no waiting.
  const bool exists = MainWindow() != 0;
  std::lock_guard<std::mutex> g(mutex_);
  return exists && !windowFails_;
}

uint64_t HeadlessBackend::FramesPresented() const {
  std::lock_guard<std::mutex> g(mutex_);
  return presented_;
}

std::vector<std::pair<std::string, std::string>> HeadlessBackend::ErrorLog() const {
  std::lock_guard<std::mutex> g(mutex_);
  return errors_;
}

}  // namespace plat
