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
#include "engine/PointerBuilders.h"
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
    withFrames->SetMainObject(s.bitmap.release());
    withFrames->AddPart(KIND_FRAME_TABLE, s.frames.release());
    withFrames->AddPart(KIND_COLOR_LUT, s.table.release());
    fixtures::Sheet p = fixtures::MakeFrameSheet(40, 10, fixtures::StripRows(4, 10, 10), {});
    CResource* bare = mgr.CreateResource(0x4F002);
    bare->SetMainObject(p.bitmap.release());
    bare->AddPart(KIND_COLOR_LUT, p.table.release());
  }
  void TearDown() override { mgr.Shutdown(); }
  CResourceManager mgr;
};

template <typename T>
bool Is(CObject* o) {
  return dynamic_cast<T*>(o) != nullptr;
}

TEST_F(Builders, EachClassCodeBuildsItsClassOnTheEntrysSheet) {
  struct Case {
    uint32_t objectId;
    uint32_t kind;
    bool (*is)(CObject*);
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
    CObject* built = mgr.FetchObject(0x4F001, c.objectId);
    ASSERT_NE(built, nullptr) << std::hex << c.objectId;
    EXPECT_TRUE(c.is(built)) << std::hex << c.objectId;
    EXPECT_EQ(built->kind, c.kind) << std::hex << c.objectId;
    EXPECT_EQ(built->id, c.objectId);
    auto* sprite = dynamic_cast<CSprite*>(built);
    ASSERT_NE(sprite, nullptr);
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

}  // namespace
