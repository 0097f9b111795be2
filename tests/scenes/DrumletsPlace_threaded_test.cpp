// Drumlet's place in the running game on the placeholder data, reached from
// the map: the broken wall that opens the brick-by-brick game, and once the
// game has built it, the repaired wall and Drumlet's exchange of the start
// item for the strong launcher, with the hero turning to Drumlet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CStateMachine.h"
#include "adventure/SceneId.h"
#include "engine/CCursor.h"
#include "scenes/CGameScene.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"

namespace {

using namespace story_places;

constexpr StateVarId kWallBuilt = 0x10A01;
constexpr ObjectId kBrokenWall = 0x10901, kRepairedWall = 0x10903;

// In the brick-by-brick game's place: it declares what that game declares,
// builds the wall at its first message and goes back faded out, as the game
// does in story mode.
class WallBuilder : public CGameScene {
 public:
  // The variable is declared with 0, so the wall counts as unbuilt until the first message
  // arrives. The item is declared only when State() gives a state machine.
  int OnRegister() override {
    DeclareVar(kWallBuilt, 0);
    if (State()) State()->DeclareItem(kBrickPrize, 0x42A01);
    return 1;
  }
  // The message's content is ignored: whatever comes first builds the wall. The variable has to be
  // set before LeaveTo, because the place picks its repaired look and its dialog by it on the
  // return, and the fade has to come before the change of scene, because the test looks for the
  // faded screen afterwards.
  int OnEvent(const SceneMessage&) override {
    SetVar(kWallBuilt, 1);
    FadeOutAndWait();
    return LeaveTo(SCENE_DRUMLETS_PLACE);
  }
};

// Filled by the steps while the scene runs and read by the expectations afterwards. A value of -1
// means that nothing was sampled; carriedActive starts at 0 instead because it gathers its result
// by OR.
struct Seen {
  int32_t activeCursor = -1, carriedKind = -1, carriedActive = 0, hotLeft = -1, node450 = -1, node451 = -1, node453 = -1, node454 = -1;
};

// The hero's facing with the main control's node at every tick until done.
using Facings = std::vector<std::pair<uint32_t, int32_t>>;
// Uses the wait's condition as a sampler: each time it is asked, it stores one pair and only then
// asks done, so the tick that ends the wait is recorded too. Node 0 stands for no dialog control
// and facing -1 for no hero. The list is held by reference and must outlive the steps.
fixtures::SceneStep WatchHeroUntil(Facings& facings, const std::string& name,
                                   std::function<bool(fixtures::StepContext&)> done) {
  return fixtures::WaitUntil("watch the hero until " + name,
                             [&facings, done](fixtures::StepContext& c) {
                               auto* d = dynamic_cast<CDialogControl*>(c.engine->MainDialog());
                               facings.emplace_back(d ? d->result.nodeId : 0, c.engine->hero ? c.engine->hero->facing : -1);
                               return done(c);
                             },
                             1500);
}

bool Held(const fixtures::TickRecord& t, ItemId item) {
  return std::find(t.held.begin(), t.held.end(), item) != t.held.end();
}

// The steps only collect what they see into the locals captured by reference; apart from the
// waits' own failures, the judging is done after the run. These locals must therefore stay alive
// until RunSceneTwice has returned.
TEST(DrumletsPlace, TheWallLeadsToTheGameAndOnceBuiltDrumletSwapsTheStartItemForTheLauncher) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.progress = 2;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.setup.variables = {{kStage, 3}};
  // Held from the start, because the item is first carried over the broken wall and later given
  // away in the exchange.
  s.setup.heldItems = {kStartItem};
  // Entering the brick game's scene id creates a WallBuilder, so the click on the wall leads
  // through a real change of scene and back without a game being played.
  s.scenes = {{SCENE_BRICK_BY_BRICK, [] { return static_cast<CScene*>(new WallBuilder); }}};
  s.watch.variables = {kWallBuilt};
  s.watch.objects = {kBrokenWall, kRepairedWall};
  Looks looks;
  Seen seen;
  Facings facings449, facings454;
  // Shows that nothing happens: the run fails if the scene changes while waiting, and the wait
  // ends once c.tick reaches 40. It follows clicks at 640,400 and 500,458, each one pixel past an
  // edge, while the click at 639,457, the last point inside, must open the wall.
  auto stillHere = [](const std::string& name) {
    return fixtures::WaitUntil(name, [](fixtures::StepContext& c) {
      if (c.CurrentScene() != SCENE_DRUMLETS_PLACE) c.Fail("the wall reacted");
      return c.tick >= 40;
    });
  };
  s.steps = {
      fixtures::WaitScene(SCENE_MAP),
      fixtures::ClickAt(540, 263),
      fixtures::WaitScene(SCENE_DRUMLETS_PLACE),
      WaitDialogNode(443),
      LookAtHero(looks, "arrival"),
      fixtures::WaitDialogIdle(),
      fixtures::PointAt(500, 400),
      fixtures::WaitUntil("the active cursor",
                          [&seen](fixtures::StepContext& c) {
                            seen.activeCursor = c.frame->cursor ? c.frame->cursor->GetKind() : -1;
                            return seen.activeCursor == 3;
                          }),
      // Carrying an item over the wall shows no active cursor: dropped on
      // the part of the wall that is an object, it stays on the pointer.
      fixtures::DragItem(kStartItem, 500, 300),
      fixtures::PointAt(500, 400),
      fixtures::WaitUntil("carrying over the wall",
                          [&seen](fixtures::StepContext& c) {
                            seen.carriedKind = c.frame->cursor ? c.frame->cursor->GetKind() : -1;
                            // The OR keeps a single active tick: kinds 3 and then 1 leave
                            // carriedActive at 1, though carriedKind ends as 1.
                            seen.carriedActive |= seen.carriedKind == 3;
                            if (c.CurrentScene() != SCENE_DRUMLETS_PLACE) c.Fail("the wall reacted to an item");
                            // A missing active cursor proves something only while the item is
                            // still on the pointer, so losing it fails the run.
                            if (!c.engine->inventory || c.engine->inventory->state != INVENTORY_DRAGGING)
                              c.Fail("the item is not carried");
                            return c.tick >= 30;
                          }),
      fixtures::RightClick(),
      fixtures::WaitFrames(5),
      fixtures::WaitDialogIdle(),
      fixtures::ClickAt(640, 400),
      stillHere("after a click right of the wall"),
      fixtures::ClickAt(500, 458),
      stillHere("after a click below the wall"),
      fixtures::ClickAt(639, 457),
      fixtures::WaitScene(SCENE_DRUMLETS_PLACE, 600),
      fixtures::WaitVar(kWallBuilt, 1),
      WaitDialogNode(455, 600),
      fixtures::WaitScreenState(0),
      fixtures::Do("after the wall",
                   [&seen](fixtures::StepContext& c) {
                     // Sampled after node 455 has come up and the screen state is back to 0, so
                     // the values belong to the place as entered with the wall built.
                     CDialogEngine* d = c.frame->dialogEngine;
                     seen.hotLeft = c.engine->IsHotObject(0xE0901);
                     seen.node450 = d->IsNodeEnabled(450);
                     seen.node451 = d->IsNodeEnabled(451);
                     seen.node453 = d->IsNodeEnabled(453);
                     seen.node454 = d->IsNodeEnabled(454);
                   }),
      fixtures::WaitDialogIdle(),
      fixtures::ChooseAction(300, 320, 3),
      fixtures::ChooseOption(0),
      WatchHeroUntil(facings449, "back from 449", [](fixtures::StepContext& c) {
        // The control offers choices again only when the lines before them are over, so the record
        // also takes in the hero's turn back.
        auto* d = dynamic_cast<CDialogControl*>(c.engine->MainDialog());
        return d && d->state == DIALOG_STATE_CHOOSING;
      }),
      fixtures::ChooseOption(0),
      WatchHeroUntil(facings454, "the exchange",
                     [](fixtures::StepContext& c) { return c.Var(kWallBuilt) == 1 && !c.Object(kStartItem); }),
      fixtures::WaitDialogIdle(),
      fixtures::ClickAt(500, 400),
      stillHere("after a click on the built wall"),
  };
  s.frameLimit = 12000;
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  // Stops at a failed run, since the lookups below rely on the steps having filled their records.
  ASSERT_TRUE(r.ok()) << r.failure;

