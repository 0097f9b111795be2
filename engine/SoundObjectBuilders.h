#pragma once

// Puts the builders of the live sound objects into the resource managers'
// table: 0xB0000 CSpeech, 0xC0000 CMusic, 0xD0000 CSoundFX, each taking the
// entry's sound as its sample (null when the entry holds no sound). Start-up
// and tests call it before the first fetch.
void RegisterSoundObjectBuilders();
