/*
 * Splits the program into two threads: the one that calls Run becomes the pump, which does the SDL
 * window work, while the game runs on a thread started there. Game-side calls store what they want
 * under mutex_, such as a frame, a pointer shape or the window's size, and the pump carries it out
 * in PumpOnce: events, tasks, window state, then the frame. Events go the other way through the
 * Inject functions. cv_ tells waiting callers that a task, a frame or the opening of the window is
 * settled.
 */
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <thread>

#include "platform/Input.h"
#include "platform/MotionSource.h"
#include "platform/Window.h"

namespace plat {

// The window, renderer, texture and cursors belong to the pump thread and are not guarded by
// mutex_; code on another thread reaches them through RunOnPump, as ShowError does.
struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  uint32_t wakeEvent = 0;
  bool fullscreenApplied = false;
  std::thread::id pumpThread;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* hand = nullptr;
};

namespace {

// The 16-bit frame (rows packed) widened to 32 bits into rows pitch bytes apart.
void Widen(const uint16_t* in, int w, int h, bool is565, uint32_t* out, int pitch) {
  for (int y = 0; y < h; ++y) {
    const uint16_t* row = in + static_cast<size_t>(y) * w;
    uint32_t* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch);
    if (is565)
      for (int x = 0; x < w; ++x) to[x] = Expand565(row[x]);
    else
      for (int x = 0; x < w; ++x) to[x] = Expand555(row[x]);
  }
}

// SDL's letter codes are lower case, so c gives 'A' + 2, which is 'C'. Keys without a mapping give
// 0, and HandleEvent drops those.
uint32_t MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return kKeyF1 + static_cast<uint32_t>(k - SDLK_F1);
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return kKeyReturn;
    case SDLK_ESCAPE:
      return kKeyEscape;
    case SDLK_SPACE:
      return kKeySpace;
    case SDLK_BACKSPACE:
      return kKeyBackspace;
    default:
      return 0;
  }
}

uint32_t MapMods(uint16_t m) {
  uint32_t r = 0;
  if (m & KMOD_SHIFT) r |= kModShift;
  if (m & KMOD_CTRL) r |= kModControl;
  if (m & KMOD_ALT) r |= kModAlt;
  return r;
}

}  // namespace

SdlBackend::SdlBackend() : impl_(new Impl) {}

SdlBackend::~SdlBackend() {
  if (impl_->arrow) SDL_FreeCursor(impl_->arrow);
  if (impl_->hand) SDL_FreeCursor(impl_->hand);
  delete impl_;
}

// Cuts short the wait in PumpOnce; the event carries nothing and HandleEvent ignores it. Before
// Run has registered the event type there is no pump to wake.
void SdlBackend::Wake() {
  if (impl_->wakeEvent == 0) return;
  SDL_Event e{};
  e.type = impl_->wakeEvent;
  SDL_PushEvent(&e);
}

// Returns after the task has run. It runs directly when there is no pump, or on the pump thread
// itself, where waiting for the pump would never end. Must be called without mutex_.
void SdlBackend::RunOnPump(const std::function<void()>& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!pumping_ || std::this_thread::get_id() == impl_->pumpThread) {
    lock.unlock();
    task();
    return;
  }
  std::function<void()> copy = task;
  // The queue holds a pointer into this stack frame. It stays valid because the pump removes it
  // only after running the task, and the wait below lasts until it is gone.
  std::function<void()>* slot = &copy;
  tasks_.push_back(slot);
  lock.unlock();
  Wake();
  lock.lock();
  cv_.wait(lock, [&] { return std::find(tasks_.begin(), tasks_.end(), slot) == tasks_.end(); });
}

