/*
 * Fetches sprite-like objects from a generated archive and checks when their builders succeed and
 * what state the objects start in. The archive has a sheet with frames, a sheet without and a
 * sound, so a builder can be tried against data that has all, part or none of what it needs.
 * Further tests check the screen geometry taken from the archive, and objects that need no data at
 * all.
 */
#include "engine/SpriteBuilders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/CAnimation.h"
#include "engine/CBitmap.h"
#include "engine/CContainer.h"
#include "engine/CFrameDesc.h"
#include "engine/CInventoryItem.h"
#include "engine/CRegion.h"
#include "engine/CResourceManager.h"
#include "engine/CVostyBody.h"
#include "tests/fixtures/FolderPaths.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

constexpr uint32_t kFullSheet = 0x80101;    // bitmap, frame table, colour table
constexpr uint32_t kBareSheet = 0x40102;    // bitmap and colour table only
constexpr uint32_t kSound = 0x800103;       // not a picture
constexpr uint32_t kNeverLoaded = 0x80177;  // no such entry

class SpriteBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSpriteBuilders();
    // Process id and test name together give each test its own folder, even when tests run in
    // parallel processes.
    dir_ = std::filesystem::temp_directory_path() / ("brokel-sprites-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    paths_ = std::make_unique<fixtures::FolderPaths>(dir_.string());
    mgr_.Init();
    mgr_.SetFrameLink(paths_.get());
    // Three frames of 6 x 5 pixels side by side make the 18 x 5 sheet; the full sheet's frames
    // also carry the offset (2, -1).
    const auto rows = fixtures::StripRows(3, 6, 5);
    const std::vector<fixtures::KrfEntry> entries = {
        fixtures::SheetEntry(kFullSheet, 18, 5, rows, fixtures::StripFrames(3, 6, 5, 2, -1)),
        fixtures::SheetEntry(kBareSheet, 18, 5, rows, {}),
        {kSound, {fixtures::WavPcm(1, 22050, 16, 64)}},
    };
    ASSERT_TRUE(fixtures::WriteFile((dir_ / "K07.KRF").string(), fixtures::KrfArchive(entries)));
    mgr_.LoadArchive("K07", 3);
  }
  void TearDown() override {
    mgr_.Shutdown();
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::unique_ptr<fixtures::FolderPaths> paths_;
  CResourceManager mgr_;
};

// Crosses each class with each kind of entry. Animations and bodies need frames and so build only
// from the full sheet, sprites and inventory items build from both sheets, and regions and
// containers build from all four ids, even the one never loaded.
TEST_F(SpriteBuilders, EveryClassIsBuiltFromItsEntryOrRefusedWithoutWhatItNeeds) {
  struct Case {
    uint32_t classCode;
    uint32_t kind;
    bool needsBitmap, needsFrames;
  };
  const Case cases[] = {
      {CLASS_SPRITE, KIND_SPRITE, true, false},   {CLASS_ANIMATION, KIND_ANIMATION, true, true},
      {CLASS_INVENTORY_ITEM, KIND_INVENTORY_ITEM, true, false}, {CLASS_REGION, KIND_REGION, false, false},
      {CLASS_CONTAINER, KIND_CONTAINER, false, false},          {CLASS_BODY, KIND_BODY, true, true},
  };
  for (const auto& c : cases) {
    for (uint32_t dataId : {kFullSheet, kBareSheet, kSound, kNeverLoaded}) {
      SCOPED_TRACE(testing::Message() << std::hex << c.classCode << " from " << dataId);
      // The object id joins the class code to the low 16 bits of the data id, so 0x80101
      // contributes 0x0101.
      const ObjectId oid = c.classCode | (dataId & 0xFFFF);
      CObject* obj = mgr_.FetchObject(dataId, oid);
      const bool hasBitmap = dataId == kFullSheet || dataId == kBareSheet;
      const bool hasFrames = dataId == kFullSheet;
      const bool expectBuilt = (!c.needsBitmap || hasBitmap) && (!c.needsFrames || hasFrames);
      ASSERT_EQ(obj != nullptr, expectBuilt);
      // A refusal that was expected ends the case here, since there is no object to inspect.
      if (!obj) continue;
      EXPECT_EQ(obj->id, oid);
      EXPECT_EQ(obj->changed, 1);
      EXPECT_EQ(obj->category, static_cast<uint32_t>(CATEGORY_ELEMENT));
      EXPECT_EQ(obj->kind, c.kind);
      auto* sprite = dynamic_cast<CSprite*>(obj);
      // Regions and containers must pass this cast too, although they are built without a bitmap.
      ASSERT_NE(sprite, nullptr);
      if (c.needsBitmap) {
        CResource* r = mgr_.FindResource(dataId);
        EXPECT_EQ(sprite->bitmap, CResourceManager::BitmapOf(*r));
        EXPECT_EQ(sprite->frameSheet, CResourceManager::FrameTableOf(*r));
        EXPECT_EQ(sprite->bitmap->colorKeyed, 1);
      }
      EXPECT_EQ(mgr_.FetchObject(dataId, oid), obj);  // cached
    }
  }
}

TEST_F(SpriteBuilders, BuiltSpritesTakeTheArchiveGeometry) {
  auto* anim = dynamic_cast<CAnimation*>(mgr_.FetchObject(kFullSheet, 0x20101));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->FrameCount(), 3u);
  anim->SetPosition(100, 50);
  // The frame offset shifts the position: 100 + 2 = 102 and 50 - 1 = 49. Adding the 6 x 5 frame
  // size gives the right edge 108 and the bottom edge 54.
  EXPECT_EQ(anim->screenRect, (RECT{102, 49, 108, 54}));
  auto* plain = dynamic_cast<CSprite*>(mgr_.FetchObject(kBareSheet, 0x10102));
  ASSERT_NE(plain, nullptr);
  plain->SetPosition(10, 10);
  // With no frame table there is no offset either, so the 18 x 5 bitmap spans 10 to 28 across and
  // 10 to 15 down.
  EXPECT_EQ(plain->screenRect, (RECT{10, 10, 28, 15}));  // the whole sheet
  // Index 1 is opaque, the key colour magenta is not (the display writes the key at registration).
  plain->bitmap->keyColor = fixtures::To565(fixtures::kSheetPalette[0]);
  EXPECT_EQ(plain->HitTest(12, 12, 1), 1);
}

// With data id zero, two fetches of the same object id must give two separate objects, unlike the
// cached fetches from a real entry.
TEST_F(SpriteBuilders, ObjectsWithoutDataAreNewForDataIdZero) {
  CObject* a = mgr_.FetchObject(0, 0xE0001);
  CObject* b = mgr_.FetchObject(0, 0xE0001);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(dynamic_cast<CRegion*>(a), nullptr);
  // A plain sprite needs a bitmap, which data id zero cannot supply.
  EXPECT_EQ(mgr_.FetchObject(0, 0x10001), nullptr);
  auto* group = dynamic_cast<CContainer*>(mgr_.FetchObject(0, 0x100005));
  ASSERT_NE(group, nullptr);
  // The new container already counts its own id as contained.
  EXPECT_EQ(group->Contains(0x100005), 1);
}

}  // namespace
