#pragma once
// Process-wide services: the single-instance lock, the error box and the
// exit with a code.
#include <functional>
#include <string>

namespace plat {

// Takes the lock named `name` for this process: a lock file in the user's
// runtime folder (BROKEL_RUNTIME_DIR, else XDG_RUNTIME_DIR, else the temporary
// folder), held with an advisory lock the system drops when the process
// ends. False when another holder has it (or it cannot be made).
bool TakeInstanceLock(const std::string& name);
void ReleaseInstanceLock(const std::string& name);

// A blocking error message (headless: logged).
void ShowErrorBox(const std::string& caption, const std::string& text);

// Ends the process with `code` at once: output is flushed, static
// destructors do not run (other threads may still be alive). With an exit
// hook installed (tests) the hook is called instead and the call returns.
void ExitProcess(int code);
void SetExitHook(std::function<void(int)> hook);

}  // namespace plat
