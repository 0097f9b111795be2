#include "engine/EffectMaskReads.h"

// The effect mask type is not part of the engine yet; until it is, no object
// can hand a mask to a sprite, and every read answers the neutral value.
int32_t MaskWidth(const CFXMask*) { return 0; }
int32_t MaskHeight(const CFXMask*) { return 0; }
int32_t MaskDepthAt(const CFXMask*, int64_t, int64_t) { return 0; }
int32_t MaskFloorAt(const CFXMask*, int64_t, int64_t) { return 0; }
bool MaskZoneContains(const CFXMask*, int32_t, int32_t, int32_t) { return false; }
