#pragma once
#include <cstdint>

namespace plat {

class Mixer;

// The system beep: a short tone through the open output, if any. Every call
// is counted, heard or not, so runs without sound can still be checked.
void Beep();
uint64_t BeepCount();

// The mixer that beeps go to: a device sets its own when it opens and clears
// it before its mixer goes away (clearing another's does nothing).
void SetBeepMixer(Mixer* mixer);
void ClearBeepMixer(Mixer* mixer);

}  // namespace plat
