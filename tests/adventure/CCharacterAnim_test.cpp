/*
 * Runs a character on a virtual clock with small generated sprite sheets and checks which
 * animation it shows, where it faces and when an action counts as done. The tests put animations
 * into sets by kind and facing, write the facing, mood or position, and then request an action.
 * Each update moves the turn or the action along: action, mood and remaining turn choose a kind,
 * and kind plus facing choose the animation that becomes current. Target facing and mood are set
 * before the request, which may already finish the action on the spot.
 */
#include "adventure/CCharacterAnim.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adventure/CPath.h"
#include "engine/CFXMask.h"
#include "platform/Clock.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

// The facings 225, 270 and 315 have no entry because the lookup serves them by mirroring 135, 90
// and 45.
constexpr int32_t kFacings[] = {180, 135, 0, 45, 90};

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetClock(&clock);
    hero.SetFrameRate(10);
    hero.SetHotspot(83, 192);
  }
  // The clock is a member of the fixture, so it must be uninstalled before the fixture is
  // destroyed.
  void TearDown() override { plat::SetClock(nullptr); }

  // A fresh animation on a sheet of `frames` frames; the test keeps it alive.
  CAnimation* NewAnim(uint32_t frames = 3) {
    // Holding the animations by unique_ptr keeps their addresses stable when the vector grows,
    // since the hero's sets hold raw pointers to them.
    anims.push_back(std::make_unique<CAnimation>());
    CAnimation* a = anims.back().get();
    a->id = 0x20000 + static_cast<uint32_t>(anims.size());
    // Only a count of 3 selects the three-frame sheet; any other value gets the one-frame sheet.
    a->SetFrameSheet(frames == 3 ? sheet3.frames.get() : sheet1.frames.get());
    a->SetBitmap(frames == 3 ? sheet3.bitmap.get() : sheet1.bitmap.get());
    return a;
  }
  // Kind `set` gets one animation per facing of the hero's table.
  void Fill(int32_t (CCharacterAnim::*add)(int32_t, CAnimation*), uint32_t frames = 3) {
    for (int32_t f : kFacings) (hero.*add)(f, NewAnim(frames));
  }
  void Frame() {
    // At a frame rate of 10 a frame lasts 100 ms, so 101 ms makes the next one due without
    // reaching a second.
    clock.AdvanceBy(101 * plat::kNsPerMs);
    hero.Update(nullptr, nullptr);
  }

  plat::VirtualClock clock;
  fixtures::Sheet sheet3 =
      fixtures::MakeFrameSheet(30, 10, fixtures::StripRows(3, 10, 10), fixtures::StripFrames(3, 10, 10));
  fixtures::Sheet sheet1 = fixtures::MakeFrameSheet(10, 10, fixtures::StripRows(1, 10, 10), fixtures::StripFrames(1, 10, 10));
  std::vector<std::unique_ptr<CAnimation>> anims;
  // Declared last and therefore destroyed first, while the animations and sheets it points to
  // still exist.
  CCharacterAnim hero;
};

TEST_F(CharacterTest, TurnsInFortyFiveDegreeStepsTheShortWayAndCompletes) {
  Fill(&CCharacterAnim::AddStand);
  Fill(&CCharacterAnim::AddTurn);
  struct Case {
    int32_t from, to;
    std::vector<int32_t> path;
  };
  const Case cases[] = {
      {0, 270, {0, 315, 270}},
      {0, 90, {0, 45, 90}},
      {0, 180, {0, 315, 270, 225, 180}},
      {315, 45, {315, 0, 45}},
      {90, -90, {90, 45, 0, 315, 270}},  // -90 is 270
      {0, 100, {0, 45, 90}},             // off the grid: the nearest 45-degree facing
      {10, 350, {0}},                    // both round to 0: nothing to turn
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    hero.facing = c.from;
    hero.targetFacing = c.to;
    hero.RequestAction(1);
    // Read after the request, which has already put the facing on the grid: a start of 10 is
    // recorded as 0.
    std::vector<int32_t> seen{hero.facing};
    // The longest path here takes four turns, so the limit of 10 only makes a turn that never ends
    // fail instead of hanging.
    for (int i = 0; i < 10 && !hero.actionDone; ++i) {
      Frame();
      if (seen.back() != hero.facing) seen.push_back(hero.facing);
    }
    EXPECT_EQ(seen, c.path);
    EXPECT_EQ(hero.actionDone, 1);
    // In the last case the request leaves the action untouched, so the 0 is the one left by the
    // case before it.
    EXPECT_EQ(hero.action, 0);
  }
}

