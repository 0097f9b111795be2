// The home place in the running game on the placeholder data: prizes
// dropped on the house, the garden and the machine, the machine completed
// with the brick prize's launcher, and the ending that follows, with its
// walker behind the hedge, up to the outro.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/CAnimation.h"
#include "engine/CMusic.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"

namespace {

using namespace story_places;

// The walker is watched first and the garden animation second, so objects[0] in the checks below
// is the walker.
constexpr ObjectId kWalker = 0x20202, kGardenAnim = 0x20201;
// Drop points on the screen. The darts prize is tried at the garden point first and then at the
// house point, so the two must lie on different targets.
constexpr int32_t kGardenX = 57, kGardenY = 330, kHouseX = 740, kHouseY = 350, kMachineX = 421, kMachineY = 150;

bool Held(const fixtures::TickRecord& t, ItemId item) {
  return std::find(t.held.begin(), t.held.end(), item) != t.held.end();
}

// How many pixels of a rectangle differ between two captures.
int Changed(const fixtures::CapturedFrame& a, const fixtures::CapturedFrame& b, int x0, int y0, int w, int h) {
  // Each differing pixel counts once, however large the difference, so the result runs from 0 to w
  // * h. A 40 by 28 box gives at most 1120.
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// Values read while the game runs, for checks after it has ended. They start at -1 so that a step
// which never ran, or an object it did not find, cannot pass for a real 0 or 1.
struct Seen {
  int32_t node7 = -1, node1 = -1, node2 = -1, gardenPlaying = -1;
  int32_t loopStart = -1, loopEnd = -1, startFlag = -1, playMode = -1, loopCount = -1;
  int32_t brickLauncher = -1, menuMusic = -1, progress = -1, input = -1;
};

TEST(HomePrizes, ThePrizesDecorateTheCompletedMachineEndsTheStoryAndTheOutroFollows) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_BROKELS_PLACE;
  s.setup.progress = 2;
  s.setup.difficulty = 1;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{kStage, 3}, {0x10301, 1}, {0x10302, 1}};
  s.setup.heldItems = {kDuckPrize, kDartsPrize, kBoardRacePrize, kCrystalPrize, kBrickPrize, kStartItem};
  s.standIns = PrizeStandIns();
  // The checks below address these by position: variables[2] is 0x10203, set by the darts prize on
  // the house, and variables[5] is 0x10305, set once the machine is complete. Add new ones at the
  // end.
  s.watch.variables = {0x10201, 0x10202, 0x10203, 0x10204, 0x10205, 0x10305, 0x10304};
  s.watch.objects = {kWalker, kGardenAnim};
  Seen seen;
  // The order matters. The "before" picture is taken ahead of any drop and is the reference for
  // all later comparisons, and the brick prize comes last because it leaves the home place for the
  // machine.
  s.steps = {
      fixtures::WaitScene(SCENE_BROKELS_PLACE),
      fixtures::WaitFrames(10),
      fixtures::Capture("before"),
      // A house prize on the garden does nothing.
      fixtures::DragItem(kDartsPrize, kGardenX, kGardenY),
      fixtures::WaitFrames(5),
      // The item stays on the pointer: a right click puts it back.
      fixtures::RightClick(),
      fixtures::WaitFrames(5),
      fixtures::DragItem(kDartsPrize, kHouseX, kHouseY),
      fixtures::WaitVar(0x10203, 1),
      fixtures::DragItem(kBoardRacePrize, kHouseX, kHouseY),
      fixtures::WaitVar(0x10201, 1),
      fixtures::DragItem(kCrystalPrize, kHouseX, kHouseY),
      fixtures::WaitVar(0x10202, 1),
      fixtures::WaitFrames(3),
      fixtures::Capture("house"),
      fixtures::Do("node 7",
                   [&seen](fixtures::StepContext& c) { seen.node7 = c.frame->dialogEngine->IsNodeEnabled(7); }),
      fixtures::DragItem(kDuckPrize, kGardenX, kGardenY),
      fixtures::WaitVar(0x10204, 1),
      fixtures::WaitFrames(3),
      fixtures::Do("the garden",
                   [&seen](fixtures::StepContext& c) {
                     // Read only after the duck prize has reached the garden, whereas node 7 was
                     // read after the three house prizes.
                     seen.node1 = c.frame->dialogEngine->IsNodeEnabled(1);
                     seen.node2 = c.frame->dialogEngine->IsNodeEnabled(2);
                     auto* a = dynamic_cast<CAnimation*>(c.Object(kGardenAnim));
                     seen.gardenPlaying = a ? a->GetPlayState() : -1;
                     // If the music is not found the fields keep their -1, and the checks at the
                     // end report it instead of the step failing on a null pointer.
                     if (CMusic* m = c.engine->FindMusic(0xC0003)) {
                       seen.loopStart = m->loopStart;
                       seen.loopEnd = m->loopEnd;
                       seen.startFlag = m->startFlag;
                       seen.playMode = m->playMode;
                       seen.loopCount = m->loopCount;
                     }
                   }),
      fixtures::WaitFrames(30),
      // The brick prize on the machine: the machine with its launcher.
      fixtures::DragItem(kBrickPrize, kMachineX, kMachineY),
      fixtures::WaitScene(SCENE_BROKELS_MACHINE),
      fixtures::WaitVar(0x10304, 1),
      fixtures::WaitFrames(5),
      fixtures::Do("the launcher",
                   [&seen](fixtures::StepContext& c) {
                     auto* gauge = dynamic_cast<CSprite*>(c.Object(0x20306));
                     seen.brickLauncher = gauge ? gauge->visible : -1;
                   }),
      fixtures::PointAt(600, 1100),
      fixtures::Press(),
      fixtures::WaitVisible(0x10303 + 38, 1, 300),
      fixtures::Release(),
      fixtures::WaitVar(0x10305, 1, 600),
      WaitDialogNode(23),
      fixtures::WaitScene(SCENE_BROKELS_PLACE, 1200),
      WaitDialogNode(582, 1200),
      WaitHeroFacing(270, 1200),
      fixtures::WaitUntil("the walker at 500",
                          [](fixtures::StepContext& c) {
                            // An exact position can be waited for because the walker moves one
                            // pixel a frame and so passes through every x. A faster walker could
                            // step over 500 and the wait would run out.
                            auto* w = dynamic_cast<CSprite*>(c.Object(kWalker));
                            return w && w->visible && w->x == 500;
                          }),
      fixtures::Capture("walker"),
      fixtures::WaitUntil("the walker at 650",
                          [](fixtures::StepContext& c) {
                            auto* w = dynamic_cast<CSprite*>(c.Object(kWalker));
                            return w && w->x == 650;
                          }),
      fixtures::Capture("hedge"),
      fixtures::WaitUntil("the menu music",
                          [&seen](fixtures::StepContext& c) {
                            // Stored on each poll, so if the wait runs out the last request seen
                            // is still there.
                            CMusic* m = c.engine->FindMusic(0xC0002);
                            seen.menuMusic = m ? m->request : -1;
                            return m && m->request == SOUND_REQUEST_PLAY;
                          },
                          1200),
      fixtures::WaitScene(SCENE_OUTRO, 1200),
      fixtures::WaitUntil("progress 3",
                          [&seen](fixtures::StepContext& c) {
                            seen.progress = c.frame->GetGameProgress();
                            seen.input = c.engine->userInputEnabled;
                            return seen.progress == 3;
                          }),
  };
  s.frameLimit = 12000;
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  // The darts prize stayed held after the garden drop.
  const long houseDrop = r.Find([](const fixtures::TickRecord& t) { return t.variables[2] == 1; });
  // The tick before this one is read next, so the drop must be neither missing (-1) nor in the
  // very first tick.
  ASSERT_GT(houseDrop, 0);
  // The prize is held up to the last tick before the variable is set and gone in the tick that
  // shows it, so the failed drop on the garden did not use it up.
  EXPECT_TRUE(Held(r.ticks[static_cast<size_t>(houseDrop) - 1], kDartsPrize));
  EXPECT_FALSE(Held(r.ticks[static_cast<size_t>(houseDrop)], kDartsPrize));
  // The three house prizes' decorations.
  const fixtures::CapturedFrame *before = r.Frame("before"), *house = r.Frame("house");
  ASSERT_TRUE(before && house);
  // Each box holds 1120 pixels, so more than 500 changed means that close to half of it was
  // redrawn. That is too much for a stray pixel or two.
  EXPECT_GT(Changed(*before, *house, 636, 198, 40, 28), 500);
  EXPECT_GT(Changed(*before, *house, 572, 231, 40, 28), 500);
  EXPECT_GT(Changed(*before, *house, 701, 278, 40, 28), 500);
  EXPECT_EQ(seen.node7, 0);
  EXPECT_EQ(seen.node1, 0);
  EXPECT_EQ(seen.node2, 0);
  EXPECT_EQ(seen.gardenPlaying, ANIM_PLAYING);
  EXPECT_EQ(seen.loopStart, 0);
  EXPECT_EQ(seen.loopEnd, 15772);
  EXPECT_EQ(seen.startFlag, 1);
  EXPECT_EQ(seen.playMode, SOUND_MODE_LOOP_BLOCK);
  EXPECT_EQ(seen.loopCount, 0);
  // No ending before the machine was complete.
  const long done = r.Find([](const fixtures::TickRecord& t) { return t.variables[5] == 1; });
  ASSERT_GT(done, 0);
  // Node 582 opens the ending. Find gives the first tick with it, so this also shows that it did
  // not come up at any time before the machine was complete.
  EXPECT_GT(r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 582; }), done);
  EXPECT_EQ(seen.brickLauncher, 1);

  // The walker: one pixel a frame from 430 to 800, hidden behind the hedge.
  std::vector<int32_t> xs;
  // Collects the walker's positions while it is visible in the home place. Repeats in a row are
  // dropped, so standing still adds one entry and the list shows the path, not the time spent.
  for (const fixtures::TickRecord& t : r.ticks)
    if (t.scene == SCENE_BROKELS_PLACE && t.objects[0].visible && (xs.empty() || xs.back() != t.objects[0].x))
      xs.push_back(t.objects[0].x);
  // It stands where the scene put it until its first step.
  ASSERT_GE(xs.size(), 2u);
  EXPECT_EQ(xs[0], 384);
  EXPECT_EQ(xs[1], 430);
  EXPECT_EQ(xs.back(), 800);
  // Starts at 2 because the step from 384 to 430 is a jump. From there each position must be
  // exactly one more than the last, up to 800.
  for (size_t i = 2; i < xs.size(); ++i) ASSERT_EQ(xs[i], xs[i - 1] + 1) << i;
  const long first = r.Find([](const fixtures::TickRecord& t) { return t.objects[0].visible && t.objects[0].x == 431; });
  const long last = r.Find([](const fixtures::TickRecord& t) { return t.objects[0].visible && t.objects[0].x == 800; });
  ASSERT_GT(last, first);
  // From 431 to 800 are 369 pixels, and 369 frames means one pixel a frame. The list above cannot
  // show this, since it drops the frames in which the walker stood still.
  EXPECT_EQ(r.ticks[static_cast<size_t>(last)].frame - r.ticks[static_cast<size_t>(first)].frame, 369u);
  const fixtures::CapturedFrame *walker = r.Frame("walker"), *hedge = r.Frame("hedge");
  ASSERT_TRUE(walker && hedge);
  // The box is 50 by 80, or 4000 pixels, just right of the walker's x of 500. Over three quarters
  // of it must differ from the empty scene.
  EXPECT_GT(Changed(*before, *walker, 505, 240, 50, 80), 3000) << "the walker is seen in the open";
  // With the walker at 650 this box must match the first picture exactly. It lies clear of the
  // three decoration boxes checked above, which have changed since that picture was taken.
  EXPECT_EQ(Changed(*before, *hedge, 656, 240, 40, 80), 0) << "and not behind the hedge";
  EXPECT_GT(Changed(*before, *hedge, 704, 240, 4, 80), 0) << "past its edge";

  EXPECT_EQ(seen.menuMusic, SOUND_REQUEST_PLAY);
  EXPECT_EQ(seen.progress, 3);
  // Unlike the darts prize, the brick prize is still held at the end, although it was used on the
  // machine.
  EXPECT_TRUE(Held(r.ticks.back(), kBrickPrize));
  EXPECT_TRUE(Held(r.ticks.back(), kStartItem));
}

}  // namespace