int SdlBackend::Run(const std::function<int()>& gameMain) {
  // Must precede SDL_Init: without it SDL catches SIGINT and SIGTERM and turns them into SDL_QUIT
  // events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Brokel: cannot start the window system: %s\n", SDL_GetError());
    return 1;
  }
  SDL_DisableScreenSaver();
  // The event type and the thread id are set before the game thread starts, so Wake and RunOnPump
  // can read them there without a race.
  impl_->wakeEvent = SDL_RegisterEvents(1);
  impl_->pumpThread = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> g(mutex_);
    pumping_ = true;
    gameDone_ = false;
  }
  int code = 0;
  std::thread game([&] {
    code = gameMain();
    {
      std::lock_guard<std::mutex> g(mutex_);
      gameDone_ = true;
    }
    cv_.notify_all();
    Wake();
  });
  for (;;) {
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (gameDone_) break;
    }
    PumpOnce();
  }
  game.join();
  {
    // From here PresentFrame drops frames and RunOnPump runs its task directly, so the queue below
    // can only shrink; clearing windowWanted_ makes ApplyWindowState destroy the window.
    std::lock_guard<std::mutex> g(mutex_);
    pumping_ = false;
    windowWanted_ = false;
  }
  ApplyWindowState();
  // Tasks queued after the game ended are run here, so no caller waits for ever.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!tasks_.empty()) {
    auto* t = tasks_.front();
    lock.unlock();
    (*t)();
    lock.lock();
    tasks_.pop_front();
  }
  cv_.notify_all();
  lock.unlock();
  // The video subsystem stays up until the process ends: quitting it would
  // unload the window system's libraries, and a later Run (tests) reuses it.
  return code;
}

void SdlBackend::PumpOnce() {
  SDL_Event e;
  // Sleeps at most 10 ms, so gameDone_ and the stored wishes are looked at even if no event
  // arrives; SetWindowLook, for one, does not wake the pump.
  if (SDL_WaitEventTimeout(&e, 10)) {
    HandleEvent(&e);
    while (SDL_PollEvent(&e)) HandleEvent(&e);
  }
  for (;;) {
    std::function<void()>* t;
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (tasks_.empty()) break;
      t = tasks_.front();
    }
    (*t)();
    {
      std::lock_guard<std::mutex> g(mutex_);
      // Removed after the run, not before: RunOnPump takes the absence of its task as the sign
      // that it is done. mutex_ is free during the task, which may lock it.
      tasks_.pop_front();
    }
    cv_.notify_all();
  }
  ApplyWindowState();
  ShowPendingFrame();
}

void SdlBackend::HandleEvent(const void* ev) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  switch (e.type) {
    case SDL_QUIT:
      InjectClose();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          InjectClose();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          InjectFocus(true, false);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          InjectFocus(false, false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          InjectFocus(false, true);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION: {
      SystemMouse().Push(e.motion.xrel, e.motion.yrel);
      std::lock_guard<std::mutex> g(mutex_);
      // Positions are in picture pixels; over the letterbox bars they would
      // fall outside it, so they are kept at its edge.
      const int w = frameW_ > 0 ? frameW_ : wantW_, h = frameH_ > 0 ? frameH_ : wantH_;
      pointerX_ = std::clamp(e.motion.x, 0, std::max(0, w - 1));
      pointerY_ = std::clamp(e.motion.y, 0, std::max(0, h - 1));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
      int x, y;
      GetPointerPosition(&x, &y);
      InjectButton(e.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right,
                   e.type == SDL_MOUSEBUTTONDOWN, x, y);
      break;
    }
    case SDL_KEYDOWN: {
      // Repeats of a held key pass too, as the event's repeat flag is not tested.
      uint32_t k = MapKey(e.key.keysym.sym);
      if (k) InjectKey(k, MapMods(e.key.keysym.mod));
      break;
    }
    case SDL_TEXTINPUT: {
      // SDL sends UTF-8. A first byte of 0x80 or more starts a longer character and is dropped: é
      // begins with 0xC3. Only the first character of the text is used.
      auto c = static_cast<unsigned char>(e.text.text[0]);
      if (c && c < 0x80) InjectChar(c);
      break;
    }
    default:
      break;
  }
}

