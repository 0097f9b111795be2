/*
 * Feeds generated files to the loaders for bitmaps, colour tables, frame tables, sounds, dialogue
 * data and localised text, and checks the objects that come out. Most parts are read from the
 * middle of a memory file, because a loader has to work from the current position rather than from
 * the start of the file. A loader that refuses a part returns null and puts the position back,
 * which lets a chain offer the same bytes to the next loader. The order in the chain matters for
 * that reason: the MP3 loader accepts nearly anything and has to come last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/CBMPLoader.h"
#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CDLGLoader.h"
#include "engine/CFrameDesc.h"
#include "engine/CHOTLoader.h"
#include "engine/CLOCLoader.h"
#include "engine/CLUTLoader.h"
#include "engine/CLocalisation.h"
#include "engine/CMP3Loader.h"
#include "engine/CObjectIOManager.h"
#include "engine/CSound.h"
#include "engine/CWAVLoader.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/fixtures/DataFiles.h"

using fixtures::Bytes;
using fixtures::Rgb;

namespace {

// Loads `bytes` placed behind a 3-byte lead-in, so p is never 0.
template <class Loader>
std::unique_ptr<CObject> LoadAt3(const Bytes& bytes, uint32_t size, uint64_t* posAfterRefusal = nullptr) {
  // The part starts at offset 3, so a loader that treated offsets inside the part as offsets in
  // the file would read the wrong bytes.
  Bytes all = {0xAA, 0xBB, 0xCC};
  all.insert(all.end(), bytes.begin(), bytes.end());
  plat::MemoryFile f(all);
  f.Seek(3);
  Loader loader;
  std::unique_ptr<CObject> o(loader.LoadFromHandle(&f, size));
  // Written on refusal alone. Callers start with 0, so a part accepted by mistake also fails their
  // check for position 3.
  if (!o && posAfterRefusal) *posAfterRefusal = f.Tell();
  return o;
}

template <class T>
T* As(const std::unique_ptr<CObject>& o) {
  // The pointer is borrowed and valid only while o lives. It is null for a refused load as well as
  // for an object of another type.
  return dynamic_cast<T*>(o.get());
}

TEST(CBMPLoader, EightBitSheetRowsTopFirstWithPadding) {
  fixtures::Bmp8Spec s;
  s.width = 3;
  s.height = 2;
  s.rows = {{1, 2, 3}, {4, 5, 6}};
  s.palette = {{10, 20, 30}, {40, 50, 60}};
  // Three one-byte pixels leave one padding byte in the 4-byte row. The odd value shows that rows
  // are kept with their padding, not repacked.
  s.padByte = 0x77;
  Bytes file = fixtures::Bmp8(s);
  auto o = LoadAt3<CBMPLoader>(file, static_cast<uint32_t>(file.size()));
  auto* b = As<CBitmap>(o);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->category, CATEGORY_BITMAP);
  EXPECT_EQ(b->kind, KIND_NONE);
  EXPECT_EQ(b->width, 3u);
  EXPECT_EQ(b->stride, 4u);
  EXPECT_EQ(b->bits, 8);
  const uint8_t top[] = {1, 2, 3, 0x77}, bottom[] = {4, 5, 6, 0x77};
  EXPECT_EQ(0, std::memcmp(b->Row(0), top, 4));
  EXPECT_EQ(0, std::memcmp(b->Row(1), bottom, 4));
  // The palette was given two colours, yet the loaded one has the full 256 entries of an 8-bit
  // image.
  ASSERT_EQ(b->paletteCount, 256u);
  EXPECT_EQ(b->palette[1].red, 40);
  EXPECT_EQ(b->palette[1].blue, 60);
}

TEST(CBMPLoader, PaletteSizeRules) {
  struct Case {
    uint16_t bits;
    uint32_t coloursUsed;
    uint32_t expected;
  } cases[] = {{8, 0, 256}, {8, 16, 16}, {4, 0, 16}, {1, 0, 2}, {24, 0, 0}, {8, 5000, 256}, {4, 200, 16}, {24, 3, 3}};
  for (const auto& c : cases) {
    fixtures::BmpRawSpec s;
    s.bits = c.bits;
    s.coloursUsed = c.coloursUsed;
    s.width = 1;
    s.height = 1;
    s.rowOffset = 0;
    // Four bytes per expected palette entry plus one 4-byte row. If a loader took 5000 colours
    // literally, the palette would run past the end and the load would fail.
    s.tail.assign(4 * c.expected + 4, 0x11);
    auto o = LoadAt3<CBMPLoader>(fixtures::BmpRaw(s), 0);
    auto* b = As<CBitmap>(o);
    ASSERT_NE(b, nullptr) << c.bits << "/" << c.coloursUsed;
    EXPECT_EQ(b->paletteCount, c.expected) << c.bits << "/" << c.coloursUsed;
    EXPECT_EQ(b->palette != nullptr, c.expected != 0);
  }
}

TEST(CBMPLoader, RowOffsetZeroReadsRightBehindThePalette) {
  fixtures::Bmp8Spec s;
  s.width = 2;
  s.height = 1;
  s.rows = {{9, 8}};
  s.rowOffsetZero = true;
  s.paletteCount = 4;
  // With no row offset, the rows are found by skipping the palette, so this count must match the
  // four entries written. A 0 would mean 256 entries and put the rows far past the end.
  s.coloursUsed = 4;
  Bytes file = fixtures::Bmp8(s);
  auto o = LoadAt3<CBMPLoader>(file, 0);
  auto* b = As<CBitmap>(o);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Row(0)[0], 9);
  EXPECT_EQ(b->Row(0)[1], 8);
}

TEST(CBMPLoader, CoreHeaderUsesTriplesRightBehindIt) {
  std::vector<Rgb> palette(16);
  palette[3] = {200, 100, 50};
  // 4-bit, width 3: 2 bytes of packed pixels per row, stride 4.
  Bytes file = fixtures::BmpCore(3, 2, 4, palette, {{0x12, 0x30}, {0x45, 0x60}});
  auto o = LoadAt3<CBMPLoader>(file, 0);
  auto* b = As<CBitmap>(o);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bits, 4);
  EXPECT_EQ(b->stride, 4u);
  // The core header has no field for the number of colours, so the 16 follows from the depth of 4
  // bits.
  ASSERT_EQ(b->paletteCount, 16u);
  EXPECT_EQ(b->palette[3].red, 200);
  EXPECT_EQ(b->palette[3].green, 100);
  EXPECT_EQ(b->palette[3].blue, 50);
  EXPECT_EQ(b->Row(0)[0], 0x12);
  EXPECT_EQ(b->Row(1)[0], 0x45);
}

TEST(CBMPLoader, RefusesWhatCannotBePlacedAndRestoresThePosition) {
  auto raw = [](auto edit) {
    fixtures::BmpRawSpec s;
    s.width = 2;
    s.height = 2;
    s.tail.assign(16, 0);  // two 24-bit rows of stride 8
    // Each edit breaks one thing in an otherwise loadable 2x2 image, so a refusal can be put down
    // to that field. A third row, for instance, needs 24 bytes where 16 are present. With a row
    // offset of 0xFFFFFFF0, adding those 16 bytes reaches 2^32, which would wrap to 0 in 32-bit
    // arithmetic and slip past a simple end check.
    edit(s);
    return fixtures::BmpRaw(s);
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"wrong magic", raw([](auto& s) { s.magic = 0x4D43; })},
      {"zero width", raw([](auto& s) { s.width = 0; })},
      {"negative height (top-down)", raw([](auto& s) { s.height = -2; })},
      {"huge width", raw([](auto& s) { s.width = 0x7FFFFFFF; })},
      {"compressed", raw([](auto& s) { s.compression = 1; })},
      {"depth 7", raw([](auto& s) { s.bits = 7; })},
      {"rows past the end", raw([](auto& s) { s.height = 3; })},
      {"row offset past the end", raw([](auto& s) { s.rowOffset = 0xFFFFFFF0; })},
      {"long header past the end", raw([](auto& s) { s.headerSize = 0xFFFFFF00; })},
      {"short file header", Bytes{'B', 'M', 0, 0}},
      {"core form shorter than 54 bytes", Bytes(fixtures::BmpCore(1, 1, 24, {}, {{1, 2, 3}}))},
  };
  for (const auto& c : cases) {
    uint64_t pos = 0;
    auto o = LoadAt3<CBMPLoader>(c.bytes, 0, &pos);
    EXPECT_EQ(o, nullptr) << c.what;
    EXPECT_EQ(pos, 3u) << c.what;
  }
}

TEST(CBMPLoader, ReadsFromAFileByName) {
  auto dir = std::filesystem::temp_directory_path() / ("brokel-bmp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(fixtures::WriteFile((dir / "bg.bmp").string(), fixtures::Bmp24Solid(5, 4, {1, 2, 3})));
  CBMPLoader loader;
  std::unique_ptr<CObject> o(loader.LoadFromFile((dir / "bg.bmp").string()));
  auto* b = As<CBitmap>(o);
  ASSERT_NE(b, nullptr);
  // Five pixels of 3 bytes make 15, padded to 16.
  EXPECT_EQ(b->stride, 16u);
  EXPECT_EQ(b->Row(3)[0], 3);  // blue first
  EXPECT_EQ(b->Row(3)[2], 1);
  // Bitmaps are read-only here: Save reports failure even for an object that this loader produced.
  EXPECT_FALSE(loader.Save((dir / "x").string(), b));
  std::filesystem::remove_all(dir);
}

TEST(CLUTLoader, ReadsBothHalvesAndRefusesShortTables) {
  std::vector<uint16_t> a(256), b(256);
  for (int i = 0; i < 256; ++i) {
    a[i] = static_cast<uint16_t>(i);
    // The high bit marks the second half, so swapped or overlapping tables would show up at once:
    // index 7 must give 7 in one and 0x8007 in the other.
    b[i] = static_cast<uint16_t>(0x8000 | i);
  }
  auto o = LoadAt3<CLUTLoader>(fixtures::Lut(a, b), 0);
  auto* lut = As<CColorLUT>(o);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->kind, KIND_COLOR_LUT);
  EXPECT_EQ(lut->category, CATEGORY_DATA);
  EXPECT_EQ(lut->count555, 256u);
  EXPECT_EQ(lut->table555[7], 7);
  EXPECT_EQ(lut->table565[7], 0x8007);

  // The payload is 1022 bytes, one 2-byte entry short of the two full tables. The header states
  // the same length, so it is the table size that is refused, not a mismatch.
  Bytes shortTable = fixtures::ObjectHeader(0x201, 16 + 1022);
  shortTable.resize(16 + 1022, 0);
  uint64_t pos = 0;
  EXPECT_EQ(LoadAt3<CLUTLoader>(shortTable, 0, &pos), nullptr);
  EXPECT_EQ(pos, 3u);
  // Forty records of 28 bytes are 1120 bytes, more than a colour table needs, so it is the type
  // tag that must cause this refusal and not the length.
  EXPECT_EQ(LoadAt3<CLUTLoader>(fixtures::HotStrip(40, 1, 1), 0), nullptr) << "a frame table is not a colour table";
}

TEST(CHOTLoader, RecordCountIsPayloadOverTwentyEight) {
  struct Case {
    uint32_t frames, trailing;
    bool accepted;
    uint32_t count;
  } cases[] = {{1, 2, true, 1}, {3, 0, true, 3}, {2, 27, true, 2}, {0, 27, false, 0}};
  for (const auto& c : cases) {
    std::vector<fixtures::HotFrame> frames;
    for (uint32_t i = 0; i < c.frames; ++i) frames.push_back({int32_t(i), 0, int32_t(i) + 5, 7, 1, 2});
    auto o = LoadAt3<CHOTLoader>(fixtures::Hot(frames, c.trailing), 0);
    auto* fd = As<CFrameDesc>(o);
    ASSERT_EQ(fd != nullptr, c.accepted) << c.frames << "+" << c.trailing;
    if (!fd) continue;
    EXPECT_EQ(fd->Count(), c.count);
    EXPECT_EQ(fd->kind, KIND_FRAME_TABLE);
    RECT r;
    // Frame numbers start at 1, so this is the record built with i = 0, whose right edge is 0 + 5.
    EXPECT_EQ(fd->GetFrameRect(&r, 1)->right, 5);
  }
}

TEST(TableWriters, SaveRoundTripsAndRefusesOtherKinds) {
  auto dir = std::filesystem::temp_directory_path() / ("brokel-tables-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Bytes hot = fixtures::HotStrip(3, 10, 20);
  Bytes lut = fixtures::LutFromPalette({{255, 0, 255}, {255, 255, 0}});
  Bytes loc = fixtures::Loc({{2, "Quit?"}});
  struct Case {
    CObjectIO* loader;
    Bytes bytes;
  } cases[] = {{new CHOTLoader, hot}, {new CLUTLoader, lut}, {new CLOCLoader, loc}};
  for (auto& c : cases) {
    // Takes over the raw pointer from the case table, so the loader is freed at the end of this
    // pass.
    std::unique_ptr<CObjectIO> loader(c.loader);
    plat::MemoryFile f(c.bytes);
    std::unique_ptr<CObject> o(loader->LoadFromHandle(&f, 0));
    ASSERT_NE(o, nullptr);
    std::string path = (dir / "out").string();
    ASSERT_TRUE(loader->Save(path, o.get()));
    Bytes back;
    ASSERT_TRUE(plat::ReadWholeFile(path, back));
    EXPECT_EQ(back, c.bytes) << "a save writes the same bytes as the fixture";
    CBitmap other;
    other.Create(1, 1, 8);
    // A bitmap is not what any of these three loaders writes, so Save must turn it down by its
    // type.
    EXPECT_FALSE(loader->Save(path, &other));
  }
  std::filesystem::remove_all(dir);
}

TEST(CWAVLoader, KeepsTheWholePartAndCopiesTheCanonicalFields) {
  Bytes wav = fixtures::WavPcm(2, 44100, 16, 100);
  auto o = LoadAt3<CWAVLoader>(wav, static_cast<uint32_t>(wav.size()));
  auto* s = As<CSound>(o);
  ASSERT_NE(s, nullptr);
  // The object holds the complete file including its header, not just the samples; the format
  // fields are copies taken from that header.
  EXPECT_EQ(s->size, wav.size());
  EXPECT_EQ(0, std::memcmp(s->data, wav.data(), wav.size()));
  EXPECT_EQ(s->channels, 2);
  EXPECT_EQ(s->sampleRate, 44100u);
  // Two channels of 16 bits make 4 bytes per sample frame, which gives both the block alignment
  // and 44100 * 4 = 176400 bytes per second.
  EXPECT_EQ(s->byteRate, 44100u * 4);
  EXPECT_EQ(s->blockAlign, 4);
  EXPECT_EQ(s->bitsPerSample, 16);
  EXPECT_EQ(s->GetFormat(), SOUND_FORMAT_WAV);
  EXPECT_EQ(s->ready, 1);
  EXPECT_EQ(s->category, CATEGORY_SOUND);
  EXPECT_EQ(s->kind, KIND_NONE);
}

TEST(CWAVLoader, RefusalsRestoreThePosition) {
  Bytes wav = fixtures::WavPcm(1, 22050, 16, 10);
  Bytes notRiff = wav;
  notRiff[0] = 'X';
  Bytes notWave = wav;
  notWave[8] = 'X';
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t size;
  } cases[] = {{"size 0", wav, 0},
               {"no RIFF", notRiff, uint32_t(wav.size())},
               {"no WAVE", notWave, uint32_t(wav.size())},
               {"shorter than 36", Bytes(wav.begin(), wav.begin() + 30), 30},
               {"size past the data", wav, uint32_t(wav.size() + 1)}};
  for (const auto& c : cases) {
    uint64_t pos = 0;
    EXPECT_EQ(LoadAt3<CWAVLoader>(c.bytes, c.size, &pos), nullptr) << c.what;
    EXPECT_EQ(pos, 3u) << c.what;
  }
}

TEST(CWAVLoader, OtherChunkLayoutsAreAcceptedWithWhateverFieldsAreThere) {
  fixtures::ByteWriter w;
  // The extra LIST chunk pushes the format chunk back by 12 bytes. The loader does not search for
  // it but reads fixed offsets, so the channel count comes from the text INFO: F is 0x46 and O is
  // 0x4F, low byte first.
  w.Text("RIFF").U32(0).Text("WAVE").Text("LIST").U32(4).Text("INFO");
  w.Text("fmt ").U32(16).U16(1).U16(1).U32(8000).U32(8000).U16(1).U16(8);
  auto o = LoadAt3<CWAVLoader>(w.bytes, static_cast<uint32_t>(w.bytes.size()));
  auto* s = As<CSound>(o);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->channels, 0x4F46);  // bytes 22-23: "FO" of "INFO"
  EXPECT_EQ(s->size, w.bytes.size());
}

TEST(CMP3Loader, AcceptsAnyNonEmptyPartAndOnlyLowerCaseNames) {
  // The bytes are not MP3 data, and they are accepted all the same: this loader checks the size,
  // not the contents. A size of 0, or 4 where 3 bytes remain, is refused.
  Bytes junk = {1, 2, 3};
  auto o = LoadAt3<CMP3Loader>(junk, 3);
  auto* s = As<CSound>(o);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFormat(), SOUND_FORMAT_MP3);
  EXPECT_EQ(s->size, 3u);
  uint64_t pos = 0;
  EXPECT_EQ(LoadAt3<CMP3Loader>(junk, 0, &pos), nullptr);
  EXPECT_EQ(LoadAt3<CMP3Loader>(junk, 4, &pos), nullptr);
  EXPECT_EQ(pos, 3u);

  auto dir = std::filesystem::temp_directory_path() / ("brokel-mp3-" + std::to_string(::getpid()));
  Bytes mp3 = fixtures::Mp3SilentFrames(3);
  ASSERT_TRUE(fixtures::WriteFile((dir / "a.mp3").string(), mp3));
  ASSERT_TRUE(fixtures::WriteFile((dir / "B.MP3").string(), mp3));
  CMP3Loader loader;
  std::unique_ptr<CObject> byName(loader.LoadFromFile((dir / "a.mp3").string()));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->size, 3u * 417);
  // Both files hold the same bytes, so the upper-case extension is the sole reason for this
  // refusal.
  EXPECT_EQ(loader.LoadFromFile((dir / "B.MP3").string()), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(CDLGLoader, TagsKindsAndHeaderRules) {
  const Bytes payload = {'r', 'e', 'c'};
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t kind;  // 0: refused
    Bytes expect;
  } cases[] = {
      {"0x0301", fixtures::DlgContainer(0x0301, payload), KIND_DIALOG_DATA1, payload},
      {"0x0401", fixtures::DlgContainer(0x0401, payload), KIND_DIALOG_DATA2, payload},
      {"0x0501", fixtures::DlgContainer(0x0501, payload), KIND_DIALOG_DATA3, payload},
      {"tag 0x0201", fixtures::DlgContainer(0x0201, payload), 0, {}},
      {"total 14", fixtures::DlgContainer(0x0301, {}), 0, {}},
  };
  for (const auto& c : cases) {
    uint64_t pos = 0;
    auto o = LoadAt3<CDLGLoader>(c.bytes, 0, &pos);
    if (!c.kind) {
      EXPECT_EQ(o, nullptr) << c.what;
      EXPECT_EQ(pos, 3u) << c.what;
      continue;
    }
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_EQ(o->kind, c.kind);
    EXPECT_EQ(o->category, CATEGORY_DATA);
    ASSERT_EQ(o->size, c.expect.size());
    EXPECT_EQ(0, std::memcmp(o->data, c.expect.data(), c.expect.size()));
  }
  // A moved payload start is honoured; the size still comes from the total.
  Bytes moved = fixtures::DlgContainer(0x0301, {'x', 'a', 'b', 'c'});
  // The payload of x, a, b, c starts at 14. Moving the start to 15 skips the x, and the total of
  // 17 gives a size of 17 - 14 = 3, so exactly abc remains.
  moved[2] = 14 + 3;  // total: three payload bytes
  moved[6] = 15;      // start one byte later
  auto o = LoadAt3<CDLGLoader>(moved, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(o->data), o->size), "abc");
  // Claiming more than the part holds is refused.
  Bytes tooLong = fixtures::DlgContainer(0x0301, payload);
  // The header now claims 100 bytes while the part has 14 + 3 = 17.
  tooLong[2] = 100;
  EXPECT_EQ(LoadAt3<CDLGLoader>(tooLong, 0), nullptr);
}

TEST(CDLGLoader, ATagTheDialogueLoaderRefusesBecomesASoundInTheChain) {
  CObjectIOManager chain;
  // The MP3 loader stands last because it accepts any part that is not empty. Placed earlier, it
  // would take parts meant for the loaders behind it.
  for (CObjectIO* l : std::initializer_list<CObjectIO*>{new CBMPLoader, new CLUTLoader, new CHOTLoader,
                                                         new CWAVLoader, new CDLGLoader, new CMP3Loader})
    chain.AddLoader(l);
  // The payload is not empty, so the dialogue loader refuses this part for its tag, and the part
  // then falls through to the MP3 loader.
  Bytes part = fixtures::DlgContainer(0x0201, {'a'});
  plat::MemoryFile f(part);
  std::unique_ptr<CObject> o(chain.LoadFromHandle(&f, static_cast<uint32_t>(part.size())));
  auto* s = dynamic_cast<CSound*>(o.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFormat(), SOUND_FORMAT_MP3);
}

TEST(CLocalisation, SlotsAndNoText) {
  std::string long255(255, 'x');
  Bytes file = fixtures::Loc({{1, "one"}, {2, "Really quit?"}, {6, long255}, {10, "ten"}, {20, "twenty"}});
  plat::MemoryFile f(file);
  CLOCLoader loader;
  std::unique_ptr<CObject> o(loader.LoadFromHandle(&f, 0));
  auto* loc = dynamic_cast<CLocalisation*>(o.get());
  ASSERT_NE(loc, nullptr);
  EXPECT_EQ(loc->kind, KIND_LOCALISATION);
  // Ids 1 to 6 have slots of 256 bytes, together 1536, which leaves 704 bytes for the eleven ids
  // 10 to 20.
  EXPECT_EQ(loc->size, 2240u);
  struct {
    uint32_t id;
    // Ids without a slot, namely 0, the gap from 7 to 9, and 21, give the placeholder. Ids 3 and
    // 11 have a slot that was left unfilled and give an empty string instead. The 255 characters
    // of id 6 fill its slot up to the terminator.
    std::string text;
  } cases[] = {{0, "*** NoText! ***"}, {7, "*** NoText! ***"}, {8, "*** NoText! ***"}, {9, "*** NoText! ***"},
               {21, "*** NoText! ***"}, {1, "one"}, {2, "Really quit?"}, {3, ""}, {6, long255}, {10, "ten"},
               {20, "twenty"}, {11, ""}};
  for (const auto& c : cases) EXPECT_EQ(loc->GetText(c.id), c.text) << c.id;
}

TEST(CLocalisation, ShortPayloadsAndUnterminatedSlotsStayInside) {
  CLocalisation loc;
  uint8_t* block = CObject::AllocBlock(300);
  // No terminator anywhere, so reading must stop at the end of the slot or of the block, whichever
  // comes first. Slot 1 gives 256 characters and slot 2 the remaining 300 - 256 = 44. Slot 3 would
  // start at 512, beyond the block, and is empty; the same holds for id 10.
  std::memset(block, 'a', 300);
  loc.SetData(block, 300, 1);
  EXPECT_EQ(loc.GetText(1), std::string(256, 'a'));
  EXPECT_EQ(loc.GetText(2), std::string(44, 'a'));
  EXPECT_EQ(loc.GetText(3), "");
  EXPECT_EQ(loc.GetText(10), "");
}

}  // namespace
