/*
 * Holds the state of a game and converts it to and from one flat block in the base object's data.
 * Pack writes a fixed head, then variables, held flags, held list, node states, object states and
 * slot cursors, and last the thumbnail's pixels; Unpack reads them in the same order, so the two
 * have to change together. The setters touch only the members, which leaves the block stale until
 * Pack runs again. The thumbnail is either owned or borrowed, and thumbnailBorrowed_ decides
 * whether it is deleted here.
 */
#include "adventure/CGame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/ByteOrder.h"
#include "engine/CBitmap.h"

CGame::CGame() : CObject(CATEGORY_DATA, KIND_SAVEGAME) { Reset(); }

CGame::~CGame() { DeleteThumbnail(); }

// The held list survives a reset; the callers that fill a game replace it.
void CGame::Reset() {
  // Neither the data block nor the changed flag is touched here.
  currentScene_ = 0;
  returnScene_ = 0;
  reservedWord_ = 0;
  variables_.clear();
  heldFlags_.clear();
  nodeStates_.clear();
  objectStates_.clear();
  slotCursors_.clear();
  interfaceWord_ = 0;
  heroX_ = 400;
  heroY_ = 300;
  heroState_ = 0;
  difficulty_ = 2;
  scrollX_ = 0;
  scrollY_ = 0;
  name_.clear();
  DeleteThumbnail();
}

void CGame::SetCurrentScene(SceneId id) {
  currentScene_ = id;
  changed = 1;
}
void CGame::SetReturnScene(SceneId id) {
  returnScene_ = id;
  changed = 1;
}
void CGame::SetReservedWord(int32_t w) {
  reservedWord_ = w;
  changed = 1;
}
void CGame::SetHeroPosition(int32_t x, int32_t y) {
  heroX_ = x;
  heroY_ = y;
  changed = 1;
}
void CGame::SetHeroState(int32_t state) {
  heroState_ = state;
  changed = 1;
}
void CGame::SetDifficulty(int32_t d) {
  difficulty_ = d;
  changed = 1;
}
void CGame::SetScrollPosition(int32_t x, int32_t y) {
  scrollX_ = x;
  scrollY_ = y;
  changed = 1;
}
void CGame::SetInterfaceWord(int32_t w) {
  interfaceWord_ = w;
  changed = 1;
}
void CGame::SetName(const std::string& name) {
  // Cut at the first zero byte or at the length limit, whichever comes first. Without a zero, find
  // returns npos, the largest value, and so does not count in the minimum.
  name_ = name.substr(0, std::min({name.size(), name.find('\0'), kMaxNameLength}));
  changed = 1;
}

void CGame::SetThumbnail(CBitmap* bitmap) {
  DeleteThumbnail();
  thumbnail_ = bitmap;
  // The bitmap stays the caller's and has to outlive its use here. Null simply leaves the game
  // without a thumbnail.
  thumbnailBorrowed_ = bitmap != nullptr;
  changed = 1;
}

void CGame::CreateThumbnail() {
  DeleteThumbnail();
  // Makes an owned bitmap without pixels yet. The pointer is null when memory runs out, so callers
  // test it before use.
  thumbnail_ = new (std::nothrow) CBitmap();
  thumbnailBorrowed_ = false;
}

void CGame::DeleteThumbnail() {
  if (!thumbnailBorrowed_) delete thumbnail_;
  thumbnail_ = nullptr;
  thumbnailBorrowed_ = false;
}

namespace {

// Section layout of a payload, in 64-bit arithmetic so that no count read
// from a file can wrap.
struct Layout {
  uint64_t v, f, h, n, o, k;
  // Pairs take 8 bytes, held items 4 and cursors 9: two variables, one held item and one cursor
  // make 16 + 4 + 9 = 29 bytes.
  uint64_t Sections() const { return 8 * (v + f + n + o) + 4 * h + 9 * k; }
};

constexpr uint32_t kOffCounts = 12;  // V F H, then the interface word, then N O K
constexpr uint32_t kOffInterfaceWord = 24;
constexpr uint32_t kOffName = 56;
constexpr uint32_t kNameField = 16;
constexpr uint32_t kOffThumbnail = 72;

}  // namespace