// Mirrors the main window of the core: exists and visible -> an SDL window of
// its size (or full screen), otherwise none.
void SdlBackend::ApplyWindowState() {
  bool want;
  int w, h;
  bool full;
  WindowLook look;
  std::string title;
  {
    // A copy is taken so that the SDL calls below run without mutex_ and slow ones do not hold up
    // the game thread.
    std::lock_guard<std::mutex> g(mutex_);
    want = windowWanted_;
    w = std::max(1, wantW_);
    h = std::max(1, wantH_);
    look = look_;
    full = fullscreen_ && look == WindowLook::kGame;
    title = look == WindowLook::kGame ? std::string("Brokel") : wantTitle_;
  }
  if (!want) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_->texture = nullptr;
    impl_->renderer = nullptr;
    impl_->window = nullptr;
    impl_->textureW = impl_->textureH = 0;
    std::lock_guard<std::mutex> g(mutex_);
    windowOpen_ = false;
    return;
  }
  if (!impl_->window) {
    // Look and title count at this moment only: a change while the window is open alters neither
    // its border nor its title.
    const uint32_t flags = SDL_WINDOW_SHOWN | (look == WindowLook::kGame ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_BORDERLESS);
    impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl_->window) {
      std::fprintf(stderr, "Brokel: cannot open the window: %s\n", SDL_GetError());
      {
        std::lock_guard<std::mutex> g(mutex_);
        // Without this the pump would try again on every pass; the next OnMainWindowChanged may
        // ask anew. windowFailed_ releases AwaitWindow.
        windowWanted_ = false;
        windowFailed_ = true;
      }
      cv_.notify_all();
      return;
    }
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
      std::lock_guard<std::mutex> g(mutex_);
      // A display at 144 Hz is reported as 85, one at 60 as 60.
      refresh_ = std::min(85, mode.refresh_rate);
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    impl_->fullscreenApplied = false;
    {
      std::lock_guard<std::mutex> g(mutex_);
      windowOpen_ = true;
      // Forces the stored shape onto the new window, as the cursor was just hidden.
      shapeDirty_ = true;
    }
    cv_.notify_all();
  } else if (!full) {
    int cw, ch;
    SDL_GetWindowSize(impl_->window, &cw, &ch);
    if (cw != w || ch != h) SDL_SetWindowSize(impl_->window, w, h);
  }
  if (full != impl_->fullscreenApplied) {
    SDL_SetWindowFullscreen(impl_->window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->fullscreenApplied = full;
  }
  // The mouse is captured only in full screen with the focus, so losing the focus gives it back to
  // the desktop.
  SDL_SetRelativeMouseMode(full && focused_ ? SDL_TRUE : SDL_FALSE);
  ApplyPointerShape();
  bool warp;
  int px, py;
  {
    std::lock_guard<std::mutex> g(mutex_);
    warp = warpPending_;
    // Cleared even if no warp follows, so a request made while the mouse is captured does not move
    // it later.
    warpPending_ = false;
    px = pointerX_;
    py = pointerY_;
  }
  if (warp && !(full && focused_)) {
    // The position is in picture pixels; the window may be scaled.
    int wx = px, wy = py;
    if (impl_->renderer && impl_->texture)
      SDL_RenderLogicalToWindow(impl_->renderer, static_cast<float>(px), static_cast<float>(py), &wx, &wy);
    SDL_WarpMouseInWindow(impl_->window, wx, wy);
  }
}

void SdlBackend::ApplyPointerShape() {
  PointerShape shape;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!shapeDirty_) return;
    shapeDirty_ = false;
    shape = shape_;
  }
  if (shape == PointerShape::kHidden) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  // A reference to the slot in Impl, so a cursor once created is reused; the destructor frees it.
  SDL_Cursor*& cursor = shape == PointerShape::kHand ? impl_->hand : impl_->arrow;
  if (!cursor) cursor = SDL_CreateSystemCursor(shape == PointerShape::kHand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
  if (cursor) SDL_SetCursor(cursor);
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlBackend::ShowPendingFrame() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!framePending_) return;
  if (!impl_->renderer) {
    // No window to show it in: the frame is dropped, so the game never waits
    // for a presentation that cannot happen.
    framePending_ = false;
    lock.unlock();
    cv_.notify_all();
    return;
  }
  int w = frameW_, h = frameH_;
  if (impl_->texture && (impl_->textureW != w || impl_->textureH != h)) {
    SDL_DestroyTexture(impl_->texture);
    impl_->texture = nullptr;
  }
  if (!impl_->texture) {
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    impl_->textureW = w;
    impl_->textureH = h;
    // SDL now scales the picture to the window with its proportions kept, and turns mouse
    // positions in events into picture pixels.
    SDL_RenderSetLogicalSize(impl_->renderer, w, h);
  }
  if (impl_->texture) {
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(impl_->texture, nullptr, &out, &pitch) == 0) {
      Widen(frame_.data(), w, h, frame565_, static_cast<uint32_t*>(out), pitch);
      SDL_UnlockTexture(impl_->texture);
    } else {
      wide_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      Widen(frame_.data(), w, h, frame565_, wide_.data(), w * 4);
      SDL_UpdateTexture(impl_->texture, nullptr, wide_.data(), w * 4);
    }
  }
  // frame_ has been converted, so PresentFrame may overwrite it while this thread waits for vsync
  // in SDL_RenderPresent.
  framePending_ = false;
  lock.unlock();
  cv_.notify_all();
  SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(impl_->renderer);
  if (impl_->texture) SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, nullptr);
  SDL_RenderPresent(impl_->renderer);
}

