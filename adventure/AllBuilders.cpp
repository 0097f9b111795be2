/*
 * Calls each builder group's registration function once, one after the other, so that one call
 * covers both the engine and the adventure classes.
 */
#include "adventure/AllBuilders.h"

#include "adventure/ControlBuilders.h"
#include "adventure/DialogControlBuilder.h"
#include "engine/CFXMask.h"
#include "engine/PointerBuilders.h"
#include "engine/SoundObjectBuilders.h"
#include "engine/SpriteBuilders.h"

void RegisterAllBuilders() {
  RegisterSpriteBuilders();
  RegisterPointerBuilders();
  RegisterControlBuilders();
  RegisterDialogControlBuilder();
  RegisterSoundObjectBuilders();
  CFXMask::RegisterBuilder();
}
