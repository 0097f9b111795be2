#pragma once
#include <cstdint>
#include <functional>

class CMDFrame;

// The one application frame of the process: set before its window exists,
// valid until WinMain deletes it at the very end.
extern CMDFrame* g_frame;

// What WinMain needs from the game's own frame class.
struct FrameFactory {
  // Allocates and constructs the frame (null: out of memory).
  std::function<CMDFrame*()> create;
  // Resets the game progress to 0 (cannot fail).
  std::function<void(CMDFrame*)> resetProgress;
};

// The game's entry: start-up phases, main loop, shutdown; returns the exit
// code (the quit code, or -1 .. -9 for the failing phase). The command line
// is ignored. Runs on the game's main thread.
int WinMain(const FrameFactory& factory, void* hInstance, int32_t hPrevInstance, const char* commandLine,
            int32_t nShowCommand);
