#pragma once
// What one click of a front-end window asks for. The models decide it; the
// programs carry it out.
#include <string>

#include "platform/Spawn.h"

namespace frontend {

struct Action {
  enum Kind { kNone, kStart, kOpenUrl, kError, kClose };
  Kind kind = kNone;
  // kStart: the program, its arguments and working folder, and the name the
  // error texts end with when it cannot be started (empty: texts without one).
  plat::SpawnRequest start;
  std::string name;
  // kOpenUrl
  std::string url;
  // kError
  std::string caption;
  std::string text;
};

// The box text for a program that could not be started. With a name, the
// first two causes end with a line break and the name; the lack of memory
// never names anything.
std::string StartErrorText(plat::SpawnResult cause, const std::string& name);

Action ErrorAction(const std::string& text);

}  // namespace frontend
