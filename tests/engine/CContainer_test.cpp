/*
 * Exercises a container through its public calls and reads the result from the children's own
 * fields, then checks regions and animated bodies the same way. Three sprites on one 10 x 10 sheet
 * serve as children; they are added by pointer, so what the container does to them shows directly.
 * Time comes from a virtual clock that has to be installed before an animation is drawn and taken
 * out again before it is destroyed. Stepping an animation takes two things: moving that clock on
 * and then calling Draw.
 */
#include "engine/CContainer.h"

#include <gtest/gtest.h>

#include "engine/CAnimation.h"
#include "engine/CRegion.h"
#include "engine/CVostyBody.h"
#include "engine/DrawFlags.h"
#include "platform/Clock.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock);
    group.id = 0x100301;
    for (uint32_t i = 0; i < 3; ++i) {
      kids[i].id = 0x10305 - i;  // added out of id order
      fixtures::AttachSheet(kids[i], sheet);
    }
  }
  void TearDown() override { plat::SetClock(nullptr); }
  plat::VirtualClock clock;
  fixtures::Sheet sheet =
      fixtures::MakeFrameSheet(10, 10, fixtures::StripRows(1, 10, 10, 5), fixtures::StripFrames(1, 10, 10));
  CContainer group;
  CSprite kids[3];
};

TEST_F(ContainerTest, ChildrenKnowTheGroupAndTheFirstOfAnIdStays) {
  for (auto& k : kids) EXPECT_EQ(group.AddChild(&k), 1);
  EXPECT_EQ(kids[0].parentId, group.id);
  CSprite twin;
  twin.id = kids[1].id;
  group.AddChild(&twin);
  EXPECT_EQ(twin.parentId, group.id);  // the newcomer is marked all the same
  EXPECT_EQ(group.FindChild(twin.id), &kids[1]);
  EXPECT_EQ(group.children.size(), 3u);
  EXPECT_EQ(group.Contains(group.id), 1);
  EXPECT_EQ(group.Contains(kids[2].id), 1);
  EXPECT_EQ(group.Contains(0x999), 0);
  // A container refuses itself as a child, although Contains answers 1 for its own id.
  EXPECT_EQ(group.AddChild(&group), 0);

  group.RemoveChild(kids[0].id, 0);
  EXPECT_EQ(kids[0].parentId, 0u);
  EXPECT_EQ(group.FindChild(kids[0].id), nullptr);
  // With 1 as the second argument the whole list goes, whatever the ids; the call above with 0
  // took out one child and cleared its parentId.
  group.RemoveChild(0, 1);
  EXPECT_TRUE(group.children.empty());

  CContainer empty;
  empty.id = 0x100001;
  EXPECT_EQ(empty.Contains(0x100001), 1);
}

TEST_F(ContainerTest, SettersReachEveryChild) {
  for (auto& k : kids) group.AddChild(&k);
  CObject plain;  // not a sprite: takes the order, skipped by sprite setters
  plain.id = 0x1;
  group.AddChild(&plain);
  group.SetOrder(0x8100);
  group.SetPosition(40, 30);
  // 250 arrives as blendLevel 100, and the group keeps the same value as its children.
  group.SetAlpha(250);
  group.SetMaskBits(DRAW_MASK_BIT2);
  group.SetMaskEnabled(1);
  group.SetTintMode(2);
  group.SetTranslucent(1);
  group.SetTargetPoint(7, 8);
  EXPECT_EQ(plain.order, 0x8100);
  for (auto& k : kids) {
    EXPECT_EQ(k.order, 0x8100);
    EXPECT_EQ(k.x, 40);
    EXPECT_EQ(k.y, 30);
    EXPECT_EQ(k.blendLevel, 100);
    EXPECT_EQ(k.maskBits, static_cast<uint32_t>(DRAW_MASK_BIT2));
    EXPECT_EQ(k.maskEnabled, 1);
    EXPECT_EQ(k.tintMode, 2);
    EXPECT_EQ(k.translucent, 1);
    EXPECT_EQ(k.HasTargetPoint(), 1);
  }
  EXPECT_EQ(group.blendLevel, 100);
}

