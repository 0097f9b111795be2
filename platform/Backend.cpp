/*
 * Hands out the process's window-system backend, made from the environment on first use, and
 * passes frames to an optional callback. GetBackend reads an atomic pointer and takes the mutex
 * only when that is null. The backend it creates is owned by a separate variable, so it survives
 * SetBackend and is reused after a null is set.
 */
#include "platform/Backend.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/Env.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlBackend.h"

namespace plat {

namespace {
std::mutex g_backendMutex;
std::unique_ptr<Backend> g_ownedBackend;
std::atomic<Backend*> g_backend{nullptr};

std::mutex g_sinkMutex;
FrameSink g_sink;

bool DisplayPresent() {
  auto x = GetEnv("DISPLAY");
  auto w = GetEnv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && !x->empty()) || (w && !w->empty());
}
}  // namespace

std::unique_ptr<Backend> CreateBackendFromEnv() {
  auto name = GetEnv("BROKEL_BACKEND");
  std::string choice = name ? *name : std::string();
  if (choice.empty()) choice = DisplayPresent() ? "sdl" : "headless";
  if (choice != "sdl" && choice != "headless") {
    std::fprintf(stderr, "BROKEL_BACKEND: unknown backend \"%s\" (sdl or headless)\n", choice.c_str());
    choice = DisplayPresent() ? "sdl" : "headless";
  }
  if (choice == "sdl") return std::make_unique<SdlBackend>();
  return HeadlessBackend::FromEnv();
}

Backend& GetBackend() {
  Backend* b = g_backend.load(std::memory_order_acquire);
  if (b) return *b;
  std::lock_guard<std::mutex> g(g_backendMutex);
  // Looks again under the mutex, as another thread may have created the backend since the first
  // load.
  b = g_backend.load(std::memory_order_acquire);
  if (!b) {
    if (!g_ownedBackend) g_ownedBackend = CreateBackendFromEnv();
    b = g_ownedBackend.get();
    g_backend.store(b, std::memory_order_release);
  }
  return *b;
}

void SetBackend(Backend* backend) { g_backend.store(backend, std::memory_order_release); }

void SetFrameSink(FrameSink sink) {
  std::lock_guard<std::mutex> g(g_sinkMutex);
  g_sink = std::move(sink);
}

void DeliverToFrameSink(const uint16_t* pixels, int width, int height, int pitchBytes, bool is565,
                        uint64_t frameNumber) {
  // Held during the callback, so a sink is not replaced while it runs and must not call
  // SetFrameSink itself.
  std::lock_guard<std::mutex> g(g_sinkMutex);
  if (g_sink) g_sink(pixels, width, height, pitchBytes, is565, frameNumber);
}

}  // namespace plat
