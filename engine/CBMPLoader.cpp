/*
 * Reads an uncompressed Windows bitmap into a CBitmap. Both load functions hand ReadBitmap to a
 * base class helper as the step that does the decoding. ReadBitmap starts at the current file
 * position, decodes the headers and checks the sizes against the file before it creates the
 * bitmap. Palette and rows are read last, each after a seek to its own computed position.
 */
#include "engine/CBMPLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/CBitmap.h"

bool CBMPLoader::Save(const std::string&, CObject*) { return false; }

CObject* CBMPLoader::LoadFromHandle(plat::IFile* handle, uint32_t) {
  return LoadForeign(handle, [&] { return ReadBitmap(); });
}

CObject* CBMPLoader::LoadFromFile(const std::string& path) {
  return LoadOwnFile(path, [&] { return ReadBitmap(); });
}

bool CBMPLoader::ReadBitmap() {
  // Header offsets count from this position, not from the start of the file, so a picture may lie
  // inside a larger file.
  const uint64_t p = file->Tell();
  const uint64_t end = file->Size();
  uint8_t fh[14];
  // 0x4D42 is the letters BM read as a little-endian number.
  if (!file->ReadExact(fh, sizeof fh) || GetU16(fh) != 0x4D42) return false;
  const uint32_t rowOffset = GetU32(fh + 10);
  // The info header is always read as 40 bytes, even for the 12-byte core form.
  uint8_t ih[40];
  if (!file->ReadExact(ih, sizeof ih)) return false;
  const uint32_t headerSize = GetU32(ih);
  const bool core = headerSize == 12;
  int64_t width, height;
  uint32_t bitCount, compression = 0, coloursUsed = 0;
  uint64_t paletteStart;
  // The core form has unsigned 16-bit sizes and no fields for compression or colours used, so
  // those keep their zeros.
  if (core) {
    width = GetU16(ih + 4);
    height = GetU16(ih + 6);
    bitCount = GetU16(ih + 10);
    paletteStart = p + 14 + 12;
  } else {
    width = GetI32(ih + 4);
    height = GetI32(ih + 8);
    bitCount = GetU16(ih + 14);
    compression = GetU32(ih + 16);
    coloursUsed = GetU32(ih + 32);
    // Longer info headers (56, 108, 124 bytes) have the palette behind them.
    paletteStart = p + 14 + std::max<uint64_t>(headerSize, 40);
  }
  // Only what this reader can place in memory as the format says: positive
  // sizes (no top-down pictures), uncompressed rows, the usual depths.
  static constexpr uint32_t kDepths[] = {1, 4, 8, 16, 24, 32};
  if (width <= 0 || height <= 0 || width > CBitmap::kMaxDimension || height > CBitmap::kMaxDimension) return false;
  if (std::find(std::begin(kDepths), std::end(kDepths), bitCount) == std::end(kDepths)) return false;
  if (compression != 0) return false;

  uint64_t paletteCount = coloursUsed;
  // A count of 0 means the full set for the depth, 16 colours at 4 bits. Deeper pictures then have
  // no palette.
  if (paletteCount == 0 && bitCount <= 8) paletteCount = 1ull << bitCount;
  paletteCount = std::min<uint64_t>(paletteCount, 256);
  // A count too large for the depth is cut: 200 entries declared at 4 bits become 16.
  if (bitCount <= 8) paletteCount = std::min<uint64_t>(paletteCount, 1ull << bitCount);
  const uint64_t entrySize = core ? 3 : 4;
  const uint64_t paletteBytes = paletteCount * entrySize;

  const uint64_t stride = CBitmap::StrideFor(static_cast<uint64_t>(width), bitCount);
  const uint64_t rowsBytes = stride * static_cast<uint64_t>(height);
  // With a row offset of 0 the rows are taken to follow the palette directly.
  const uint64_t rowsStart = rowOffset ? p + rowOffset : paletteStart + paletteBytes;
  // The start is compared first, because end - rowsStart is unsigned and would wrap if the start
  // lay beyond the end.
  if (paletteStart > end || rowsStart > end || rowsBytes > end - rowsStart) return false;

  auto* bmp = MakeObject<CBitmap>(0);
  if (!bmp || !bmp->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           static_cast<uint8_t>(bitCount)))
    return false;

  if (paletteCount) {
    // A palette cut short by the rows or the end keeps zeros in its tail.
    std::vector<uint8_t> raw(paletteBytes, 0);
    if (!file->Seek(static_cast<int64_t>(paletteStart))) return false;
    file->Read(raw.data(), std::min(paletteBytes, end - paletteStart));
    if (core) bmp->SetPaletteTriples(raw.data(), static_cast<uint32_t>(paletteCount));
    else bmp->SetPaletteQuads(raw.data(), static_cast<uint32_t>(paletteCount));
  }
  if (!file->Seek(static_cast<int64_t>(rowsStart))) return false;
  // The first row in the file is the bottom one: with height 3 it goes to row 2, then 1, then 0.
  for (uint32_t r = 0; r < bmp->height; ++r)
    if (!file->ReadExact(bmp->Row(bmp->height - 1 - r), bmp->stride)) return false;
  return true;
}
