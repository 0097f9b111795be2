// Frame tables as they come from an archive, under a sprite and an animation:
// geometry, pixel hit tests, overlap scans and every sequencing mode must stay
// inside the sheet whatever the records say. Layout: width, height, flags
// (bit 0 mirror, 1 flip, 2 pixel-exact, 3-4 scale axes), scale in units of 2
// percent, hotspot x and y (i16 each), frame number, mode, ping-pong/backward
// bits, list length n, n list entries (i8), then the frame records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/CAnimation.h"
#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CFrameDesc.h"
#include "engine/CRegion.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t U8() { return pos < size ? data[pos++] : 0; }
  int16_t I16() {
    const uint16_t lo = U8();
    return static_cast<int16_t>(lo | static_cast<uint16_t>(U8()) << 8);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint32_t w = in.U8() % 64 + 1;
  const uint32_t h = in.U8() % 64 + 1;
  const uint8_t flags = in.U8();
  const float percent = static_cast<float>(in.U8()) * 2.0f;
  const int16_t hx = in.I16();
  const int16_t hy = in.I16();
  const uint8_t frameNumber = in.U8();
  const uint8_t mode = in.U8() % 5;
  const uint8_t dirs = in.U8();
  const uint8_t listLength = in.U8() % 16;
  std::vector<int32_t> list;
  for (uint8_t i = 0; i < listLength; ++i) list.push_back(static_cast<int8_t>(in.U8()));

  CColorLUT table;
  uint8_t* lut = CObject::AllocBlock(1024);
  table.SetData(lut, 1024, 1);
  table.SetTables(256, 256);
  table.SetEntry565(0, 0xF81F);
  CBitmap sheet;
  if (!sheet.Create(w, h, 8)) return 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) sheet.Row(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) % 5);
  sheet.colorTable = &table;
  sheet.keyColor = 0xF81F;

  const size_t recordBytes = (size - std::min(size, in.pos)) / sizeof(FrameRecord) * sizeof(FrameRecord);
  CFrameDesc frames;
  if (recordBytes) {
    uint8_t* block = CObject::AllocBlock(recordBytes);
    std::memcpy(block, data + in.pos, recordBytes);
    frames.SetData(block, static_cast<uint32_t>(recordBytes), 1);
  }

  CAnimation anim;
  CAnimation other;
  for (CAnimation* a : {&anim, &other}) {
    a->SetFrameSheet(&frames);
    a->SetBitmap(&sheet);
    a->mirror = flags & 1;
    a->flip = (flags >> 1) & 1;
    a->pixelExact = (flags >> 2) & 1;
    a->SetScaleAxes((flags >> 3) & 3);
    a->SetScalePercent(percent, 1);
    a->SetHotspot(hx, hy);
  }
  anim.SetFrame(frameNumber);
  anim.SetPosition(20, 20);
  other.SetPosition(24, 18);
  anim.SetMode(mode);
  anim.SetPingPong(dirs & 1);
  anim.SetReverse((dirs >> 1) & 1);
  anim.SetRange(static_cast<int8_t>(dirs) >> 2, frameNumber);
  anim.frameList = list;
  anim.SetPlayCount(dirs >> 6);
  anim.SetPlayState(ANIM_PLAYING);

  CRegion region;
  region.SetPosition(22, 22);
  for (int step = 0; step < 24; ++step) {
    if (anim.GetPlayState() == ANIM_PLAYING) anim.StepFrame();
    const RECT r = anim.screenRect;
    for (int32_t y = r.top - 1; y <= r.bottom && y < r.top + 80; y += 3)
      for (int32_t x = r.left - 1; x <= r.right && x < r.left + 80; x += 3) anim.HitTest(x, y, 1);
    anim.Overlaps(&other, 1);
    anim.Touches(&other, 1);
    anim.OverlapsRegion(&region, 1);
  }
  return 0;
}
