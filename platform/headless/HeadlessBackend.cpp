#include "platform/headless/HeadlessBackend.h"

#include <cstdio>

namespace plat {

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<HeadlessBackend> HeadlessBackend::FromEnv() { return std::make_unique<HeadlessBackend>(); }

int HeadlessBackend::Run(const std::function<int()>& gameMain) {
  Clock* previous = &GetClock();
  clock_.SetDriverThread(std::this_thread::get_id());
  SetClock(&clock_);
  int code = gameMain();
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
  clock_.AdvanceBy(kFramePeriodNs);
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
  std::lock_guard<std::mutex> g(mutex_);
  errors_.emplace_back(caption, text);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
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
