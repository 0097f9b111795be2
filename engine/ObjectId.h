#pragma once
// Typed objects built from an archive entry: bits 16-31 are the class code
// that selects the builder, bits 8-15 a room byte, bits 0-7 an index.
#include <cstdint>

using ObjectId = uint32_t;

enum ObjectClass : uint32_t {
  CLASS_SPRITE = 0x10000,
  CLASS_ANIMATION = 0x20000,
  CLASS_CURSOR = 0x30000,
  CLASS_BUTTON = 0x40000,
  CLASS_OPTIONS_CONTROL = 0x50000,
  CLASS_FX_MASK = 0x60000,
  CLASS_DIALOG_CONTROL = 0x70000,
  CLASS_ACTION_CONTROL = 0x80000,
  CLASS_INVENTORY_CONTROL = 0x90000,
  CLASS_INVENTORY_ITEM = 0xA0000,
  CLASS_SPEECH = 0xB0000,
  CLASS_MUSIC = 0xC0000,
  CLASS_SOUND_FX = 0xD0000,
  CLASS_REGION = 0xE0000,
  CLASS_TIMER = 0xF0000,
  CLASS_CONTAINER = 0x100000,
  CLASS_FONT = 0x200000,
  CLASS_MESSAGE_BOX = 0x300000,
  CLASS_BODY = 0x400000,
  CLASS_MAP_CONTROL = 0x500000,
  CLASS_BACK_CONTROL = 0x600000,
};

constexpr uint32_t ClassCodeOf(ObjectId id) { return id & 0xFFFF0000u; }