int CGame::Pack() {
  Layout l{variables_.size(),  heldFlags_.size(),    heldList_.size(),
           nodeStates_.size(), objectStates_.size(), slotCursors_.size()};
  uint32_t tw = kThumbnailWidth, th = kThumbnailHeight, tb = kThumbnailBits;
  const uint8_t* pixels = nullptr;
  // Without a thumbnail a picture of the standard size is still reserved, so the head describes
  // pixels that are really there.
  uint64_t pixelBytes = CBitmap::StrideFor(tw, tb) * th;
  if (thumbnail_) {
    tw = thumbnail_->width;
    th = thumbnail_->height;
    tb = thumbnail_->bits;
    pixels = static_cast<const uint8_t*>(thumbnail_->data);
    // A bitmap without pixels adds none to the block; Unpack then finds that its size does not
    // match and drops the picture.
    pixelBytes = pixels ? thumbnail_->size : 0;
  }
  const uint64_t total = kHeadSize + l.Sections() + pixelBytes;
  if (total > kMaxPayload) return 0;
  uint8_t* block = AllocBlock(total);
  if (!block) return 0;

  uint8_t* p = block;
  PutU32(p + 0, currentScene_);
  PutU32(p + 4, returnScene_);
  PutU32(p + 8, static_cast<uint32_t>(reservedWord_));
  PutU32(p + kOffCounts, static_cast<uint32_t>(l.v));
  PutU32(p + kOffCounts + 4, static_cast<uint32_t>(l.f));
  PutU32(p + kOffCounts + 8, static_cast<uint32_t>(l.h));
  PutU32(p + kOffInterfaceWord, static_cast<uint32_t>(interfaceWord_));
  PutU32(p + 28, static_cast<uint32_t>(l.n));
  PutU32(p + 32, static_cast<uint32_t>(l.o));
  PutU32(p + 36, static_cast<uint32_t>(l.k));
  // Positions and scroll values keep their low 16 bits and are read back unsigned, so only 0 to
  // 65535 survive the round trip.
  PutU16(p + 40, static_cast<uint16_t>(heroX_));
  PutU16(p + 42, static_cast<uint16_t>(heroY_));
  PutU32(p + 44, static_cast<uint32_t>(heroState_));
  PutU32(p + 48, static_cast<uint32_t>(difficulty_));
  PutU16(p + 52, static_cast<uint16_t>(scrollX_));
  PutU16(p + 54, static_cast<uint16_t>(scrollY_));
  // The rest of the field keeps the block's zeros, which end the name when Unpack reads it.
  std::memcpy(p + kOffName, name_.data(), std::min(name_.size(), kMaxNameLength));
  PutU32(p + kOffThumbnail, tw);
  PutU32(p + kOffThumbnail + 4, th);
  PutU32(p + kOffThumbnail + 8, tb);

  p += kHeadSize;
  // Captures p by reference and moves it on, so the order of the loops below is the layout of the
  // block.
  auto pair = [&p](uint32_t a, uint32_t b) {
    PutU32(p, a);
    PutU32(p + 4, b);
    p += 8;
  };
  for (const auto& [id, value] : variables_) pair(id, static_cast<uint32_t>(value));
  for (const auto& [id, flag] : heldFlags_) pair(id, static_cast<uint32_t>(flag));
  for (ItemId id : heldList_) {
    PutU32(p, id);
    p += 4;
  }
  for (const auto& [id, enabled] : nodeStates_) pair(id, enabled);
  for (const auto& [id, packed] : objectStates_) pair(id, packed);
  for (const SlotCursorRecord& c : slotCursors_) {
    // Records are 9 bytes with no padding, so what follows may start at an odd offset.
    PutU32(p, c.objectId);
    PutU32(p + 4, c.key);
    p[8] = c.cursor;
    p += 9;
  }
  if (pixels) std::memcpy(p, pixels, pixelBytes);  // else the block's zeros: black
  SetData(block, static_cast<uint32_t>(total), 1);
  changed = 1;
  return 1;
}

