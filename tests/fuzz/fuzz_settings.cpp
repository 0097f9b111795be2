// The settings file: parsing, number reading and the rewrite.
#include <string>

#include "platform/SettingsStore.h"

// Reads settings by name from parsed text, known or not, then checks that a changed value survives
// being written and parsed again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SettingsStore store;
  if (!store.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (const char* name : {"Shadows", "TextSpeed", "Difficulty", "Language", "InstallMethod", ""}) {
    store.GetU32(name);
    store.GetString(name, 1023);
  }
  // Set after parsing, so the final check expects 1 whatever the input held.
  store.SetU32("Shadows", 1);
  std::string once = store.Serialise();
  plat::SettingsStore again;
  if (!again.Parse(once) || again.GetU32("Shadows") != 1u) __builtin_trap();
  return 0;
}
