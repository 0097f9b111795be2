/*
 * Checks that the registered builders turn resource entries into the right interface objects. The
 * entries come from two sources: sheets assembled in memory by the fixture, and a small archive
 * written to a temporary folder and loaded through the resource manager. In both cases the
 * builders are registered and the manager is initialised before an object is fetched. A fetch
 * names the entry that supplies the bitmap and the id of the object to build from it.
 */
#include <gtest/gtest.h>

#include "adventure/CActionControl.h"
#include "adventure/CBackControl.h"
#include "adventure/CButton.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CMapControl.h"
#include "adventure/COptionsControl.h"
#include "adventure/ControlBuilders.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CMessageBox.h"
#include "engine/CResource.h"
#include "engine/CResourceManager.h"
#include "engine/PixelFormat.h"
#include "engine/PointerBuilders.h"
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/fixtures/FolderPaths.h"
#include "tests/fixtures/InterfaceSheets.h"
#include "tests/fixtures/KrfWriter.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// Entries as a load leaves them: 0x4F001 a sheet with its frame table,
// 0x4F002 a picture without one.
struct Builders : ::testing::Test {
  void SetUp() override {
    RegisterPointerBuilders();
    RegisterControlBuilders();
    mgr.Init();
    fixtures::Sheet s = fixtures::MakeFrameSheet(40, 10, fixtures::StripRows(4, 10, 10), fixtures::StripFrames(4, 10, 10));
    CResource* withFrames = mgr.CreateResource(0x4F001);
    // release() gives up the sheet's ownership, so from here on the resource holds the bitmap,
    // frame table and colour table, and the fixture frees none of them.
    withFrames->SetMainObject(s.bitmap.release());
    withFrames->AddPart(KIND_FRAME_TABLE, s.frames.release());
    withFrames->AddPart(KIND_COLOR_LUT, s.table.release());
    // The same 40 by 10 picture is made with an empty frame list and only its colour table is
    // attached, so the missing frame table is the one difference that matters between the two
    // entries.
    fixtures::Sheet p = fixtures::MakeFrameSheet(40, 10, fixtures::StripRows(4, 10, 10), {});
    CResource* bare = mgr.CreateResource(0x4F002);
    bare->SetMainObject(p.bitmap.release());
    bare->AddPart(KIND_COLOR_LUT, p.table.release());
  }
  void TearDown() override { mgr.Shutdown(); }
  CResourceManager mgr;
};

// Each instantiation is a plain function of the same signature, so the case table can hold one per
// class. A null object gives false.
template <typename T>
bool Is(CObject* o) {
  return dynamic_cast<T*>(o) != nullptr;
}

TEST_F(Builders, EachClassCodeBuildsItsClassOnTheEntrysSheet) {
  struct Case {
    uint32_t objectId;
    uint32_t kind;
    bool (*is)(CObject*);
    // True where the builder must refuse an entry that has no frame table. It is false in two
    // rows, the message box and the inventory control, and both must be built from the bare entry.
    bool needsFrames;
  } const cases[] = {
      {0x3F001, KIND_CURSOR, Is<CCursor>, true},
      {0x20F001, KIND_FONT, Is<CFont>, true},
      {0x30F001, KIND_MESSAGE_BOX, Is<CMessageBox>, false},
      {0x4F010, KIND_BUTTON, Is<CButton>, true},
      {0x5F001, KIND_OPTIONS_CONTROL, Is<COptionsControl>, true},
      {0x8F001, KIND_ACTION_CONTROL, Is<CActionControl>, true},
      {0x9F001, KIND_INVENTORY_CONTROL, Is<CInventoryControl>, false},
      {0x50F001, KIND_MAP_CONTROL, Is<CMapControl>, true},
      {0x60F001, KIND_BACK_CONTROL, Is<CBackControl>, true},
  };
  for (const Case& c : cases) {
    // The entry is the same in every round and only the object id changes, so the class must
    // follow from the object id.
    CObject* built = mgr.FetchObject(0x4F001, c.objectId);
    ASSERT_NE(built, nullptr) << std::hex << c.objectId;
    EXPECT_TRUE(c.is(built)) << std::hex << c.objectId;
    EXPECT_EQ(built->kind, c.kind) << std::hex << c.objectId;
    EXPECT_EQ(built->id, c.objectId);
    auto* sprite = dynamic_cast<CSprite*>(built);
    ASSERT_NE(sprite, nullptr);
    // The pointers are compared: the sprite uses the entry's own bitmap, not a copy.
    EXPECT_EQ(sprite->bitmap, CResourceManager::BitmapOf(*mgr.FindResource(0x4F001)));
    EXPECT_NE(sprite->frameSheet, nullptr);
    EXPECT_EQ(sprite->world, 0) << std::hex << c.objectId;  // all in screen coordinates

    // Without a frame table only the message box is built.
    CObject* bare = mgr.FetchObject(0x4F002, c.objectId);
    EXPECT_EQ(bare != nullptr, !c.needsFrames) << std::hex << c.objectId;
    // Without a bitmap nothing is.
    EXPECT_EQ(mgr.FetchObject(0x4F0FF, c.objectId), nullptr) << std::hex << c.objectId;
  }
}