TEST_F(ContainerTest, HitTestAsksChildrenAndVisibilityLocksAndSnapshots) {
  for (auto& k : kids) group.AddChild(&k);
  kids[0].SetPosition(100, 100);
  kids[1].SetPosition(0, 0);
  kids[2].SetPosition(50, 50);
  // kids[2] sits at (50, 50), so x = 52 is its column 2 and x = 58 its column 8. With 1 as the
  // last argument a clear pixel is a miss; with 0 the 10 x 10 rectangle alone decides.
  EXPECT_EQ(group.HitTest(52, 52, 1), 1);
  EXPECT_EQ(group.HitTest(58, 52, 1), 0);  // clear half of the child there
  EXPECT_EQ(group.HitTest(58, 52, 0), 1);

  kids[2].SetVisible(0, 0);
  // This record of kids[2] as hidden survives the first restore below, which the child's lock
  // keeps from taking effect; the second restore, after the unlock, hides it from the same record.
  group.SaveVisibility();
  group.SetVisible(1, 0);
  EXPECT_EQ(kids[2].visible, 1);
  CSprite late;
  late.id = 0x20000;
  late.visible = 1;
  group.AddChild(&late);
  group.LockVisibility();
  group.SetVisible(0, 0);  // locked: nothing changes
  EXPECT_EQ(kids[0].visible, 1);
  group.RestoreVisibility();
  EXPECT_EQ(group.IsVisibilityLocked(), 0);
  EXPECT_EQ(kids[2].visible, 1);  // the child's own lock still holds
  kids[2].UnlockVisibility();
  group.RestoreVisibility();
  EXPECT_EQ(kids[2].visible, 0);
  EXPECT_EQ(kids[0].visible, 1);
  EXPECT_EQ(late.visible, 1);  // no record: keeps its state

  // Locking an already locked group does not lock children added since.
  CContainer g2;
  g2.AddChild(&kids[0]);
  // kids[0] was locked through the first group; freeing it here means the lock checked at the end
  // can only come from g2.
  kids[0].UnlockVisibility();
  g2.LockVisibility();
  CSprite later;
  later.id = 0x30000;
  g2.AddChild(&later);
  g2.LockVisibility();
  EXPECT_EQ(later.IsVisibilityLocked(), 0);
  EXPECT_EQ(kids[0].IsVisibilityLocked(), 1);
}

TEST(RegionTest, RectangleIsPositionPlusHotspotAndHitsWhileInvisible) {
  CRegion r;
  EXPECT_EQ(r.visible, 0);
  r.SetPosition(100, 50);
  r.SetHotspot(-5, -5);
  struct Case {
    int32_t x, y, hit;
  };
  for (const Case& c : {Case{95, 45, 1}, Case{104, 54, 1}, Case{105, 50, 0}, Case{100, 55, 0}, Case{94, 50, 0}}) {
    EXPECT_EQ(r.HitTest(c.x, c.y, 1), c.hit) << c.x << "," << c.y;
  }
  // Position plus hotspot gives the corner (95, 45), and the default size of 10 x 10 puts the
  // exclusive edges at 105 and 55.
  EXPECT_EQ(r.rect, (RECT{95, 45, 105, 55}));
  r.regionWidth = 60;
  r.regionHeight = 20;
  // The corner stays at (95, 45), so 60 x 20 reaches to 155 and 65 and (154, 64) is the last point
  // inside. The sizes were assigned directly, so the hit test must use them and not the earlier
  // rectangle.
  EXPECT_EQ(r.HitTest(154, 64, 0), 1);
}

TEST(BodyTest, HiddenBodyKeepsItsFrameUntilShown) {
  plat::VirtualClock clock;
  plat::SetClock(&clock);
  auto sheet = fixtures::MakeFrameSheet(40, 10, fixtures::StripRows(4, 10, 10), fixtures::StripFrames(4, 10, 10));
  CVostyBody body;
  EXPECT_EQ(body.world, 0);
  EXPECT_EQ(body.visible, 1);
  fixtures::AttachSheet(body, sheet);
  body.SetPlayState(ANIM_PLAYING);
  clock.AdvanceBy(101 * plat::kNsPerMs);
  body.Draw(nullptr);
  EXPECT_EQ(body.frame, 2u);
  body.SetVisible(0, 0);
  for (int i = 0; i < 5; ++i) {
    clock.AdvanceBy(101 * plat::kNsPerMs);
    body.Draw(nullptr);
  }
  EXPECT_EQ(body.frame, 2u);
  body.SetVisible(1, 0);
  body.Draw(nullptr);
  // No time passes between showing the body and this draw. 505 ms went by while it was hidden, yet
  // they give one step, not five.
  EXPECT_EQ(body.frame, 3u);
  // A plain animation steps while hidden.
  CAnimation plainAnim;
  fixtures::AttachSheet(plainAnim, sheet);
  plainAnim.SetPlayState(ANIM_PLAYING);
  plainAnim.SetVisible(0, 0);
  clock.AdvanceBy(101 * plat::kNsPerMs);
  plainAnim.Draw(nullptr);
  EXPECT_EQ(plainAnim.frame, 2u);
  plat::SetClock(nullptr);
}

}  // namespace