void SdlBackend::PresentFrame(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565) {
  // A row takes 2 bytes a pixel: width 640 needs a pitch of at least 1280.
  if (!pixels || width <= 0 || height <= 0 || pitchBytes < width * 2) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!pumping_) return;
  // The previous frame is shown first; the pump presents with vsync, which
  // paces the game. A stalled pump does not block the game for long.
  cv_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !framePending_ || !pumping_; });
  // After a timeout the frame still waiting is overwritten. Rows are packed, dropping any padding,
  // because Widen expects them width pixels apart.
  frame_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(frame_.data() + static_cast<size_t>(y) * width,
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                static_cast<size_t>(width) * 2);
  frame565_ = is565;
  frameW_ = width;
  frameH_ = height;
  framePending_ = true;
  lock.unlock();
  Wake();
}

int SdlBackend::RefreshRate() const {
  std::lock_guard<std::mutex> g(mutex_);
  return refresh_;
}

bool SdlBackend::SetFullscreen(bool on) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    fullscreen_ = on;
  }
  Wake();
  return true;
}

void SdlBackend::GetPointerPosition(int* x, int* y) const {
  std::lock_guard<std::mutex> g(mutex_);
  *x = pointerX_;
  *y = pointerY_;
}

void SdlBackend::SetPointerPosition(int x, int y) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Stored at once, so GetPointerPosition answers with the new place before the pump has moved
    // the real pointer.
    pointerX_ = x;
    pointerY_ = y;
    warpPending_ = true;
  }
  Wake();
}

void SdlBackend::ShowError(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  bool pumping;
  {
    std::lock_guard<std::mutex> g(mutex_);
    pumping = pumping_;
  }
  if (!pumping) return;
  // RunOnPump blocks until the box is answered, so the captured references stay valid.
  RunOnPump([&] {
    if (impl_->window && impl_->fullscreenApplied) {
      SDL_SetWindowFullscreen(impl_->window, 0);
      // Records the windowed state, so the next ApplyWindowState returns to full screen if that is
      // still wanted.
      impl_->fullscreenApplied = false;
    }
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), impl_->window);
  });
}

void SdlBackend::OnMainWindowChanged() {
  WindowId main = MainWindow();
  Rect r;
  bool want = main != 0 && IsWindowVisible(main) && GetWindowRect(main, &r);
  std::string title = want ? GetWindowName(main) : std::string();
  {
    std::lock_guard<std::mutex> g(mutex_);
    // A fresh request clears the old failure; otherwise AwaitWindow would return false before the
    // pump had tried.
    if (want && !windowWanted_ && !windowOpen_) windowFailed_ = false;
    windowWanted_ = want;
    if (want) {
      wantW_ = r.Width();
      wantH_ = r.Height();
      wantTitle_ = title;
    }
  }
  Wake();
}

void SdlBackend::SetWindowLook(WindowLook look) {
  std::lock_guard<std::mutex> g(mutex_);
  look_ = look;
}

void SdlBackend::SetPointerShape(PointerShape shape) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    shape_ = shape;
    shapeDirty_ = true;
  }
  Wake();
}

// Called on the pump thread before the window is open, it would block the very thread that opens
// it.
bool SdlBackend::AwaitWindow() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A window system that answers neither way within this time is taken as
  // having failed.
  cv_.wait_for(lock, std::chrono::seconds(20), [&] { return windowOpen_ || windowFailed_ || !pumping_; });
  return windowOpen_;
}

bool SdlBackend::WindowOpen() const {
  std::lock_guard<std::mutex> g(mutex_);
  return windowOpen_;
}

}  // namespace plat