TEST(InterfaceArchive, TheFramesSharedObjectsBuildFromTheirArchiveEntries) {
  RegisterPointerBuilders();
  RegisterControlBuilders();
  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("brokel-k39-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Blanks are narrower than the other glyphs, so the width check further down shows that each
  // character's own width is used.
  auto width = [](uint8_t c) { return c == ' ' ? 5 : 9; };
  const std::vector<fixtures::KrfEntry> entries = {
      fixtures::GlyphSheetEntry(0x20F002, 12, width),
      fixtures::CursorSheetEntry(0x10F001, 24),
      fixtures::SheetEntry(0x4F012, 600, 100, fixtures::StripRows(3, 200, 100), fixtures::StripFrames(3, 200, 100)),
      fixtures::SheetEntry(0x4F010, 120, 20, fixtures::StripRows(3, 40, 20), fixtures::StripFrames(3, 40, 20)),
  };
  ASSERT_TRUE(fixtures::WriteFile((dir / "K39.KRF").string(), fixtures::KrfArchive(entries)));
  // Declared before the manager, which keeps a pointer to it, so it is destroyed after the
  // manager.
  fixtures::FolderPaths paths(dir.string());
  CResourceManager mgr;
  mgr.Init();
  mgr.SetFrameLink(&paths);
  for (const fixtures::KrfEntry& e : entries) EXPECT_NE(mgr.LoadArchiveEntry(e.dataId, "K39", 3), nullptr);

  // dynamic_cast gives null both for a failed fetch and for an object of another class, so one
  // null check for each pointer covers both.
  auto* font = dynamic_cast<CFont*>(mgr.FetchObject(0x20F002, 0x20F003));
  auto* cursor = dynamic_cast<CCursor*>(mgr.FetchObject(0x10F001, 0x3F001));
  auto* box = dynamic_cast<CMessageBox*>(mgr.FetchObject(0x4F012, 0x30F001));
  auto* button = dynamic_cast<CButton*>(mgr.FetchObject(0x4F010, 0x4F010));
  ASSERT_NE(font, nullptr);
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(button, nullptr);
  font->SetText("ab c");
  EXPECT_EQ(font->GetWidth(), 9 + 9 + 5 + 9);
  EXPECT_EQ(font->GetTextHeight(), 12);
  // The loaded colour table is the sheet's: the ink is found in it.
  font->SetPixelFormat(PIXEL_FORMAT_565);
  // 0xFFE0 is full red and green without blue in 565 (0xF800 + 0x07E0). The pixel format is set
  // first, since the key is looked up among the table's 565 colours.
  font->SetInkKeyColor(0xFFE0);
  EXPECT_EQ(font->bitmap->colorTable->keyIndex565, fixtures::kInkIndex);
  EXPECT_EQ(cursor->FrameCount(), fixtures::kCursorFrames);
  box->SetFirstButton(button, 55, 12);
  // Moving the box carries its button along at the offset given above: 300 + 55 = 355.
  box->SetPosition(300, 250);
  EXPECT_EQ(button->x, 355);
  // The 600 pixel wide sheet was cut into three frames of 200, and frames count from 1.
  EXPECT_EQ(box->GetLastFrame(), 3);
  mgr.Shutdown();
  std::filesystem::remove_all(dir);
}

}  // namespace
