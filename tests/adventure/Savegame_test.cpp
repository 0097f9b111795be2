// The savegame: CGame's packing against a writer built from the byte table
// alone, the file header, and refusal of what does not fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CStateMachine.h"
#include "engine/CBitmap.h"
#include "engine/CObjectIOManager.h"
#include "platform/AtomicWriter.h"
#include "platform/File.h"
#include "tests/fixtures/SavegameWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies an object's data block so that two blocks compare with ==. A null block gives an empty
// vector, so a game that was never packed shows up as a mismatch instead of a read through null.
Bytes BlockOf(const CObject& o) {
  const uint8_t* p = static_cast<const uint8_t*>(o.data);
  return p ? Bytes(p, p + o.size) : Bytes{};
}

// Gives the caller ownership of the game, or null when the reader refuses the file. The MemoryFile
// is gone once this returns, so the tests also rely on the game not needing it afterwards.
std::unique_ptr<CGame> Read(const Bytes& file) {
  plat::MemoryFile f(file);
  return std::unique_ptr<CGame>(CGAMLoader::ReadGame(f));
}

// A game as the fixture's minimal savegame describes it, filled through the
// game's own interface.
void FillMinimal(CGame& g, CBitmap& thumb) {
  g.SetCurrentScene(0x10003);
  g.SetName("Savegame00");
  thumb.Create(2, 1, 24);
  // Two pixels of 3 bytes make 6, and rows are padded to a multiple of 4, so the single row takes
  // 8 bytes and the last two are padding.
  const uint8_t px[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
  std::memcpy(thumb.data, px, 8);
  g.SetThumbnail(&thumb);
}

TEST(SavegameFixture, MinimalFileIsTheFormatsByteTable) {
  // The table is spelled out by hand because the other tests take the fixture writer as their
  // reference, so the writer itself needs an independent check. Numbers are little-endian: 0x90,
  // 0x01 is 400. The total at offset 8 is 0x70 = 112, made of a 20-byte header, an 84-byte fixed
  // head and 8 bytes of pixels; the payload offset at 12 is 0x14 = 20.
  Bytes want = {0x02, 0x06, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00,                                                    // header
                0x03, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,                      // scene words
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                      // V F H, interface
                                                                                     // word
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                  // N O K
                0x90, 0x01, 0x2C, 0x01, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0,       // hero, state,
                                                                                     // difficulty
                'S', 'a', 'v', 'e', 'g', 'a', 'm', 'e', '0', '0', 0, 0, 0, 0, 0, 0,  // name
                0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x18, 0, 0, 0,                         // thumbnail head
                0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};                           // pixels
  EXPECT_EQ(fixtures::SavegameFile(fixtures::MinimalSavegame()), want);
  // 157 is 20 of header, 84 of fixed head, 45 of list entries and 8 of pixels.
  EXPECT_EQ(fixtures::SavegameFile(fixtures::GoldenSavegame()).size(), 157u);
}

// Packing agrees byte for byte with the table's writer, and a file from the
// table's writer unpacks into the state it describes.
TEST(Savegame, PackMatchesTheTableWriterAndUnpackReadsIt) {
  CGame g;
  CBitmap thumb;
  FillMinimal(g, thumb);
  g.SetReturnScene(0x10002);
  g.SetInterfaceWord(3);
  // From here each of the six lists gets one entry, so no section of the payload is empty. The
  // object state 0x04030201 has four different bytes, which makes a wrong byte order visible.
  g.Variables()[0x10301] = -7;
  g.HeldFlags()[0xA2201] = 1;
  g.HeldList() = {0xA2201};
  g.NodeStates()[0x1F4] = 1;
  g.ObjectStates()[0x65] = 0x04030201;
  g.SlotCursors() = {{0x65, 0x1234, 9}};
  ASSERT_EQ(g.Pack(), 1);
  const fixtures::Savegame golden = fixtures::GoldenSavegame();
  // Hero position and difficulty were not set on g, so this comparison also pins the values a new
  // CGame starts with.
  EXPECT_EQ(BlockOf(g), fixtures::SavegamePayload(golden));

  std::unique_ptr<CGame> r = Read(fixtures::SavegameFile(golden));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->category, CATEGORY_DATA);
  EXPECT_EQ(r->kind, KIND_SAVEGAME);
  ASSERT_EQ(r->Unpack(), 1);
  EXPECT_EQ(r->GetCurrentScene(), 0x10003u);
  EXPECT_EQ(r->GetReturnScene(), 0x10002u);
  EXPECT_EQ(r->GetInterfaceWord(), 3);
  EXPECT_EQ(r->GetName(), "Savegame00");
  EXPECT_EQ(r->Variables(), (std::map<StateVarId, int32_t>{{0x10301, -7}}));
  EXPECT_EQ(r->HeldFlags(), (std::map<ItemId, int32_t>{{0xA2201, 1}}));
  EXPECT_EQ(r->HeldList(), (std::vector<ItemId>{0xA2201}));
  EXPECT_EQ(r->NodeStates(), (std::map<uint32_t, uint8_t>{{0x1F4, 1}}));
  EXPECT_EQ(r->ObjectStates(), (std::map<uint32_t, uint32_t>{{0x65, 0x04030201}}));
  EXPECT_EQ(r->SlotCursors(), (std::vector<SlotCursorRecord>{{0x65, 0x1234, 9}}));
  int32_t x, y;
  // 400 and 300 come from the file alone: r was read from the writer's bytes and shares nothing
  // with g.
  r->GetHeroPosition(x, y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  // The thumbnail starts at the odd offset 84 + 49 and comes back owned.
  ASSERT_NE(r->GetThumbnail(), nullptr);
  EXPECT_EQ(r->GetThumbnail()->width, 2u);
  EXPECT_EQ(r->GetThumbnail()->height, 1u);
  EXPECT_EQ(r->GetThumbnail()->bits, 24);
  EXPECT_EQ(r->GetThumbnail()->kind, KIND_IMAGE_A);
  EXPECT_EQ(BlockOf(*r->GetThumbnail()), golden.thumbPixels);

  ASSERT_EQ(r->Pack(), 1);  // packed again: the same bytes
  // Packing from the unpacked members shows that Unpack lost nothing the format stores, including
  // fields that have no check of their own above.
  EXPECT_EQ(BlockOf(*r), fixtures::SavegamePayload(golden));
}

// Hero and scroll coordinates keep only their low 16 bits and come back unsigned: 65536 + 5
// returns as 5, -1 as 65535, -2 as 65534. Difficulty is clamped instead, so 0 returns as 1 and 9
// as 4.
TEST(Savegame, HeadFieldsKeepTheirWidths) {
  struct Case {
    int32_t heroX, heroY, scrollX;
    int32_t wantX, wantY, wantScroll;
    int32_t difficulty, wantDifficulty;
  } cases[] = {
      {65536 + 5, 17, 800, 5, 17, 800, 2, 2},
      {-1, 65535, -2, 65535, 65535, 65534, 4, 4},
      {320, 240, 0, 320, 240, 0, 0, 1},  // difficulty comes back within 1..4
      {320, 240, 0, 320, 240, 0, 9, 4},
  };
  for (const Case& c : cases) {
    CGame g;
    g.SetHeroPosition(c.heroX, c.heroY);
    g.SetScrollPosition(c.scrollX, 3);
    g.SetDifficulty(c.difficulty);
    ASSERT_EQ(g.Pack(), 1);
    CGame back;
    // g is declared before back and so destroyed after it; the packed block stays valid for as
    // long as back may look at it.
    back.SetData(g.data, g.size, 0);
    ASSERT_EQ(back.Unpack(), 1);
    int32_t x, y;
    back.GetHeroPosition(x, y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    back.GetScrollPosition(x, y);
    EXPECT_EQ(x, c.wantScroll);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(back.GetDifficulty(), c.wantDifficulty);
  }
}

// The name field is 16 bytes and its last one is kept for the zero, so the 19-letter name is cut
// to 15 letters. GetName already returns the cut form before Pack, which means the cut happens in
// SetName.
TEST(Savegame, NamesFillAtMostFifteenBytesAndAZero) {
  struct Case {
    std::string set, stored;
  } cases[] = {{"", ""},
               {"Savegame07", "Savegame07"},
               {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
               {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNO"}};
  for (const Case& c : cases) {
    CGame g;
    g.SetName(c.set);
    EXPECT_EQ(g.GetName(), c.stored);
    ASSERT_EQ(g.Pack(), 1);
    // The name lies at payload offsets 56 to 71, after the scene words, the counts and the hero
    // fields.
    Bytes field(static_cast<uint8_t*>(g.data) + 56, static_cast<uint8_t*>(g.data) + 72);
    // Comparing all 16 bytes, not just the text, also requires zeros after a short name, so equal
    // games give equal files.
    Bytes want(16, 0);
    std::memcpy(want.data(), c.stored.data(), c.stored.size());
    EXPECT_EQ(field, want);
  }
  // A field without a zero is read within the field.
  fixtures::Savegame s = fixtures::MinimalSavegame();
  // Sixteen letters leave no room for a terminator. The reader has to stop at 15 rather than run
  // on into the thumbnail head that follows the field.
  s.nameField.assign(16, 'Z');
  std::unique_ptr<CGame> r = Read(fixtures::SavegameFile(s));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Unpack(), 1);
  EXPECT_EQ(r->GetName(), std::string(15, 'Z'));
}

TEST(Savegame, AnEmptyGameIsTheHeadAndABlackCaptureSizedThumbnail) {
  CGame g;
  ASSERT_EQ(g.Pack(), 1);
  // 168 * 3 is 504, already a multiple of 4, so these rows carry no padding. The whole payload is
  // 84 + 504 * 118 = 59556 bytes.
  const uint64_t stride = 504;  // 168 pixels of 3 bytes, rounded to 4
  ASSERT_EQ(g.size, 84 + stride * 118);
  const uint8_t* p = static_cast<const uint8_t*>(g.data);
  // Offsets 72, 76 and 80 hold width, height and depth as 32-bit words. All three values are below
  // 256, so looking at the low byte is enough.
  EXPECT_EQ(p[72], 168);
  EXPECT_EQ(p[76], 118);
  EXPECT_EQ(p[80], 24);
  for (uint64_t i = 84; i < g.size; ++i) ASSERT_EQ(p[i], 0) << i;

  // With an attached thumbnail: 84 bytes plus exactly its pixels.
  CGame t;
  CBitmap thumb;
  FillMinimal(t, thumb);
  ASSERT_EQ(t.Pack(), 1);
  EXPECT_EQ(t.size, 84u + 8u);
}

TEST(Savegame, HeaderTestsFollowTheTable) {
  // The edits start from the minimal file of 112 bytes. A total of 113 is one more than the file
  // holds, and a total of 20 leaves no payload behind the header. Offset 0 is taken to mean that
  // the payload follows the header directly, while 27 matches the 7 gap bytes written after the
  // 20-byte header. Offset 21 without a gap leaves 91 of the 92 payload bytes and is refused,
  // although the 84-byte head alone would still fit.
  struct Case {
    const char* what;
    void (*edit)(fixtures::Savegame&);
    bool accepted;
  } cases[] = {
      {"as written", [](fixtures::Savegame&) {}, true},
      {"byte 3 is 2, byte 4 is 0", [](fixtures::Savegame& s) { s.byte3 = 2, s.byte4 = 0; }, true},
      {"byte 3 is 3", [](fixtures::Savegame& s) { s.byte3 = 3; }, false},
      {"byte 4 is 2", [](fixtures::Savegame& s) { s.byte4 = 2; }, false},
      {"byte 2 is 0", [](fixtures::Savegame& s) { s.byte2 = 0; }, false},
      {"another tag", [](fixtures::Savegame& s) { s.tag = 0x0701; }, false},
      {"total of 20", [](fixtures::Savegame& s) { s.totalOverride = 20; }, false},
      {"total past the file", [](fixtures::Savegame& s) { s.totalOverride = 113; }, false},
      {"total of 4 GiB", [](fixtures::Savegame& s) { s.totalOverride = 0xFFFFFFFF; }, false},
      {"payload offset 0", [](fixtures::Savegame& s) { s.payloadOffset = 0; }, true},
      {"payload further on", [](fixtures::Savegame& s) { s.payloadOffset = 27, s.gap = 7; }, true},
      {"payload offset past the file", [](fixtures::Savegame& s) { s.payloadOffset = 200; }, false},
      {"payload offset leaving too little", [](fixtures::Savegame& s) { s.payloadOffset = 21; }, false},
  };
  // Every accepted variant has to yield this same payload, so a wrongly applied offset fails even
  // when the file is accepted.
  const Bytes payload = fixtures::SavegamePayload(fixtures::MinimalSavegame());
  for (const Case& c : cases) {
    fixtures::Savegame s = fixtures::MinimalSavegame();
    c.edit(s);
    std::unique_ptr<CGame> r = Read(fixtures::SavegameFile(s));
    EXPECT_EQ(r != nullptr, c.accepted) << c.what;
    if (r) {
      EXPECT_EQ(BlockOf(*r), payload) << c.what;
    }
  }
  // Shorter than a header.
  Bytes file = fixtures::SavegameFile(fixtures::MinimalSavegame());
  // 19 bytes is one short of the header. The next line cuts the last pixel byte instead, leaving
  // 111 bytes under a header that claims 112.
  EXPECT_EQ(Read(Bytes(file.begin(), file.begin() + 19)), nullptr);
  EXPECT_EQ(Read(Bytes(file.begin(), file.end() - 1)), nullptr);
  CGAMLoader loader;
  plat::MemoryFile f(file);
  EXPECT_EQ(loader.LoadFromHandle(&f, static_cast<uint32_t>(file.size())), nullptr);  // never from an archive
}

// Sections that do not fit refuse the payload as a whole, leaving the game as
// it was; a thumbnail that does not fit is dropped and the rest is taken.
TEST(Savegame, WhatDoesNotFitIsRefusedOrDropped) {
  // countOverride follows the section order: variables, held flags, held list, node states, object
  // states, cursors. A variable takes 8 bytes and the golden file ends in 8 bytes of pixels. So a
  // count of 2 consumes exactly the pixels and only the thumbnail is lost, while a count of 3
  // needs 16 bytes and runs past the end. A count of 0 leaves 16 bytes for an 8-byte image, which
  // drops it too. 0x20000000 entries of 8 bytes are 2^32, which is 0 in 32 bits, so the size check
  // needs wider arithmetic.
  struct Case {
    const char* what;
    void (*edit)(fixtures::Savegame&);
    bool unpacks, thumbnail;
  } cases[] = {
      {"two variables too many", [](fixtures::Savegame& s) { s.countOverride[0] = 3; }, false, false},
      {"one variable too many: it eats the thumbnail", [](fixtures::Savegame& s) { s.countOverride[0] = 2; }, true,
       false},
      {"a count that wraps 32 bits", [](fixtures::Savegame& s) { s.countOverride[3] = 0x20000000; }, false, false},
      {"cursors past the end", [](fixtures::Savegame& s) { s.countOverride[5] = 0xFFFFFFFF; }, false, false},
      {"fewer held ids than said", [](fixtures::Savegame& s) { s.countOverride[2] = 4; }, false, false},
      {"a count too small: the rest is the thumbnail", [](fixtures::Savegame& s) { s.countOverride[0] = 0; }, true,
       false},
      {"thumbnail wider than its bytes", [](fixtures::Savegame& s) { s.thumbWidth = 3; }, true, false},
      {"thumbnail of absurd size", [](fixtures::Savegame& s) { s.thumbWidth = s.thumbHeight = 0x80000000; }, true,
       false},
      {"thumbnail of another depth", [](fixtures::Savegame& s) { s.thumbBits = 8; }, true, false},
      {"thumbnail bytes missing", [](fixtures::Savegame& s) { s.thumbPixels.clear(); }, true, false},
      {"as written", [](fixtures::Savegame&) {}, true, true},
  };
  for (const Case& c : cases) {
    fixtures::Savegame s = fixtures::GoldenSavegame();
    c.edit(s);
    std::unique_ptr<CGame> r = Read(fixtures::SavegameFile(s));
    // Damage inside the payload does not stop the load; the header is still good, so it is Unpack
    // that has to notice.
    ASSERT_NE(r, nullptr) << c.what;
    // Marker values that the file does not contain. After a refusal both must still be there,
    // which fails if Unpack writes members before it has checked all sections; after a success the
    // scene must be the file's.
    r->SetCurrentScene(0x777);
    r->HeldList() = {0xA9901};
    EXPECT_EQ(r->Unpack(), c.unpacks ? 1 : 0) << c.what;
    if (c.unpacks) {
      EXPECT_EQ(r->GetCurrentScene(), 0x10003u) << c.what;
      EXPECT_EQ(r->GetThumbnail() != nullptr, c.thumbnail) << c.what;
    } else {
      EXPECT_EQ(r->GetCurrentScene(), 0x777u) << c.what;
      EXPECT_EQ(r->HeldList(), (std::vector<ItemId>{0xA9901})) << c.what;
    }
  }
  // A game without a data block has nothing to unpack, and Unpack reports this with 0.
  CGame empty;
  EXPECT_EQ(empty.Unpack(), 0);
}

struct SavegameFiles : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("brokel-gam-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id may have left files behind, and one test counts the
    // directory's entries.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The injected failure is static state. Resetting it here covers a test that stops at a failed
    // ASSERT, so later tests do not inherit failing writes.
    plat::AtomicWriter::InjectFailureAfter(-1);
    std::filesystem::remove_all(dir);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
};

// The whole way: game state to file and back gives the same state, and the
// same bytes when packed again.
TEST_F(SavegameFiles, RoundTripThroughTheChain) {
  CStateMachine state;
  state.DeclareVariable(0x10301, 0);
  state.DeclareVariable(0xD0000003, 0);
  state.DeclareItem(0xA2201, 0x42201);
  state.DeclareItem(0xA2401, 0x42405);
  state.SetVariable(0x10301, 5);
  state.SetVariable(0xD0000003, -1);
  // The items are given in descending id order, so the held list checked at the end shows that
  // order of receipt survives, not a sorted order.
  state.GiveItem(0xA2401);
  state.GiveItem(0xA2201);
  state.SetCurrentScene(0x10005);
  state.SetReturnScene(0x10005);
  state.SetHeroPosition(1020, 455);
  state.SetHeroState(270);
  state.SetDifficulty(3);
  state.SetScrollPosition(220, 0);
  state.SetInterfaceWord(2);

  CGame game;
  ASSERT_EQ(state.SaveRestore(&game, 1), 1);
  // These lists are set on the game directly and later copied by hand from back to again, so the
  // final byte comparison does not depend on SaveRestore carrying them.
  game.NodeStates() = {{10, 1}, {11, 0}};
  game.ObjectStates() = {{101, 0x00010203}};
  game.SlotCursors() = {{101, 1, 2}, {101, 7, 0}, {102, 3, 1}};
  game.SetName("Savegame03");
  CBitmap capture;
  capture.Create(168, 118, 24);
  // The pattern keeps the low byte of i * 7, so i = 37 gives 259 - 256 = 3. Neighbouring bytes
  // differ, which exposes shifted or swapped pixels that a uniform image would hide.
  for (uint32_t i = 0; i < capture.size; ++i) static_cast<uint8_t*>(capture.data)[i] = static_cast<uint8_t>(i * 7);
  game.SetThumbnail(&capture);
  ASSERT_EQ(game.Pack(), 1);
  const Bytes packed = BlockOf(game);

  CObjectIOManager chain;
  chain.AddLoader(new CGAMLoader);
  ASSERT_TRUE(chain.SaveFile(Path("Savegame03.gam"), &game));
  std::unique_ptr<CObject> loaded(chain.LoadFile(Path("Savegame03.gam")));
  CGame* back = dynamic_cast<CGame*>(loaded.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Unpack(), 1);

  CStateMachine fresh;
  // 0xD0000003 is deliberately not declared here, yet the last check expects its value of -1: a
  // restore must bring back variables the new machine does not know.
  fresh.DeclareVariable(0x10301, 0);
  fresh.DeclareItem(0xA2201, 0x42201);
  fresh.DeclareItem(0xA2401, 0x42405);
  fresh.SetRestorePending();
  ASSERT_EQ(fresh.SaveRestore(back, 0), 1);
  CGame again;
  ASSERT_EQ(fresh.SaveRestore(&again, 1), 1);
  again.NodeStates() = back->NodeStates();
  again.ObjectStates() = back->ObjectStates();
  again.SlotCursors() = back->SlotCursors();
  again.SetName(back->GetName());
  // This bitmap belongs to back, which loaded keeps alive until the end of the test, well past the
  // Pack below.
  again.SetThumbnail(back->GetThumbnail());
  ASSERT_EQ(again.Pack(), 1);
  EXPECT_EQ(BlockOf(again), packed);
  EXPECT_EQ(fresh.GetHeldList(), (std::vector<ItemId>{0xA2401, 0xA2201}));
  EXPECT_EQ(fresh.GetVariable(0xD0000003), -1);
}

TEST_F(SavegameFiles, AFailedWriteKeepsTheOldSavegameAndOnlyGamesAreSaved) {
  CGAMLoader loader;
  CGame old;
  old.SetName("old");
  ASSERT_EQ(old.Pack(), 1);
  ASSERT_TRUE(loader.Save(Path("Savegame00.gam"), &old));
  Bytes before;
  ASSERT_TRUE(plat::ReadWholeFile(Path("Savegame00.gam"), before));

  CGame next;
  next.SetName("next");
  ASSERT_EQ(next.Pack(), 1);
  // Armed only after the first savegame is in place, because the failure has to hit the overwrite
  // and not the file that must survive.
  plat::AtomicWriter::InjectFailureAfter(100);
  EXPECT_FALSE(loader.Save(Path("Savegame00.gam"), &next));
  plat::AtomicWriter::InjectFailureAfter(-1);
  Bytes after;
  ASSERT_TRUE(plat::ReadWholeFile(Path("Savegame00.gam"), after));
  EXPECT_EQ(after, before);
  // One directory entry means that the failed write left no temporary file beside the old
  // savegame.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  // The bitmap does have a data block, so its refusal rests on the type of object. The unpacked
  // game below is the opposite case: the right type but no block.
  CBitmap bitmap;
  bitmap.Create(2, 2, 24);
  EXPECT_FALSE(loader.Save(Path("bitmap.gam"), &bitmap));
  CGame unpacked;  // no data block yet
  EXPECT_FALSE(loader.Save(Path("unpacked.gam"), &unpacked));
  EXPECT_FALSE(std::filesystem::exists(dir / "bitmap.gam"));
  EXPECT_EQ(loader.LoadFromFile(Path("missing.gam")), nullptr);
}

}  // namespace
