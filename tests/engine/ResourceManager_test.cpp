/*
 * Checks how KRF archives turn into resources, and who owns and frees the objects in them. The
 * first tests count deletions on a bare CResource. The Archives fixture then writes small archives
 * into a temporary folder, loads them through one CResourceManager and looks the results up by
 * data id. Fetching builds on that fixture and registers a builder, so that objects can be made on
 * demand from the parts a resource already holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/CBitmap.h"
#include "engine/CColorLUT.h"
#include "engine/CFrameDesc.h"
#include "engine/CResource.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "engine/CTimer.h"
#include "platform/Log.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/FolderPaths.h"

using fixtures::Bytes;
using fixtures::KrfEntry;

namespace {

// Counts deletions, to see who frees what.
struct Tracked : CObject {
  // The counter is written from the destructor, so it has to outlive the object.
  explicit Tracked(int* counter) : counter(counter) {}
  ~Tracked() override { ++*counter; }
  int* counter;
};

TEST(CResource, MapsExistOnlyWhileTheyHoldSomethingAndTheFirstObjectStays) {
  // Declared before r, so that it still exists when r's destructor runs.
  int deleted = 0;
  CResource r;
  EXPECT_FALSE(r.HasObjectMap());
  EXPECT_EQ(r.FindObject(1), nullptr);
  // Removing from a resource that has no map is not an error: the result is still 1.
  EXPECT_EQ(r.RemoveObject(1, 0), 1);
  auto* first = new Tracked(&deleted);
  auto* second = new Tracked(&deleted);
  r.AddObject(1, first);
  EXPECT_TRUE(r.HasObjectMap());
  r.AddObject(1, second);
  EXPECT_EQ(r.FindObject(1), first);
  delete second;  // not taken: still the caller's
  EXPECT_EQ(deleted, 1);
  r.RemoveObject(1, 0);
  EXPECT_EQ(deleted, 2);
  EXPECT_FALSE(r.HasObjectMap());

  r.AddPart(13, new Tracked(&deleted));
  r.AddPart(15, new Tracked(&deleted));
  // Part 15 is still held, so the map has to survive this removal.
  r.RemovePart(13, 0);
  EXPECT_TRUE(r.HasPartMap());
  // With 1 as the second argument the id does not select a part: nothing was added under 0, yet
  // part 15 goes and the count reaches 4.
  r.RemovePart(0, 1);
  EXPECT_FALSE(r.HasPartMap());
  EXPECT_EQ(deleted, 4);
}

TEST(CResource, DeletingItDeletesEverythingItHolds) {
  // Lives outside the inner block because the four destructors add to it when r goes out of scope.
  int deleted = 0;
  {
    CResource r;
    r.SetMainObject(new Tracked(&deleted));
    r.AddPart(13, new Tracked(&deleted));
    r.AddObject(0x10001, new Tracked(&deleted));
    r.AddObject(0x20001, new Tracked(&deleted));
  }
  EXPECT_EQ(deleted, 4);
}

class Archives : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("brokel-krf-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    paths_ = std::make_unique<fixtures::FolderPaths>(dir_.string());
    mgr_.Init();
    mgr_.SetFrameLink(paths_.get());
    // Log lines are collected so that tests can check for a message where the return value alone
    // does not show a problem.
    plat::SetLogSink([this](const std::string& line) { log_ += line + "\n"; });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to go first. Left in place, a later log line would
    // write into a destroyed log_.
    plat::SetLogSink(nullptr);
    mgr_.Shutdown();
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::vector<KrfEntry>& entries) {
    // A fatal failure here leaves only this helper; the calling test carries on and then fails at
    // its own checks.
    ASSERT_TRUE(fixtures::WriteFile((dir_ / (name + ".KRF")).string(), fixtures::KrfArchive(entries)));
  }
  static Bytes Sheet() { return fixtures::Bmp8Pattern(6, 4); }
  static Bytes Frames(uint32_t n = 3) { return fixtures::HotStrip(n, 2, 4); }
  // Entry 0 is 255, 0, 255, which packs into 565 as 0xF800 for red plus 0x1F for blue, giving the
  // 0xF81F that the tests look for.
  static Bytes Table() { return fixtures::LutFromPalette({{255, 0, 255}, {1, 2, 3}}); }
  static Bytes Wav() { return fixtures::WavPcm(1, 22050, 16, 64); }

  std::filesystem::path dir_;
  // The manager is given a raw pointer to this object. Members are destroyed in reverse order, so
  // declaring it before mgr_ keeps it alive longer than the manager.
  std::unique_ptr<fixtures::FolderPaths> paths_;
  CResourceManager mgr_;
  std::string log_;
};

// The entry without parts and the one with two check that offsets carry on correctly over entries
// of different lengths.
TEST_F(Archives, DirectoryOffsetsAccumulateAcrossEntries) {
  std::vector<KrfEntry> entries = {{0x10201, {Sheet(), Frames(), Table()}}, {0x800201, {Wav()}}, {0x30000, {}},
                                   {0x800202, {Wav(), Wav()}}};
  Write("K01", entries);
  ASSERT_EQ(mgr_.OpenArchive((dir_ / "K01.KRF").string()), 1);
  std::vector<ArchiveEntry> dir;
  ASSERT_EQ(mgr_.ReadDirectory(dir), 1);
  ASSERT_EQ(dir.size(), 4u);
  for (size_t e = 0; e < entries.size(); ++e) {
    EXPECT_EQ(dir[e].dataId, entries[e].dataId);
    ASSERT_EQ(dir[e].partSizes.size(), entries[e].parts.size());
    for (size_t p = 0; p < entries[e].parts.size(); ++p) {
      EXPECT_EQ(dir[e].partSizes[p], entries[e].parts[p].size());
      EXPECT_EQ(dir[e].partOffsets[p], fixtures::KrfPartOffset(entries, e, p)) << e << "/" << p;
    }
  }
  // A directory entry takes 4 bytes for the id, 1 for the part count and 4 per part size: 17, 9, 5
  // and 13 for three, one, no and two parts. With the 4-byte length in front, the first part
  // starts at 48.
  EXPECT_EQ(dir[0].partOffsets[0], 4u + 17 + 9 + 5 + 13);
  mgr_.CloseArchive();
  EXPECT_EQ(mgr_.GetArchiveHandle(), nullptr);
}

TEST_F(Archives, ImageEntryGetsKindFrameTableAndLinkedColourTable) {
  Write("K02", {{0x80105, {Sheet(), Frames(), Table()}}});
  mgr_.LoadArchive("K02", 3);
  CResource* r = mgr_.FindResource(0x80105);
  ASSERT_NE(r, nullptr);
  auto* bmp = CResourceManager::BitmapOf(*r);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->id, 0x80105u);
  EXPECT_EQ(bmp->kind, KIND_IMAGE_C);
  EXPECT_EQ(bmp->changed, 1);
  auto* frames = CResourceManager::FrameTableOf(*r);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames->id, 0x80105u);
  EXPECT_EQ(frames->Count(), 3u);
  auto* lut = dynamic_cast<CColorLUT*>(r->FindPart(KIND_COLOR_LUT));
  ASSERT_NE(lut, nullptr);
  // The bitmap points at the very table the resource holds as a part, not at a copy, so the link
  // is valid only as long as that part exists.
  EXPECT_EQ(bmp->colorTable, lut);
  EXPECT_EQ(lut->table565[0], 0xF81F);
}

// The id bits above the low 16 choose the kind, not the bytes of the part: the same sheet becomes
// an image under 0x10001 and a background under 0x20001.
TEST_F(Archives, TypeFieldDecidesKindAndWhichPartsAreRead) {
  struct Case {
    uint32_t id;
    Bytes part0;
    uint32_t kind;
    bool extras;
  } cases[] = {
      {0x10001, Sheet(), KIND_IMAGE_A, true},          {0x20001, Sheet(), KIND_BACKGROUND, false},
      {0x40001, Sheet(), KIND_IMAGE_B, true},          {0x100001, Sheet(), KIND_IMAGE_D, true},
      {0x200001, Sheet(), KIND_IMAGE_E, true},         {0x800001, Wav(), KIND_EFFECT_SOUND, false},
      {0x1000001, Wav(), KIND_SPEECH_SOUND, false},    {0x2000001, Wav(), KIND_MUSIC_SOUND, false},
      {0x8000001, Sheet(), KIND_BACKGROUND_B, false},
      {0x4000001, fixtures::DlgContainer(0x0401, {1}), KIND_DIALOG_DATA2, false},
  };
  std::vector<KrfEntry> entries;
  // Every entry carries a frame table as its second part, so finding none after the load shows
  // that the type leaves extra parts unread.
  for (const auto& c : cases) entries.push_back({c.id, {c.part0, Frames()}});
  Write("K03", entries);
  mgr_.LoadArchive("K03", 3);
  for (const auto& c : cases) {
    CResource* r = mgr_.FindResource(c.id);
    ASSERT_NE(r, nullptr) << std::hex << c.id;
    ASSERT_NE(r->GetMainObject(), nullptr) << std::hex << c.id;
    EXPECT_EQ(r->GetMainObject()->kind, c.kind) << std::hex << c.id;
    EXPECT_EQ(r->GetMainObject()->id, c.id);
    EXPECT_EQ(r->FindPart(KIND_FRAME_TABLE) != nullptr, c.extras) << std::hex << c.id;
  }
}

TEST_F(Archives, EntriesThatGiveNoObject) {
  Write("K04", {{0x400001, {Sheet()}},            // film: no loader
                {0x70001, {Sheet()}},             // no such type
                {0x10002, {}},                    // no parts
                {0x10003, {Bytes{}}},             // an empty part nobody accepts
                {0x10004, {Sheet(), Wav()}},      // extra part of another kind
                {0x10005, {Sheet(), Frames(), Wav(), Table()}}});
  mgr_.LoadArchive("K04", 3);
  for (uint32_t id : {0x400001u, 0x70001u, 0x10002u, 0x10003u}) {
    CResource* r = mgr_.FindResource(id);
    ASSERT_NE(r, nullptr) << std::hex << id << ": an empty resource stays registered";
    EXPECT_EQ(r->GetMainObject(), nullptr) << std::hex << id;
  }
  // An extra part of another kind ends the entry; what came before stays.
  CResource* r = mgr_.FindResource(0x10005);
  ASSERT_NE(CResourceManager::BitmapOf(*r), nullptr);
  EXPECT_NE(r->FindPart(KIND_FRAME_TABLE), nullptr);
  // The table stands behind the sound that ended the entry, so it is not taken and the bitmap
  // stays unlinked.
  EXPECT_EQ(r->FindPart(KIND_COLOR_LUT), nullptr);
  EXPECT_EQ(CResourceManager::BitmapOf(*r)->colorTable, nullptr);

  ASSERT_EQ(mgr_.OpenArchive((dir_ / "K04.KRF").string()), 1);
  std::vector<ArchiveEntry> d;
  mgr_.ReadDirectory(d);
  // Drops what LoadArchive registered, so that the calls below load their entries afresh. The
  // directory in d is the test's own copy and is not affected.
  mgr_.Release(0, 1);
  // This is 0x10004: its sheet is a good main part, but the sound behind it ends the entry early
  // and the result is null.
  EXPECT_EQ(mgr_.LoadEntry(d[4], mgr_.GetArchiveHandle()), nullptr);
  EXPECT_EQ(mgr_.LoadEntry(d[1], mgr_.GetArchiveHandle()), nullptr);
  EXPECT_EQ(mgr_.LoadEntry(d[2], mgr_.GetArchiveHandle()), nullptr);
}

TEST_F(Archives, FirstFrameAndColourTablesWinAndTablesOnlyLinkToBitmaps) {
  Bytes otherTable = fixtures::LutFromPalette({{0, 255, 0}});
  // The first entry puts its colour table before the frames, so the order of the extra parts does
  // not matter. Each repeat differs from the first, green instead of magenta and 5 frames instead
  // of 2, to show which one was kept.
  Write("K05", {{0x10001, {Sheet(), Table(), Frames(2), otherTable, Frames(5)}},
                {0x10002, {Wav(), Table()}}});
  mgr_.LoadArchive("K05", 3);
  CResource* r = mgr_.FindResource(0x10001);
  auto* lut = dynamic_cast<CColorLUT*>(r->FindPart(KIND_COLOR_LUT));
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->table565[0], 0xF81F);
  EXPECT_EQ(CResourceManager::BitmapOf(*r)->colorTable, lut);
  EXPECT_EQ(CResourceManager::FrameTableOf(*r)->Count(), 2u);
  // A broken picture that became a sound takes no colour table.
  CResource* s = mgr_.FindResource(0x10002);
  EXPECT_NE(CResourceManager::SoundOf(*s), nullptr);
  EXPECT_EQ(s->FindPart(KIND_COLOR_LUT), nullptr);
}

TEST_F(Archives, PartsRunningPastTheFileAreNotAccepted) {
  std::vector<KrfEntry> entries = {{0x800001, {Wav()}}, {0x800002, {Wav()}}};
  Bytes file = fixtures::KrfArchive(entries);
  // The directory still states the full size, so the second part now ends 10 bytes past the file
  // while the first is untouched.
  file.resize(file.size() - 10);  // the second WAV is cut short
  ASSERT_TRUE(fixtures::WriteFile((dir_ / "K06.KRF").string(), file));
  mgr_.LoadArchive("K06", 3);
  EXPECT_NE(mgr_.FindResource(0x800001)->GetMainObject(), nullptr);
  // FindResource is used without a null check because an entry that gives no object still leaves
  // its resource registered.
  EXPECT_EQ(mgr_.FindResource(0x800002)->GetMainObject(), nullptr);
}

TEST_F(Archives, LoadingTwiceReadsNothingNew) {
  Write("K07", {{0x10001, {Sheet(), Frames()}}});
  mgr_.LoadArchive("K07", 3);
  CObject* first = mgr_.FindResource(0x10001)->GetMainObject();
  // The file on disk now holds a 9 by 9 picture. Reading it again would change the width, so the
  // same pointer and a width of 6 show that the loaded object was kept.
  Write("K07", {{0x10001, {fixtures::Bmp8Pattern(9, 9)}}});
  mgr_.LoadArchive("K07", 3);
  EXPECT_EQ(mgr_.FindResource(0x10001)->GetMainObject(), first);
  EXPECT_EQ(static_cast<CBitmap*>(first)->width, 6u);
}

TEST_F(Archives, SceneArchiveReturnsTheLastBackground) {
  Bytes bgA = fixtures::Bmp24Solid(4, 3, {1, 1, 1});
  Bytes bgB = fixtures::Bmp24Solid(5, 3, {2, 2, 2});
  // The last background is not the last entry: the sound behind it must still be loaded without
  // replacing the result.
  Write("K08", {{0x20001, {bgA}}, {0x10001, {Sheet()}}, {0x20002, {bgB}}, {0x800001, {Wav()}}});
  CObject* bg = mgr_.LoadSceneArchive("K08", 3);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->id, 0x20002u);
  EXPECT_NE(mgr_.FindResource(0x20001)->GetMainObject(), nullptr);
  EXPECT_NE(mgr_.FindResource(0x800001)->GetMainObject(), nullptr);

  Write("K09", {});
  EXPECT_EQ(mgr_.LoadSceneArchive("K09", 3), nullptr);
  Write("K10", {{0x10009, {Sheet()}}});
  // Null means here that no background was found, not that the load failed: the image entry is
  // registered all the same.
  EXPECT_EQ(mgr_.LoadSceneArchive("K10", 3), nullptr);
  EXPECT_NE(mgr_.FindResource(0x10009), nullptr);
  EXPECT_EQ(mgr_.LoadSceneArchive("K99", 3), nullptr);
  // LoadArchive returns 1 even for an archive that does not exist, so the log is where the failure
  // shows.
  EXPECT_EQ(mgr_.LoadArchive("K99", 3), 1);
  EXPECT_NE(log_.find("K99"), std::string::npos);
}

TEST_F(Archives, SingleEntryLoadTakesTheFirstOccurrence) {
  Write("K11", {{0x10001, {Sheet()}}, {0x40001, {fixtures::Bmp8Pattern(3, 3)}},
                {0x40001, {fixtures::Bmp8Pattern(7, 7)}}});
  // The id occurs twice in the directory, and the widths 3 and 7 tell the two entries apart.
  CObject* o = mgr_.LoadArchiveEntry(0x40001, "K11", 3);
  auto* bmp = dynamic_cast<CBitmap*>(o);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->width, 3u);
  EXPECT_EQ(mgr_.FindResource(0x10001), nullptr) << "only the asked entry is loaded";
  EXPECT_EQ(mgr_.LoadArchiveEntry(0x40002, "K11", 3), nullptr);
  EXPECT_EQ(mgr_.LoadArchiveEntry(0x40001, "K99", 3), nullptr);
}

TEST_F(Archives, DirectoryEndingEarlyKeepsTheEntriesReadBefore) {
  // The directory fits in the file, but its second entry claims more part
  // sizes than the file holds.
  Bytes file = {14, 0, 0, 0, 1, 0, 0x80, 0, 1, 2, 0, 0, 0, 2, 0, 0x80, 0, 200, 0xAA, 0xBB, 7, 7, 7};
  // The directory length 14 covers a first entry of 9 bytes and the 5 that open a second one. That
  // one's part count of 200 calls for 800 bytes of sizes, but only 5 bytes are left in the file.
  ASSERT_TRUE(fixtures::WriteFile((dir_ / "K12.KRF").string(), file));
  ASSERT_EQ(mgr_.OpenArchive((dir_ / "K12.KRF").string()), 1);
  std::vector<ArchiveEntry> d;
  // Still 1, although the second entry was dropped: the caller gets what was read, and the log
  // tells of the rest.
  EXPECT_EQ(mgr_.ReadDirectory(d), 1);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].dataId, 0x800001u);
  EXPECT_NE(log_.find("ends early"), std::string::npos);
  // Two bytes cannot hold the 4-byte length. The vector still has an entry from the call before,
  // so this also checks that a refusal clears it.
  plat::MemoryFile tiny(Bytes{1, 0});
  EXPECT_FALSE(CResourceManager::ReadDirectoryFrom(tiny, d));
  EXPECT_TRUE(d.empty());
}

// A directory length beyond the file is refused before a single entry is
// read: a truncated archive, or a length so large that the whole file would
// have been read as entries.
TEST_F(Archives, ADirectoryThatCannotFitInTheFileIsRefused) {
  std::vector<KrfEntry> entries = {{0x800001, {Wav()}}, {0x800002, {Wav()}}};
  Bytes truncated = fixtures::KrfArchiveWithDirectoryLength(entries, 9 + 9 + 9);  // claims a third entry
  // The length claims 27 bytes, which with the 4 in front needs 31, but the file stops at 25. Both
  // real entries would fit, and still neither is returned.
  truncated.resize(4 + 18 + 3);                                                   // and the file ends inside it
  Bytes huge = fixtures::KrfArchiveWithDirectoryLength(entries, 0xFFFFFFF0u);
  for (const Bytes& bytes : {truncated, huge}) {
    plat::MemoryFile file(bytes);
    std::vector<ArchiveEntry> d;
    EXPECT_FALSE(CResourceManager::ReadDirectoryFrom(file, d));
    EXPECT_TRUE(d.empty());
  }
  // The counterpart: 18 is the true length of two one-part entries, so the same data is accepted.
  plat::MemoryFile whole(fixtures::KrfArchiveWithDirectoryLength(entries, 18));
  std::vector<ArchiveEntry> d;
  EXPECT_TRUE(CResourceManager::ReadDirectoryFrom(whole, d));
  EXPECT_EQ(d.size(), 2u);
}

TEST_F(Archives, CollectLoadedObjectsInIdOrderSkipsKindSixAndEmptyEntries) {
  // The entries are written out of id order to show that the result is sorted. 0x8000001 loads as
  // KIND_BACKGROUND_B and is left out nonetheless, while 0x10001 has no parts and so no object to
  // collect.
  Write("K13", {{0x800003, {Wav()}}, {0x8000001, {fixtures::Bmp24Solid(2, 2, {})}}, {0x10001, {}},
                {0x20001, {fixtures::Bmp24Solid(2, 2, {})}}});
  mgr_.LoadArchive("K13", 3);
  std::vector<CObject*> out;
  mgr_.CollectLoadedObjects(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->id, 0x20001u);
  EXPECT_EQ(out[1]->id, 0x800003u);
}

// A builder for a class code no game class uses.
constexpr uint32_t kTestClass = 0x7770000;
// Both pointers refer to parts that the resource holds; the sprite does not free them.
struct TestSprite : CObject {
  CBitmap* bitmap = nullptr;
  CFrameDesc* frames = nullptr;
};

class Fetching : public Archives {
 protected:
  void SetUp() override {
    Archives::SetUp();
    // The builder needs a bitmap and gives up without one, while a missing frame table just leaves
    // frames null. It does not set id or changed: FetchObject's result has them filled in.
    CResourceManager::RegisterBuilder(kTestClass, [](CResource& r, ObjectId) -> CObject* {
      CBitmap* bmp = CResourceManager::BitmapOf(r);
      if (!bmp) return nullptr;
      auto* s = new TestSprite;
      s->frames = CResourceManager::FrameTableOf(r);
      s->bitmap = bmp;
      return s;
    });
  }
  void TearDown() override {
    // Builders are registered statically and not per manager, so this one would stay for the tests
    // that follow. Registering null takes it out.
    CResourceManager::RegisterBuilder(kTestClass, nullptr);
    Archives::TearDown();
  }
};

TEST_F(Fetching, FetchesAreCachedPerObjectId) {
  Write("K20", {{0x10001, {Sheet(), Frames()}}});
  mgr_.LoadArchive("K20", 3);
  // The first id names the resource that supplies the parts, the second the object to build: the
  // high bits pick the builder and the low ones tell objects of one class apart. 1 and 2 therefore
  // give two sprites over the same data.
  CObject* a = mgr_.FetchObject(0x10001, kTestClass | 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->id, kTestClass | 1);
  EXPECT_EQ(a->changed, 1);
  EXPECT_NE(static_cast<TestSprite*>(a)->frames, nullptr);
  EXPECT_EQ(mgr_.FetchObject(0x10001, kTestClass | 1), a);
  CObject* b = mgr_.FetchObject(0x10001, kTestClass | 2);
  EXPECT_NE(b, a);
  EXPECT_EQ(mgr_.FindResource(0x10001)->FindObject(kTestClass | 2), b);
}

TEST_F(Fetching, DataIdZeroBuildsANewObjectEveryTime) {
  CObject* t1 = mgr_.FetchObject(0, CLASS_TIMER | 1);
  CObject* t2 = mgr_.FetchObject(0, CLASS_TIMER | 1);
  ASSERT_NE(dynamic_cast<CTimer*>(t1), nullptr);
  ASSERT_NE(t2, nullptr);
  // Both calls used the same object id, so two pointers show that nothing is looked up or cached
  // under data id 0.
  EXPECT_NE(t1, t2);
  EXPECT_EQ(t1->id, CLASS_TIMER | 1u);
}

TEST_F(Fetching, UnknownClassesAndMissingDataGiveNull) {
  EXPECT_FALSE(CResourceManager::HasBuilder(0x5550000));
  EXPECT_EQ(mgr_.FetchObject(0x10001, 0x5550001), nullptr);
  EXPECT_EQ(mgr_.FetchObject(0x10001, kTestClass | 1), nullptr);
  CResource* r = mgr_.FindResource(0x10001);
  ASSERT_NE(r, nullptr) << "the fetch registered an empty resource";
  // A build that gave null must leave no trace in the map, so that the same fetch can succeed at
  // the end of this test, once the sheet is loaded.
  EXPECT_FALSE(r->HasObjectMap());
  // Classes that need nothing are still built there.
  EXPECT_NE(mgr_.FetchObject(0x10001, CLASS_TIMER | 7), nullptr);
  // A later load of the entry still fills it, keeping what was built.
  Write("K21", {{0x10001, {Sheet(), Frames()}}});
  CObject* main = mgr_.LoadArchiveEntry(0x10001, "K21", 3);
  ASSERT_NE(main, nullptr);
  // The load fills the resource that is already registered instead of replacing it, so pointers to
  // it and to the timer stay valid.
  EXPECT_EQ(mgr_.FindResource(0x10001), r);
  EXPECT_NE(r->FindObject(CLASS_TIMER | 7), nullptr);
  EXPECT_NE(mgr_.FetchObject(0x10001, kTestClass | 1), nullptr);
}

TEST_F(Fetching, ReleaseDeletesOneOrAll) {
  Write("K22", {{0x10001, {Sheet()}}, {0x10002, {Sheet()}}});
  mgr_.LoadArchive("K22", 3);
  mgr_.FetchObject(0, CLASS_TIMER | 1);
  EXPECT_EQ(mgr_.Release(0x10001, 0), 1);
  EXPECT_EQ(mgr_.FindResource(0x10001), nullptr);
  EXPECT_NE(mgr_.FindResource(0x10002), nullptr);
  // Releasing an id that was not registered also returns 1, so the result does not tell whether
  // anything was deleted.
  EXPECT_EQ(mgr_.Release(0x99, 0), 1);
  // With 1 as the second argument the id is not used, and every resource still registered goes.
  EXPECT_EQ(mgr_.Release(0, 1), 1);
  EXPECT_EQ(mgr_.FindResource(0x10002), nullptr);
}

}  // namespace
