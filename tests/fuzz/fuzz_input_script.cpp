// The headless input script as it comes from BROKEL_INPUT: any bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"

// Holds the parser to both outcomes: success gives events in frame order, failure leaves no events
// and a message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<plat::ScriptEvent> events;
  std::string error;
  if (plat::HeadlessBackend::ParseScript(text, &events, &error)) {
    // Events may share a frame: 5, 5, 7 passes and 5, 4 traps.
    for (size_t i = 1; i < events.size(); ++i)
      if (events[i - 1].frame > events[i].frame) __builtin_trap();
  } else if (!events.empty() || error.empty()) {
    __builtin_trap();
  }
  return 0;
}
