/*
 * Checks the 16-byte object header and the loader protocol built on it: which headers are
 * accepted, where the payload is read from, and that a refused load puts the file position back.
 * TagLoader supplies a small format by handing its Body to the base class wrappers, and the tests
 * drive it directly or through a CObjectIOManager chain. The last tests work in a temporary folder
 * and check that a failed save keeps the old file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/CObjectIOManager.h"
#include "engine/ObjectFileHeader.h"
#include "platform/File.h"

namespace {

// The total counts the header as well, so three payload bytes give 19. The last four header bytes
// stay zero.
std::vector<uint8_t> Header(uint32_t tag, uint32_t total, uint32_t offset) {
  std::vector<uint8_t> h(16, 0);
  PutU32(h.data(), tag);
  PutU32(h.data() + 4, total);
  PutU32(h.data() + 8, offset);
  return h;
}

// A minimal header format for the protocol tests: tag 0x0999, kind 99.
class TagLoader : public CObjectIO {
 public:
  explicit TagLoader(uint32_t tag = 0x999) : tag_(tag) {}
  bool Save(const std::string& path, CObject* obj) override {
    return SaveWithHeader(path, obj, tag_, CATEGORY_DATA, 99);
  }
  CObject* LoadFromHandle(plat::IFile* handle, uint32_t) override {
    // The size argument is ignored, because the payload length comes from the header. Body takes
    // no handle and reads the inherited file member, so it has to run inside one of the base class
    // wrappers.
    return LoadForeign(handle, [&] { return Body(); });
  }
  CObject* LoadFromFile(const std::string& path) override {
    return LoadOwnFile(path, [&] { return Body(); });
  }

 private:
  // The order matters: ReadPayloadStart checks the tag and yields the payload size, MakeObject
  // needs that size, and ReadPayload then fills the object. Returning false at any step refuses
  // the data.
  bool Body() {
    uint32_t payload = 0;
    if (!ObjectFileHeader::ReadPayloadStart(*file, tag_, payload)) return false;
    CObject* o = MakeObject<CObject>(payload);
    if (!o) return false;
    o->category = CATEGORY_DATA;
    o->kind = 99;
    return ReadPayload();
  }
  uint32_t tag_;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct HeaderCase {
  const char* what;
  std::vector<uint8_t> bytes;
  bool accepted;
  std::vector<uint8_t> payload;
};

TEST(ObjectFileHeader, PayloadRules) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  // An accepted payload is total minus 16 bytes long, wherever it starts: total 18 with offset 17
  // skips the 'a' and gives the two bytes 'b' and 'c'. Total 20 is refused because it needs four
  // bytes where three follow.
  const HeaderCase cases[] = {
      {"offset 16", Concat(Header(0x999, 19, 16), abc), true, abc},
      {"offset 0 means right behind", Concat(Header(0x999, 19, 0), abc), true, abc},
      {"offset elsewhere, size from total", Concat(Header(0x999, 18, 17), abc), true, {'b', 'c'}},
      {"total 16 is empty", Concat(Header(0x999, 16, 16), abc), false, {}},
      {"total below 16", Concat(Header(0x999, 3, 16), abc), false, {}},
      {"wrong tag", Concat(Header(0x998, 19, 16), abc), false, {}},
      {"payload past the end", Concat(Header(0x999, 20, 16), abc), false, {}},
      {"huge total", Concat(Header(0x999, 0xFFFFFFFF, 16), abc), false, {}},
      {"offset past the end", Concat(Header(0x999, 17, 0xFFFFFFF0), abc), false, {}},
      {"short header", {0x99, 0x09, 0, 0, 19}, false, {}},
  };
  for (const auto& c : cases) {
    // Two bytes in front, so the header does not start at position 0.
    std::vector<uint8_t> bytes = Concat({0xEE, 0xEE}, c.bytes);
    plat::MemoryFile f(bytes);
    // Payload offsets count from the header, not from the file start, so offset 16 has to land on
    // byte 18 here.
    f.Seek(2);
    TagLoader loader;
    CObject* o = loader.LoadFromHandle(&f, static_cast<uint32_t>(c.bytes.size()));
    EXPECT_EQ(o != nullptr, c.accepted) << c.what;
    if (o) {
      // A fatal check, since the memcmp below would read past a block that is too short.
      ASSERT_EQ(o->size, c.payload.size()) << c.what;
      EXPECT_EQ(0, std::memcmp(o->data, c.payload.data(), c.payload.size())) << c.what;
      EXPECT_EQ(o->kind, 99u);
    } else {
      EXPECT_EQ(f.Tell(), 2u) << c.what << ": position restored";
    }
    delete o;
  }
}

TEST(ObjectFileHeader, EncodeDecodeRoundTrip) {
  uint8_t raw[16];
  ObjectFileHeader::For(ObjectFileHeader::kTagLUT, 1024).Encode(raw);
  // 1024 payload bytes plus the 16 of the header make 1040, or 0x410, stored low byte first as 10
  // 04.
  const uint8_t expect[16] = {0x01, 0x02, 0, 0, 0x10, 0x04, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(raw, expect, 16));
  ObjectFileHeader h = ObjectFileHeader::Decode(raw);
  EXPECT_EQ(h.tag, 0x201u);
  EXPECT_EQ(h.totalSize, 1040u);
  EXPECT_EQ(h.payloadOffset, 16u);
}

TEST(CObjectIOManager, FirstAcceptingLoaderWinsAndRefusalRestoresPosition) {
  CObjectIOManager chain;
  chain.AddLoader(new TagLoader(0x111));
  chain.AddLoader(new TagLoader(0x999));
  chain.AddLoader(new TagLoader(0x999));  // never reached for 0x999 data
  ASSERT_EQ(chain.LoaderCount(), 3u);

  auto bytes = Concat({0, 0, 0}, Concat(Header(0x999, 17, 16), {'z'}));
  plat::MemoryFile f(bytes);
  // The loader for 0x111 reads first and refuses. Unless it returns the position to 3, the next
  // loader would look for its header in the wrong place.
  f.Seek(3);
  CObject* o = chain.LoadFromHandle(&f, 17);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(o->data)[0], 'z');
  delete o;

  auto other = Concat({0, 0, 0}, Concat(Header(0x555, 17, 16), {'z'}));
  plat::MemoryFile g(other);
  g.Seek(3);
  EXPECT_EQ(chain.LoadFromHandle(&g, 17), nullptr);
  EXPECT_EQ(g.Tell(), 3u);
  EXPECT_EQ(chain.LoadFromHandle(nullptr, 17), nullptr);
  // The 1 reports success and is not a count: three loaders were in the chain.
  EXPECT_EQ(chain.DeleteLoaders(), 1);
  EXPECT_EQ(chain.LoaderCount(), 0u);
}

TEST(CObjectIO, ShortPayloadReadIsRefusedAndRestored) {
  auto bytes = Concat(Header(0x999, 20, 16), {1, 2, 3, 4});
  plat::MemoryFile inner(bytes);
  plat::FaultFile f(inner, 18);  // header and two payload bytes, then nothing
  TagLoader loader;
  EXPECT_EQ(loader.LoadFromHandle(&f, 20), nullptr);
  EXPECT_EQ(inner.Tell(), 0u);
}

class TempDir : public ::testing::Test {
 protected:
  // The seed and test name can repeat from one run to the next, so leftovers are removed before
  // the folder is created.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("brokel-objectio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

using CObjectIOFiles = TempDir;

TEST_F(CObjectIOFiles, SaveWritesHeaderAndPayloadThenLoadsBack) {
  CObject obj(CATEGORY_DATA, 99);
  uint8_t* block = CObject::AllocBlock(5);
  std::memcpy(block, "hello", 5);
  obj.SetData(block, 5, 1);
  CObjectIOManager chain;
  chain.AddLoader(new TagLoader(0x999));
  std::string path = (dir / "x.bin").string();
  ASSERT_TRUE(chain.SaveFile(path, &obj));

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, Concat(Header(0x999, 21, 16), {'h', 'e', 'l', 'l', 'o'}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  CObject* back = chain.LoadFile(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size, 5u);
  delete back;
  EXPECT_EQ(chain.LoadFile((dir / "missing").string()), nullptr);
}

TEST_F(CObjectIOFiles, SaveRefusesOtherKindsAndKeepsTheOldFileOnFailure) {
  std::string path = (dir / "x.bin").string();
  ASSERT_TRUE(plat::WriteFileAtomic(path, "old", 3));
  CObjectIOManager chain;
  chain.AddLoader(new TagLoader(0x999));

  CObject wrongKind(CATEGORY_DATA, 98);
  wrongKind.SetData(CObject::AllocBlock(4), 4, 1);
  EXPECT_FALSE(chain.SaveFile(path, &wrongKind));

  CObject right(CATEGORY_DATA, 99);
  right.SetData(CObject::AllocBlock(4000), 4000, 1);
  // The complete file would take 4016 bytes, so the failure strikes partway through, after some
  // data has been written.
  plat::AtomicWriter::InjectFailureAfter(100);
  EXPECT_FALSE(chain.SaveFile(path, &right));
  // The injection is a static setting that would carry over into later tests. The check above is
  // an EXPECT, so this reset runs even if it fails.
  plat::AtomicWriter::InjectFailureAfter(-1);

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
