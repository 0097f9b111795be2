#pragma once
#include <cstdint>

#include "platform/Window.h"

// The window procedure of the frame's class, shared by the frame window and
// its clients: every message it understands goes to the active client of the
// process's frame, whichever window received it.
intptr_t WindowProc(plat::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam);