  const Look& arrival = looks.at("arrival");
  EXPECT_EQ(arrival.heroX, 692);
  EXPECT_EQ(arrival.heroY, 500);
  EXPECT_EQ(arrival.heroFacing, 135);
  EXPECT_EQ(seen.activeCursor, 3);
  EXPECT_EQ(seen.carriedActive, 0) << "last kind " << seen.carriedKind;
  // A carriedActive of 0 would also result if no cursor had been there; a kind other than -1 shows
  // that the last sample found one.
  EXPECT_NE(seen.carriedKind, -1);
  // The brick game appears once, so neither the carried item, the clicks outside nor the click on
  // the built wall opened it.
  EXPECT_EQ(SceneTrace(r), (std::vector<SceneId>{SCENE_MAP, SCENE_DRUMLETS_PLACE, SCENE_BRICK_BY_BRICK, SCENE_DRUMLETS_PLACE}));
  // Before the wall: the broken one; after it the repaired one.
  const long built = r.Find([](const fixtures::TickRecord& t) { return t.variables[0] == 1 && t.scene == SCENE_DRUMLETS_PLACE; });
  ASSERT_GT(built, 0);
  // Objects are indexed in the order of s.watch.objects: 0 is the broken wall, 1 the repaired one.
  const long before = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_DRUMLETS_PLACE && t.objects[0].present; });
  ASSERT_GE(before, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(before)].objects[0].visible, 1);
  EXPECT_EQ(r.ticks[static_cast<size_t>(before)].objects[1].visible, 0);
  EXPECT_EQ(r.ticks.back().objects[0].visible, 0);
  EXPECT_EQ(r.ticks.back().objects[1].visible, 1);
  // Searching from the first tick in the place keeps a faded screen on the map from satisfying
  // this.
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.screenState == 1; }, static_cast<size_t>(before)), 0)
      << "the game handed over faded out";
  EXPECT_EQ(seen.hotLeft, 0);
  EXPECT_EQ(seen.node450, 0);
  EXPECT_EQ(seen.node453, 0);
  EXPECT_EQ(seen.node451, 1);
  EXPECT_EQ(seen.node454, 1);
  // Towards Drumlet while 449 and 454 are said, to the front after them.
  for (const Facings* f : {&facings449, &facings454}) {
    // Repeated facings are folded into turns: 135, 135, 45, 45, 135 becomes 135, 45, 135. The hero
    // must have faced 45 at some point and end at 135.
    std::vector<int32_t> turns;
    for (const auto& [node, facing] : *f)
      if (turns.empty() || turns.back() != facing) turns.push_back(facing);
    // Must come before turns.back(), which is undefined on an empty vector.
    ASSERT_FALSE(turns.empty());
    EXPECT_NE(std::find(turns.begin(), turns.end(), 45), turns.end());
    EXPECT_EQ(turns.back(), 135);
  }
  // Read at the last tick, after the click on the built wall, so the exchange has held to the end.
  EXPECT_FALSE(Held(r.ticks.back(), kStartItem));
  EXPECT_TRUE(Held(r.ticks.back(), kBrickPrize));
}

}  // namespace
