#pragma once
// Archive entry numbers: bits 16-31 hold one type bit that says how the entry
// is loaded and which kind its main object gets; bits 8-15 are a room byte
// and bits 0-7 an index.
#include <cstdint>

using DataId = uint32_t;

enum DataType : uint32_t {
  DATA_IMAGE_A = 0x10000,
  DATA_BACKGROUND = 0x20000,
  DATA_IMAGE_B = 0x40000,
  DATA_IMAGE_C = 0x80000,
  DATA_IMAGE_D = 0x100000,
  DATA_IMAGE_E = 0x200000,
  DATA_FILM = 0x400000,
  DATA_EFFECT_SOUND = 0x800000,
  DATA_SPEECH_SOUND = 0x1000000,
  DATA_MUSIC_SOUND = 0x2000000,
  DATA_DIALOG = 0x4000000,
  DATA_BACKGROUND_B = 0x8000000,
};

constexpr uint32_t DataTypeOf(DataId id) { return id & 0xFFFF0000u; }
constexpr uint8_t RoomOf(uint32_t id) { return static_cast<uint8_t>(id >> 8); }
constexpr uint8_t IndexOf(uint32_t id) { return static_cast<uint8_t>(id); }
