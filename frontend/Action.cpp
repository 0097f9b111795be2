/*
 * Turns a failed program start into the text of an error box, and wraps any text as an error
 * action.
 */
#include "frontend/Action.h"

namespace frontend {

std::string StartErrorText(plat::SpawnResult cause, const std::string& name) {
  // An empty name picks the complete sentence, otherwise the name follows the lead: "Play" gives
  // "File not found:" with "Play" on the next line.
  auto named = [&](const char* plain, const char* lead) { return name.empty() ? std::string(plain) : lead + name; };
  switch (cause) {
    case plat::SpawnResult::kNotFound:
      return named("File not found.", "File not found:\n");
    case plat::SpawnResult::kNoMemory:
      return "Not enough memory to execute new process.";
    // kStarted also ends in the general text, so ask only after a failure.
    case plat::SpawnResult::kStarted:
    case plat::SpawnResult::kNotExecutable:
    case plat::SpawnResult::kOther:
      break;
  }
  // Any other refusal of the system is a program that cannot be run.
  return named("File is not executable or has invalid executable-file format.",
               "File is not executable or has invalid executable-file format:\n");
}

Action ErrorAction(const std::string& text) {
  Action a;
  a.kind = Action::kError;
  a.caption = "Error";
  a.text = text;
  return a;
}

}  // namespace frontend
