#pragma once

// Registers the resource manager's builders for the sprite family's classes:
// sprite 0x10000, animation 0x20000, inventory item 0xA0000, region 0xE0000,
// container 0x100000 and body sprite 0x400000. Start-up and tests call it
// before the first fetch.
void RegisterSpriteBuilders();