TEST_F(CharacterTest, TurnRequestWithNothingToTurnOnlySetsDoneAndWalkEndsAtOnce) {
  hero.facing = hero.targetFacing = 90;
  hero.action = 7;
  hero.actionDone = 0;
  hero.RequestAction(1);
  EXPECT_EQ(hero.actionDone, 1);
  EXPECT_EQ(hero.action, 7);
  hero.actionDone = 0;
  hero.SetPosition(300, 400);
  hero.RequestAction(2);
  EXPECT_EQ(hero.actionDone, 1);
  EXPECT_EQ(hero.action, 7);
  EXPECT_EQ(hero.x, 300);
  EXPECT_EQ(hero.HitTest(300, 400, 0), 0);
  // Facings written off the grid (a savegame, a scene) are put on it even
  // while the hero is hidden, so whoever compares them sees a reachable target.
  hero.SetVisible(0, 0);
  // 452 - 360 = 92, nearest to 90. -113 + 360 = 247, which is 22 from 225 and 23 from 270, so it
  // becomes 225.
  hero.facing = 452;
  hero.targetFacing = -113;
  hero.Update(nullptr, nullptr);
  EXPECT_EQ(hero.facing, 90);
  EXPECT_EQ(hero.targetFacing, 225);
}

TEST_F(CharacterTest, KindFollowsActionMoodAndTurning) {
  struct Case {
    int32_t action, mood;
    bool turning;
    int32_t kind;
  };
  // Actions 8 and 9 add the mood to a base kind of 12 or 16, so action 8 with mood 3 gives 15; a
  // mood outside the range gives kind 0. An unfinished turn overrides the kind for actions 0, 1
  // and 3 but not for 6.
  const Case cases[] = {
      {0, 0, false, 0},  {0, 1, false, 7},  {0, 2, false, 8},  {0, 3, false, 9},   {0, 5, true, 1},
      {0, 5, false, 0},  {1, 0, true, 1},   {1, 0, false, 0},  {3, 0, true, 1},    {3, 2, false, 4},
      {4, 0, false, 5},  {5, 0, false, 6},  {6, 3, true, 10},  {7, 0, false, 11},  {8, 0, false, 12},
      {8, 3, false, 15}, {8, 7, false, 0},  {9, 0, false, 16}, {9, 3, false, 19},  {9, -1, false, 0},
  };
  for (const auto& c : cases) {
    hero.action = c.action;
    hero.mood = c.mood;
    hero.facing = 0;
    hero.targetFacing = c.turning ? 90 : 0;
    EXPECT_EQ(hero.KindForAction(), c.kind) << "action " << c.action << " mood " << c.mood;
  }
}

