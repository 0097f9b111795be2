#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Rect.h"

class CBitmap;

// 8-bit sheets converted into the screen's 16-bit format once and kept while
// the sheet stays registered, so a draw copies pixels instead of looking each
// one up. A conversion belongs to one colour table and key colour (so to one
// pixel format); a table whose entries change, a sheet whose pixel block is
// replaced and a format switch make a new one at the next draw. Each row is
// kept whole, with the runs of the pixels that are drawn and a bit mask of
// them: the runs let the row kernels pass over the transparent pixels, the
// mask lets a masked vector store write 32 pixels at once without a branch
// on where runs start and end. The memory of all conversions is bounded: past the budget the one
// used longest ago goes.
class CSheetCache {
 public:
  // A run of drawn pixels in a sheet row: columns [x, x + length), their
  // colours at pixels[offset] (the row's own pixels, so offset - x is where
  // the row starts).
  struct Run {
    uint16_t x;
    uint16_t length;
    uint32_t offset;
  };

  struct Picture {
    uint16_t table[256];
    uint16_t key = 0;
    bool keyed = false;
    const void* data = nullptr;
    uint32_t width = 0, height = 0, stride = 0;
    uint64_t lastUse = 0;
    std::vector<uint32_t> rowStart;  // first run of each row; height + 1 entries
    std::vector<Run> runs;
    // Rows of width pixels one after the other, and one vector's worth more,
    // so a 32-pixel load from any column of any row stays inside.
    std::vector<uint16_t> pixels;
    // Bit x % 64 of word y * maskWords + x / 64: pixel (x, y) is drawn. A row
    // has a word more than its pixels need, so an 8-byte load at any of its
    // pixels stays inside the row.
    uint32_t maskWords = 0;
    std::vector<uint64_t> masks;
    // The columns [drawnLeft, drawnRight) and rows [drawnTop, drawnBottom)
    // hold every drawn pixel of the picture (all 0 when none is drawn): the
    // masked stores leave out the transparent margins of the whole sheet.
    uint32_t drawnLeft = 0, drawnRight = 0, drawnTop = 0, drawnBottom = 0;
    size_t Bytes() const;
  };

  // The conversions of one registered sheet; it leaves the cache with its
  // registry entry.
  class Sheet {
   public:
    explicit Sheet(CSheetCache* owner);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    size_t Count() const { return pictures_.size(); }

   private:
    friend class CSheetCache;
    CSheetCache* owner_;
    std::vector<std::unique_ptr<Picture>> pictures_;
  };

  // Conversions kept for one sheet (a font recoloured between texts keeps a
  // few colourings at once).
  static constexpr size_t kPicturesPerSheet = 8;
  static constexpr size_t kDefaultBudget = size_t{64} << 20;

  explicit CSheetCache(size_t budget = kDefaultBudget) : budget_(budget) {}
  ~CSheetCache();
  CSheetCache(const CSheetCache&) = delete;
  CSheetCache& operator=(const CSheetCache&) = delete;

  // The conversion of the sheet through table (256 entries) with the key
  // colour; keyed leaves the pixels of the key colour out. Made when the kept
  // ones do not match; null when the sheet is not a whole 8-bit picture or
  // its conversion would not fit the budget (the caller converts per pixel).
  const Picture* Get(std::unique_ptr<Sheet>& slot, const CBitmap& bitmap, const uint16_t* table, uint16_t key,
                     bool keyed);
  // Every conversion goes (the pixel format changes).
  void DropAll();

  // Opaque draw of source (inside the picture) with its top-left at target.
  static void Draw(const Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool mirror, bool flip);
  // Translucent draw at level (percent of transparency) in the given layout.
  static void Blend(const Picture& p, const RECT& source, uint16_t* target, int32_t pitch, bool mirror, bool flip,
                    int32_t level, bool is565);

  size_t Bytes() const { return bytes_; }
  size_t Budget() const { return budget_; }
  void SetBudget(size_t budget);
  // Conversions made so far.
  uint64_t Conversions() const { return conversions_; }

 private:
  void Forget(Sheet* sheet);
  void Remove(Sheet* sheet, size_t index);
  void Trim(const Picture* keep);

  size_t budget_;
  size_t bytes_ = 0;
  uint64_t tick_ = 0;
  uint64_t conversions_ = 0;
  std::vector<Sheet*> sheets_;
};