int CGame::Unpack() {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // A missing block counts as empty and fails the head test below.
  const uint64_t payload = p ? size : 0;
  if (payload < kHeadSize) return 0;
  Layout l{
      GetU32(p + kOffCounts), GetU32(p + kOffCounts + 4), GetU32(p + kOffCounts + 8), GetU32(p + 28), GetU32(p + 32),
      GetU32(p + 36)};
  // This test comes before the first member is overwritten, so a refused block leaves the game as
  // it was. It also keeps the subtraction below from wrapping and is the only bound the section
  // loops have.
  if (kHeadSize + l.Sections() > payload) return 0;
  const uint64_t pixelBytes = payload - kHeadSize - l.Sections();

  currentScene_ = GetU32(p + 0);
  returnScene_ = GetU32(p + 4);
  reservedWord_ = GetI32(p + 8);
  interfaceWord_ = GetI32(p + kOffInterfaceWord);
  heroX_ = GetU16(p + 40);
  heroY_ = GetU16(p + 42);
  heroState_ = GetI32(p + 44);
  // A value outside the range is pulled to its nearest end: 0 becomes 1 and 9 becomes 4.
  difficulty_ = std::clamp<int32_t>(GetI32(p + 48), 1, 4);
  scrollX_ = GetU16(p + 52);
  scrollY_ = GetU16(p + 54);
  const char* name = reinterpret_cast<const char*>(p + kOffName);
  // The field may lack a closing zero, so the search stops at its width.
  name_.assign(name, std::min<size_t>(strnlen(name, kNameField), kMaxNameLength));
  const uint32_t tw = GetU32(p + kOffThumbnail), th = GetU32(p + kOffThumbnail + 4), tb = GetU32(p + kOffThumbnail + 8);

  const uint8_t* q = p + kHeadSize;
  variables_.clear();
  // An id that occurs twice keeps its later value.
  for (uint64_t i = 0; i < l.v; ++i, q += 8) variables_[GetU32(q)] = GetI32(q + 4);
  heldFlags_.clear();
  for (uint64_t i = 0; i < l.f; ++i, q += 8) heldFlags_[GetU32(q)] = GetI32(q + 4);
  heldList_.clear();
  // Unlike the maps, the held list keeps order and duplicates.
  for (uint64_t i = 0; i < l.h; ++i, q += 4) heldList_.push_back(GetU32(q));
  nodeStates_.clear();
  // Node states fill four bytes in the block, but only the first is read back.
  for (uint64_t i = 0; i < l.n; ++i, q += 8) nodeStates_[GetU32(q)] = q[4];
  objectStates_.clear();
  for (uint64_t i = 0; i < l.o; ++i, q += 8) objectStates_[GetU32(q)] = GetU32(q + 4);
  slotCursors_.clear();
  for (uint64_t i = 0; i < l.k; ++i, q += 9) slotCursors_.push_back(SlotCursorRecord{GetU32(q), GetU32(q + 4), q[8]});

  // Only a picture of the capture's depth whose rows are exactly what is
  // left becomes the thumbnail.
  DeleteThumbnail();
  // The dimensions are limited before the byte count is computed from them. A picture that does
  // not fit is dropped, and the rest of the game still loads.
  const bool fits = tb == kThumbnailBits && tw > 0 && th > 0 && tw <= kMaxThumbnailDimension &&
                    th <= kMaxThumbnailDimension && CBitmap::StrideFor(tw, tb) * th == pixelBytes;
  if (fits) {
    CreateThumbnail();
    if (thumbnail_ && thumbnail_->Create(tw, th, static_cast<uint8_t>(tb))) {
      thumbnail_->kind = KIND_IMAGE_A;
      thumbnail_->changed = 1;
      std::memcpy(thumbnail_->data, q, pixelBytes);
    } else {
      // Drops the bitmap when its pixels could not be created, so no empty thumbnail stays behind.
      DeleteThumbnail();
    }
  }
  return 1;
}