TEST_F(CharacterTest, LookupUsesMirrorFacingsAndKindFallbacks) {
  CAnimation* only90 = NewAnim();
  hero.AddAction7(90, only90);
  // Starts at -1 so that a lookup that fails to write the flag is noticed.
  int32_t mirrored = -1;
  EXPECT_EQ(hero.Lookup(11, 90, &mirrored), only90);
  EXPECT_EQ(mirrored, 0);
  EXPECT_EQ(hero.Lookup(11, 270, &mirrored), only90);
  EXPECT_EQ(mirrored, 1);
  EXPECT_EQ(hero.Lookup(11, 0, &mirrored), nullptr);
  EXPECT_EQ(hero.Lookup(11, 180, &mirrored), nullptr);

  // Facing 180 is never served by facing 0 mirrored: action 6 has no 180,
  // so the kind falls back to standing at 180.
  CAnimation* stand180 = NewAnim();
  hero.AddStand(180, stand180);
  hero.AddAction6(0, NewAnim());
  EXPECT_EQ(hero.Lookup(10, 180, &mirrored), stand180);
  EXPECT_EQ(mirrored, 0);

  // 15 -> 14 -> 12, each looked up with its mirror.
  CAnimation* a12 = NewAnim();
  hero.AddAction8Mood0(45, a12);
  EXPECT_EQ(hero.Lookup(15, 315, &mirrored), a12);
  EXPECT_EQ(mirrored, 1);
  CAnimation* a14 = NewAnim();
  hero.AddAction8Mood2(45, a14);
  EXPECT_EQ(hero.Lookup(15, 45, &mirrored), a14);
  EXPECT_EQ(hero.Lookup(7, 45, &mirrored), nullptr);  // mood stands have no fallback

  // The first animation of a facing stays; a null one is not added.
  EXPECT_EQ(hero.AddAction7(90, NewAnim()), 1);
  EXPECT_EQ(hero.Lookup(11, 90, &mirrored), only90);
  EXPECT_EQ(hero.AddAction7(45, nullptr), 0);
  EXPECT_EQ(hero.sets[11].size(), 1u);
}

TEST_F(CharacterTest, OncePlayedActionEndsInTheStandAfterItsAnimationStops) {
  Fill(&CCharacterAnim::AddStand);
  Fill(&CCharacterAnim::AddTurn);
  Fill(&CCharacterAnim::AddAction4);
  Fill(&CCharacterAnim::AddShadow, 1);
  hero.SetPosition(200, 400);
  hero.RequestAction(0);
  // The clock has not moved, yet this update already makes the stand current.
  hero.Update(nullptr, nullptr);
  int32_t m = 0;
  CAnimation* stand = hero.Lookup(0, 0, &m);
  ASSERT_EQ(hero.current, stand);
  EXPECT_EQ(stand->mode, ANIM_MODE_BLINK);
  EXPECT_EQ(stand->playCount, 0u);
  EXPECT_EQ(stand->x, 200);
  EXPECT_EQ(stand->hotspotX, 83);
  EXPECT_EQ(stand->GetPlayState(), ANIM_PLAYING);

  hero.targetFacing = 45;
  hero.RequestAction(4);
  EXPECT_EQ(hero.actionDone, 0);
  Frame();  // turns to 45 in the first due frame, kind 1 shown
  EXPECT_EQ(hero.facing, 45);
  EXPECT_EQ(hero.current, hero.Lookup(1, 45, &m));
  Frame();  // facing reached: the action's animation starts, stand stopped
  CAnimation* act = hero.Lookup(5, 45, &m);
  ASSERT_EQ(hero.current, act);
  EXPECT_EQ(act->mode, ANIM_MODE_ALL);
  EXPECT_EQ(act->playCount, 1u);
  EXPECT_EQ(hero.actionDone, 0);
  std::vector<uint32_t> frames{act->frame};
  for (int i = 0; i < 8 && !hero.actionDone; ++i) {
    Frame();
    frames.push_back(act->frame);
  }
  EXPECT_EQ(hero.actionDone, 1);
  EXPECT_EQ(act->finished, 1);
  EXPECT_EQ(frames.front(), 1u);
  EXPECT_EQ(frames.back(), 3u);
  // The action is reported done while its last frame is still showing; the switch to the stand
  // takes one more update.
  Frame();
  EXPECT_EQ(hero.current, hero.Lookup(0, 45, &m));
  EXPECT_EQ(act->GetPlayState(), ANIM_STOPPED);

  // The shadow follows the hero and always shows its first frame.
  CAnimation* shadow = hero.Lookup(3, 45, &m);
  EXPECT_EQ(shadow->x, 200);
  EXPECT_EQ(shadow->frame, 1u);
}

