#pragma once
#include <cstdint>

#include "engine/CObject.h"

// The two precomputed 16-bit colour tables of an 8-bit sheet, one per display
// pixel format. Both live in the data block as flat arrays (5-5-5 first) so the
// blitters can index them with palette bytes directly. Shared by every bitmap
// that links it; owned by its resource.
class CColorLUT : public CObject {
 public:
  CColorLUT();

  int32_t SetTables(uint32_t count555, uint32_t count565);
  void SetEntry555(uint32_t index, uint16_t colour);
  void SetEntry565(uint32_t index, uint16_t colour);
  uint32_t FindIndex555(uint16_t colour) const;
  uint32_t FindIndex565(uint16_t colour) const;
  int32_t SetKeyColor555(uint16_t colour);
  int32_t SetKeyColor565(uint16_t colour);

  uint16_t* table555 = nullptr;
  uint16_t* table565 = nullptr;
  uint32_t count555 = 0;
  uint32_t count565 = 0;
  uint32_t keyColor555 = 0;
  uint32_t keyColor565 = 0;
  uint32_t keyIndex555 = 0;
  uint32_t keyIndex565 = 0;
  int32_t keySet555 = 0;
  int32_t keySet565 = 0;
};
