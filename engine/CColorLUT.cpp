#include "engine/CColorLUT.h"

CColorLUT::CColorLUT() : CObject(CATEGORY_DATA, KIND_COLOR_LUT) {}

int32_t CColorLUT::SetTables(uint32_t n555, uint32_t n565) {
  // The tables must fit the block; a block too small for the counts asked for
  // gets tables only as long as it can hold, so no index ever reaches past it.
  uint64_t entries = size / 2;
  uint64_t a = n555 < entries ? n555 : entries;
  uint64_t b = n565 < entries - a ? n565 : entries - a;
  auto* base = static_cast<uint16_t*>(data);
  table555 = base;
  table565 = base ? base + a : nullptr;
  count555 = static_cast<uint32_t>(a);
  count565 = static_cast<uint32_t>(b);
  return 1;
}

static void SetEntry(CColorLUT& lut, uint16_t* table, uint32_t count, uint32_t index, uint16_t colour) {
  if (!table || index >= count) return;
  if (table[index] != colour) {
    table[index] = colour;
    lut.changed = 1;
  }
}

void CColorLUT::SetEntry555(uint32_t index, uint16_t colour) { SetEntry(*this, table555, count555, index, colour); }
void CColorLUT::SetEntry565(uint32_t index, uint16_t colour) { SetEntry(*this, table565, count565, index, colour); }

static uint32_t FindIndex(const uint16_t* table, uint32_t count, uint16_t colour) {
  if (!table) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (table[i] == colour) return i;
  return 0;
}

uint32_t CColorLUT::FindIndex555(uint16_t colour) const { return FindIndex(table555, count555, colour); }
uint32_t CColorLUT::FindIndex565(uint16_t colour) const { return FindIndex(table565, count565, colour); }

// The first recording wins for the whole run: the fonts recolour the recorded
// ink entry later, and a second search would then find another index.
static int32_t RecordKey(CColorLUT& lut, int32_t& set, uint32_t& key, uint32_t& index, uint32_t found,
                         uint16_t colour) {
  if (set) return 1;
  if (key != colour) lut.changed = 1;
  key = colour;
  index = found;
  set = 1;
  return 1;
}

int32_t CColorLUT::SetKeyColor555(uint16_t colour) {
  return RecordKey(*this, keySet555, keyColor555, keyIndex555, FindIndex555(colour), colour);
}
int32_t CColorLUT::SetKeyColor565(uint16_t colour) {
  return RecordKey(*this, keySet565, keyColor565, keyIndex565, FindIndex565(colour), colour);
}