TEST_F(CharacterTest, MoodActionsRunUntilTheNextRequestAndRestoreBringsThemBack) {
  Fill(&CCharacterAnim::AddStand);
  Fill(&CCharacterAnim::AddAction9Mood0);
  Fill(&CCharacterAnim::AddAction9Mood2);
  hero.SetMood(2);
  hero.RequestAction(9);
  for (int i = 0; i < 20; ++i) Frame();
  int32_t m = 0;
  EXPECT_EQ(hero.current, hero.Lookup(18, 0, &m));
  EXPECT_EQ(hero.current->mode, ANIM_MODE_BLINK);
  EXPECT_EQ(hero.actionDone, 0);
  // Must come before the mood changes, because the mood is saved along with the action.
  hero.SaveAction();
  hero.SetMood(0);
  hero.RequestAction(0);
  EXPECT_EQ(hero.actionDone, 1);
  hero.RestoreAction();
  EXPECT_EQ(hero.mood, 2);
  EXPECT_EQ(hero.action, 9);
  // Kind 18 is 16 plus mood 2, and it is back without an update in between.
  EXPECT_EQ(hero.animKind, 18);
}

TEST_F(CharacterTest, MissingAnimationsDrawNothingButActionsStillEnd) {
  hero.targetFacing = 90;
  hero.RequestAction(3);
  // Turning depends on the facings alone, so the hero still reaches 90 with empty sets.
  for (int i = 0; i < 5 && !hero.actionDone; ++i) Frame();
  EXPECT_EQ(hero.actionDone, 1);
  EXPECT_EQ(hero.facing, 90);
  EXPECT_EQ(hero.current, nullptr);
}

TEST_F(CharacterTest, DepthZonesOfTheMaskGiveTheMaskBits) {
  Fill(&CCharacterAnim::AddStand);
  Fill(&CCharacterAnim::AddShadow, 1);
  auto picture = fixtures::MakePicture24(40, 40, [](int, int) { return fixtures::Rgb{50, 1, 0}; });
  std::unique_ptr<CFXMask> owned(CFXMask::Build(picture.get()));
  ASSERT_NE(owned, nullptr);
  CFXMask& mask = *owned;
  mask.SetZoneRows(2, 10, 30);
  // The rows may be given in either order: 40, 20 covers the same rows as 20 to 40.
  mask.SetZoneRows(4, 40, 20);
  hero.SetPosition(5, 25);
  hero.SetScaleMap(&mask);
  EXPECT_FLOAT_EQ(hero.depth, 50.0f);
  EXPECT_EQ(hero.path->GetMask(), &mask);
  EXPECT_EQ(hero.path->gridWidth, 10);
  EXPECT_EQ(hero.path->CellAt(3, 3), 1);
  // Row 25 lies in both zones. Zone n sets bit 24 + n, so zone 2 gives 0x4000000 and zone 4 gives
  // 0x10000000; row 35 below is in zone 4 only.
  EXPECT_EQ(hero.ZoneMaskBits(), 0x4000000u | 0x10000000u);
  hero.Update(nullptr, nullptr);
  int32_t m = 0;
  CAnimation* stand = hero.Lookup(0, 0, &m);
  EXPECT_EQ(stand->maskBits, 0x4000000u | 0x10000000u);
  EXPECT_EQ(stand->maskEnabled, 1);
  EXPECT_FLOAT_EQ(stand->scale, 1.0f);  // forced to 100 percent whatever the map says
  EXPECT_EQ(stand->GetScaleMap(), &mask);
  hero.SetPosition(5, 35);
  hero.Update(nullptr, nullptr);
  EXPECT_EQ(stand->maskBits, 0x10000000u);
  hero.SetPosition(39, 35);  // the last column lies in no zone
  hero.Update(nullptr, nullptr);
  EXPECT_EQ(stand->maskBits, 0u);
  EXPECT_EQ(stand->maskEnabled, 0);

  // Takes effect on the stand without an update, and detaches the mask before the local owner
  // frees it.
  hero.SetScaleMap(nullptr);
  EXPECT_FLOAT_EQ(hero.depth, CPath::kDepthWithoutMask);
  EXPECT_EQ(stand->GetScaleMap(), nullptr);
  EXPECT_EQ(hero.ZoneMaskBits(), 0u);
}

}  // namespace
