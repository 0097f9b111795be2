// The machine played in the running game on the placeholder data: pressed
// without a launcher, held too long, let go early, given its parts one
// visit after the other, given the bop-it prize again by the cheat words
// with the brick prize in the same visit, and completed while a home prize
// is still missing, which the home place then finishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "adventure/CGameEngine.h"
#include "adventure/SceneId.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"

namespace {

using namespace story_places;

constexpr ObjectId kFirstSegment = 0x10303, kTopMark = 0x20302, kHammer = 0x20309;
constexpr int32_t kSegments = 48;
constexpr int32_t kMachineX = 421, kMachineY = 150;     // home
constexpr int32_t kGardenX = 57, kGardenY = 330;        // home
constexpr int32_t kRegionX = 250, kRegionY = 1000;      // machine
constexpr int32_t kPressX = 600, kPressY = 1100;        // machine
// The watched objects: the two weights, the top mark, the hammer, then the
// gauge's segments.
constexpr size_t kBare = 0, kFitted = 1, kTop = 2, kHammerAt = 3, kSeg0 = 4;

using Marks = std::map<std::string, uint64_t>;
fixtures::SceneStep Mark(Marks& marks, const std::string& name) {
  return fixtures::Do("mark " + name, [&marks, name](fixtures::StepContext& c) { marks[name] = c.Frames(); });
}

fixtures::SceneStep Back() { return HudButton(false); }

fixtures::SceneStep StaysIn(SceneId scene, const std::string& name, int ticks) {
  return fixtures::WaitUntil(name, [scene, ticks](fixtures::StepContext& c) {
    if (c.CurrentScene() != scene) c.Fail("the scene changed");
    return c.tick >= ticks;
  });
}

fixtures::SceneStep ItemGone(ItemId item) {
  return fixtures::WaitUntil("item taken", [item](fixtures::StepContext& c) { return !c.Object(item); });
}

// Back home, the part dropped on the machine, and the machine saying its
// text as it takes the part.
std::vector<fixtures::SceneStep> BringPart(ItemId item, uint32_t text) {
  return {Back(),
          fixtures::WaitScene(SCENE_BROKELS_PLACE),
          fixtures::DragItem(item, kMachineX, kMachineY),
          fixtures::WaitScene(SCENE_BROKELS_MACHINE),
          WaitDialogNode(text),
          ItemGone(item),
          fixtures::WaitDialogIdle()};
}

std::vector<fixtures::SceneStep> operator+(std::vector<fixtures::SceneStep> a, const std::vector<fixtures::SceneStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int Segments(const fixtures::TickRecord& t) {
  int n = 0;
  for (size_t i = 0; i < static_cast<size_t>(kSegments); ++i) n += t.objects[kSeg0 + i].visible;
  return n;
}

// The ticks whose frame lies in [from, to).
std::vector<const fixtures::TickRecord*> Between(const fixtures::SceneRun& r, uint64_t from, uint64_t to) {
  std::vector<const fixtures::TickRecord*> out;
  for (const fixtures::TickRecord& t : r.ticks)
    if (t.frame >= from && t.frame < to) out.push_back(&t);
  return out;
}

TEST(MachinePlay, TheGaugeTheFlightTheFittedPartsAndACompletionBeforeTheLastPrize) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_BROKELS_PLACE;
  s.setup.progress = 2;
  s.setup.difficulty = 4;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{kStage, 3}, {0x10201, 1}, {0x10202, 1}, {0x10203, 1}};
  s.setup.heldItems = {kStartItem, kBopItPrize, kLockoutPrize, kDuckPrize};
  s.standIns = PrizeStandIns();
  s.watch.variables = {0x10301, 0x10302, 0x10303, 0x10304, 0x10305, 0x10205};
  s.watch.objects = {kBareWeight, kWeight, kTopMark, kHammer};
  for (int32_t i = 0; i < kSegments; ++i) s.watch.objects.push_back(kFirstSegment + static_cast<ObjectId>(i));
  const ObjectId seg = kFirstSegment;
  Marks marks;
  s.steps = HomeToTheMachine() + std::vector<fixtures::SceneStep>{
      // No launcher: a press charges nothing.
      Mark(marks, "bare"),
      fixtures::PointAt(kPressX, kPressY),
      fixtures::Press(),
      fixtures::Hold(60),
      fixtures::Release(),
      fixtures::WaitFrames(30),
      Mark(marks, "bare end"),
      fixtures::DragItem(kStartItem, kRegionX, kRegionY),
      fixtures::WaitVar(0x10303, 1),
      fixtures::WaitFrames(5),
      // Held to the end: the charge is lost.
      fixtures::PointAt(kPressX, kPressY),
      Mark(marks, "held"),
      fixtures::Press(),
      fixtures::WaitVisible(seg + kSegments - 1, 1, 300),
      // Let go while the full gauge waits for its reset (a button still
      // held then starts a new charge).
      fixtures::WaitFrames(10),
      fixtures::Release(),
      fixtures::WaitVisible(seg + kSegments - 1, 0, 120),
      fixtures::WaitFrames(60),
      Mark(marks, "held end"),
      // Let go early: a low flight.
      fixtures::Press(),
      fixtures::WaitVisible(seg + 19, 1, 300),
      fixtures::Release(),
      fixtures::WaitVisible(0x20304, 0, 120),
      fixtures::WaitVisible(0x20304, 1, 600),
      Mark(marks, "early end"),
  };
  // Parts 1 and 2 brought from home.
  s.steps = s.steps + BringPart(kBopItPrize, 17) + std::vector<fixtures::SceneStep>{fixtures::WaitVar(0x10302, 1)} +
            BringPart(kLockoutPrize, 18) + std::vector<fixtures::SceneStep>{
      fixtures::WaitVar(0x10301, 1),
      // The cheat words give the bop-it prize (and the brick prize) again.
      fixtures::TypeWord("pluvok"),
      fixtures::TypeWord("quondelvrix"),
      fixtures::WaitUntil("the prizes again",
                          [](fixtures::StepContext& c) { return c.Object(kBopItPrize) && c.Object(kBrickPrize); }),
  } + BringPart(kBopItPrize, 17) + std::vector<fixtures::SceneStep>{
      fixtures::DragItem(kBrickPrize, kRegionX, kRegionY),
      fixtures::WaitVar(0x10304, 1),
      fixtures::WaitFrames(5),
      Mark(marks, "full"),
      fixtures::PointAt(kPressX, kPressY),
      fixtures::Press(),
      fixtures::WaitVisible(seg + 46, 1, 300),
      fixtures::Release(),
      fixtures::WaitVar(0x10305, 1, 600),
      WaitDialogNode(23),
      fixtures::WaitDialogIdle(),
      StaysIn(SCENE_BROKELS_MACHINE, "no leave with a prize missing", 120),
      Mark(marks, "full end"),
      // Home: the missing prize completes the house and garden.
      Back(),
      fixtures::WaitScene(SCENE_BROKELS_PLACE),
      fixtures::WaitFrames(10),
      fixtures::DragItem(kDuckPrize, kGardenX, kGardenY),
      WaitDialogNode(582, 300),
  };
  s.frameLimit = 15000;
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  auto inMachine = [](const fixtures::TickRecord* t) { return t->scene == SCENE_BROKELS_MACHINE && t->objects[kBare].present; };
  // Without a launcher nothing charges or flies.
  for (const fixtures::TickRecord* t : Between(r, marks.at("bare"), marks.at("bare end"))) {
    if (!inMachine(t)) continue;
    EXPECT_EQ(Segments(*t), 0) << t->frame;
    EXPECT_EQ(t->objects[kBare].y, 993) << t->frame;
  }
  // Held to 48: the gauge filled, emptied and the weight stayed.
  int most = 0;
  for (const fixtures::TickRecord* t : Between(r, marks.at("held"), marks.at("held end"))) {
    most = std::max(most, Segments(*t));
    EXPECT_EQ(t->objects[kBare].y, 993) << t->frame;
  }
  EXPECT_EQ(most, kSegments);
  EXPECT_EQ(Segments(r.ticks[static_cast<size_t>(r.Find([&](const fixtures::TickRecord& t) { return t.frame >= marks.at("held end"); }))]), 0);
  // Let go early at difficulty 4 (target 46), no parts: height 117, the
  // loss (117 / 50) x (46 - fill) + 10.
  int fill = 0, lowest = 10000;
  for (const fixtures::TickRecord* t : Between(r, marks.at("held end"), marks.at("early end"))) {
    if (t->objects[kBare].y == 993) fill = std::max(fill, Segments(*t));
    lowest = std::min(lowest, t->objects[kBare].y);
  }
  ASSERT_GE(fill, 20);
  ASSERT_LT(fill, 46);
  EXPECT_EQ(lowest, 993 - (117 - ((117 / 50) * (46 - fill) + 10))) << "fill " << fill;
  // Three parts after the repeated fit: height 834, a full charge reaches
  // the top at y 159 and, with a home prize missing, stays.
  lowest = 10000;
  for (const fixtures::TickRecord* t : Between(r, marks.at("full"), marks.at("full end"))) {
    lowest = std::min(lowest, t->objects[kFitted].y);
    EXPECT_EQ(t->scene, SCENE_BROKELS_MACHINE);
  }
  EXPECT_EQ(lowest, 159);
  const long top = r.Find([](const fixtures::TickRecord& t) { return t.variables[4] == 1; });
  ASSERT_GT(top, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(top)].variables[5], 0);
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 23; }, static_cast<size_t>(top)), 0);
  // The prize that completes the home starts the ending.
  const long complete = r.Find([](const fixtures::TickRecord& t) { return t.variables[5] == 1; });
  ASSERT_GT(complete, top);
  EXPECT_EQ(r.ticks[static_cast<size_t>(complete)].scene, SCENE_BROKELS_PLACE);
  const long ending = r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].node == 582; }, static_cast<size_t>(complete));
  ASSERT_GT(ending, complete);
  EXPECT_LT(r.ticks[static_cast<size_t>(ending)].frame - r.ticks[static_cast<size_t>(complete)].frame, 120u);
  // The parts' texts, in the order they were brought.
  std::vector<uint32_t> texts;
  for (const fixtures::TickRecord& t : r.ticks) {
    const uint32_t n = t.dialog[0].speaking;
    if ((n == 17 || n == 18) && (texts.empty() || texts.back() != n)) texts.push_back(n);
  }
  EXPECT_EQ(texts, (std::vector<uint32_t>{17, 18, 17}));
}

}  // namespace
