// The wall puzzle in the running game on the placeholder data: bricks picked
// up with a click, carried by the pointer and laid down with another, in
// free play from the book and in the story entered directly.
#include <gtest/gtest.h>

#include "adventure/CGameEngine.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneId.h"
#include "engine/CCursor.h"
#include "engine/CSprite.h"
#include "scenes/rules/BrickByBrickRules.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/scenes/MiniGameSteps.h"

using minigames::HexId;

namespace {

constexpr StateVarId kVarSolved = 0x10A01, kVarLevel = 0x10A02, kVarIntroduction = 0x10A03;
constexpr ObjectId kLevelDisplay = 0x20A09;
constexpr ObjectId kFinishedWall = 0x10A01;
constexpr ObjectId kFirstMark = 0x10A02;
constexpr int32_t kCell = bricks::kCellSize;
constexpr uint16_t kHeldOrder = 4000, kPutDownOrder = 3010;

ObjectId BrickId(int n) { return bricks::BrickKind(n).objectId; }

std::vector<ObjectId> Watched() {
  std::vector<ObjectId> v;
  for (int n = 1; n <= bricks::kBrickKinds; ++n) v.push_back(BrickId(n));
  v.insert(v.end(), {kLevelDisplay, kFinishedWall, kFirstMark});
  return v;
}
const fixtures::ObjectRecord& Rec(const fixtures::TickRecord& t, ObjectId id) {
  static const std::vector<ObjectId> watched = Watched();
  for (size_t i = 0; i < watched.size(); ++i)
    if (watched[i] == id) return t.objects[i];
  static const fixtures::ObjectRecord none;
  ADD_FAILURE() << "not watched: " << HexId(id);
  return none;
}

const bricks::Orientation& OrientationOf(int brick, int orientation) {
  return bricks::BrickKind(brick).orientations[static_cast<size_t>(orientation - 1)];
}

// The middle of a brick's first filled cell when it stands at (x, y).
std::pair<int32_t, int32_t> OnBrick(int brick, int orientation, int32_t x, int32_t y) {
  const bricks::Orientation& o = OrientationOf(brick, orientation);
  for (int r = 0; r < o.rows; ++r)
    for (int c = 0; c < o.columns; ++c)
      if (o.Filled(r, c)) return {x + kCell * c + kCell / 2, y + kCell * r + kCell / 2};
  return {x, y};
}

// The pointer that puts a held brick's top left at (x, y): the brick is
// centred on the pointer and raised to the lattice, which (x, y) lies on.
std::pair<int32_t, int32_t> Carrying(int brick, int orientation, int32_t x, int32_t y) {
  const bricks::Orientation& o = OrientationOf(brick, orientation);
  return {x + o.columns * kCell / 2, y + o.rows * kCell / 2};
}

fixtures::SceneStep WaitOrder(int brick, uint16_t order, uint64_t budget = 60) {
  const ObjectId id = BrickId(brick);
  return fixtures::WaitUntil("brick " + std::to_string(brick) + " at order " + std::to_string(order),
                             [id, order](fixtures::StepContext& c) {
                               CObject* o = c.Object(id);
                               return o && o->order == order;
                             },
                             budget);
}

fixtures::SceneStep WaitAt(int brick, int32_t x, int32_t y, uint64_t budget = 60) {
  const ObjectId id = BrickId(brick);
  return fixtures::WaitUntil("brick " + std::to_string(brick) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")",
                             [id, x, y](fixtures::StepContext& c) {
                               auto* s = dynamic_cast<CSprite*>(c.Object(id));
                               return s && s->x == x && s->y == y;
                             },
                             budget);
}

std::vector<fixtures::SceneStep> PickUp(int brick, int orientation, int32_t x, int32_t y) {
  const auto [px, py] = OnBrick(brick, orientation, x, y);
  return {fixtures::ClickAt(px, py), WaitOrder(brick, kHeldOrder)};
}

// Carried to (x, y) and clicked there; `laid` when it is put down.
std::vector<fixtures::SceneStep> LayAt(int brick, int orientation, int32_t x, int32_t y, bool laid = true) {
  const auto [px, py] = Carrying(brick, orientation, x, y);
  std::vector<fixtures::SceneStep> out{fixtures::PointAt(px, py), WaitAt(brick, x, y), fixtures::Click()};
  if (laid) out.push_back(WaitOrder(brick, kPutDownOrder));
  return out;
}

// A level's brick from its start into its solution.
std::vector<fixtures::SceneStep> Place(int level, int index) {
  const bricks::LevelBrick& b = bricks::LevelBricks(level)[static_cast<size_t>(index)];
  return minigames::Steps(PickUp(b.brick, b.orientation, b.startX, b.startY),
                          LayAt(b.brick, b.orientation, b.solutionX, b.solutionY));
}

bool Said(const fixtures::SceneRun& r, uint32_t node, size_t from = 0) {
  return r.Find([node](const fixtures::TickRecord& t) { return t.dialog[0].busy && t.dialog[0].node == node; }, from) >= 0;
}

bool CursorShown(fixtures::StepContext& c) { return c.engine && c.engine->cursor && c.engine->cursor->visible; }

}  // namespace

// Free play at difficulty 1: the pre-placed bricks stay put, three bricks
// go into the first wall (one kept held over the wall's left edge, one laid
// in the tray first), the cheat words to the last level, which ends with the
// button held across its closing line: the book follows the release.
TEST(BrickByBrick, FreePlayFromTheBookToItsEnd) {
  fixtures::SceneScenario s;
  minigames::StartInTheBook(s);
  s.setup.cheatMode = true;
  s.watch.objects = Watched();
  s.watch.variables = {kVarSolved, kVarLevel, kVarIntroduction};
  s.frameLimit = 12000;

  // Level 0: bricks 1 and 2 stand in the wall; 3, 4 and 7 are to place.
  const bricks::LevelBrick& b1 = bricks::LevelBricks(0)[0];
  const bricks::LevelBrick& b3 = bricks::LevelBricks(0)[2];
  const bricks::LevelBrick& nine3 = bricks::LevelBricks(9)[2];
  const int32_t trayX = 180, trayY = 372;
  bool cursorAfterCheat = false, cursorWhileHeld = true;
  s.steps = minigames::Steps(
      minigames::FromTheBook(SCENE_BRICK_BY_BRICK, 1),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitVisible(BrickId(b3.brick), 1, 600),
          // A click on a pre-placed brick picks nothing up.
          fixtures::ClickAt(OnBrick(1, b1.orientation, b1.solutionX, b1.solutionY).first,
                            OnBrick(1, b1.orientation, b1.solutionX, b1.solutionY).second),
          fixtures::WaitFrames(5),
      },
      PickUp(b3.brick, b3.orientation, b3.startX, b3.startY),
      // Left of the wall (x 70) over the wall: it stays held.
      LayAt(b3.brick, b3.orientation, 70, 97, false),
      std::vector<fixtures::SceneStep>{fixtures::WaitFrames(5), WaitOrder(b3.brick, kHeldOrder)},
      // At y 372 over the wall's columns: the tray.
      LayAt(b3.brick, b3.orientation, trayX, trayY),
      PickUp(b3.brick, b3.orientation, trayX, trayY),
      LayAt(b3.brick, b3.orientation, b3.solutionX, b3.solutionY),
      Place(0, 3), Place(0, 4),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitObjectFrame(kLevelDisplay, 2, 1500),
          fixtures::WaitDialogIdle(),
      },
      // A brick held when a cheat word ends the level: the cursor comes back.
      PickUp(bricks::LevelBricks(1)[2].brick, bricks::LevelBricks(1)[2].orientation, bricks::LevelBricks(1)[2].startX,
             bricks::LevelBricks(1)[2].startY),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitFrames(3),
          fixtures::Do("cursor held", [&cursorWhileHeld](fixtures::StepContext& c) { cursorWhileHeld = CursorShown(c); }),
          fixtures::TypeWord("yarblicket"),
          fixtures::WaitObjectFrame(kLevelDisplay, 10, 1500),
          fixtures::WaitDialogIdle(),
          fixtures::WaitFrames(3),
          fixtures::Do("cursor", [&cursorAfterCheat](fixtures::StepContext& c) { cursorAfterCheat = CursorShown(c); }),
      },
      // The last level: one brick laid in the tray, then the cheat word; the
      // button goes down during the closing line and stays down past its end.
      PickUp(nine3.brick, nine3.orientation, nine3.startX, nine3.startY),
      LayAt(nine3.brick, nine3.orientation, 400, 482),
      std::vector<fixtures::SceneStep>{
          fixtures::TypeWord("hupskarov"),
          fixtures::WaitUntil("line 472",
                              [](fixtures::StepContext& c) {
                                IDialogControl* d = c.engine->MainDialog();
                                return d && d->IsBusy();
                              },
                              600),
          fixtures::PointAt(700, 560),
          fixtures::Press(),
          fixtures::WaitDialogIdle(0, 1500),
          fixtures::Hold(40),
          fixtures::Do("still here", [](fixtures::StepContext& c) {
            if (c.CurrentScene() != SCENE_BRICK_BY_BRICK) c.Fail("left while the button was down");
          }),
          fixtures::Release(),
          fixtures::WaitScene(SCENE_MAIN_MENU, 600),
          fixtures::WaitFrames(10),
      });

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_FALSE(cursorWhileHeld) << "hidden while a brick is carried";
  EXPECT_TRUE(cursorAfterCheat) << "the cursor hidden for the held brick is shown again";
  EXPECT_TRUE(Said(r, 462));
  EXPECT_TRUE(Said(r, 470));
  EXPECT_TRUE(Said(r, 472));
  EXPECT_FALSE(Said(r, 458)) << "no introduction in free play";

  // The pre-placed bricks stood in their solutions and never moved.
  const long start = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_BRICK_BY_BRICK && Rec(t, kLevelDisplay).visible; });
  ASSERT_GE(start, 0);
  const long done = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kLevelDisplay).frame == 2; }, static_cast<size_t>(start));
  ASSERT_GT(done, start);
  for (long i = start; i < done; ++i) {
    const fixtures::TickRecord& t = r.ticks[static_cast<size_t>(i)];
    for (int k = 0; k < 2; ++k) {
      const bricks::LevelBrick& b = bricks::LevelBricks(0)[static_cast<size_t>(k)];
      ASSERT_EQ(Rec(t, BrickId(b.brick)).x, b.solutionX) << "tick " << i;
      ASSERT_EQ(Rec(t, BrickId(b.brick)).y, b.solutionY) << "tick " << i;
      ASSERT_NE(Rec(t, BrickId(b.brick)).order, kHeldOrder);
    }
  }
  // Brick 3 went to the tray before the wall.
  const long tray = r.Find([&](const fixtures::TickRecord& t) {
    return Rec(t, BrickId(b3.brick)).x == trayX && Rec(t, BrickId(b3.brick)).y == trayY &&
           Rec(t, BrickId(b3.brick)).order == kPutDownOrder;
  });
  EXPECT_GT(tray, start);

  // The last level was not set up again while the leave waited: the brick
  // laid in the tray stayed there until the book came.
  const long closing = r.Find([](const fixtures::TickRecord& t) { return t.dialog[0].busy && t.dialog[0].node == 472; });
  ASSERT_GT(closing, 0);
  for (size_t i = static_cast<size_t>(closing); i < r.ticks.size() && r.ticks[i].scene == SCENE_BRICK_BY_BRICK; ++i) {
    ASSERT_EQ(Rec(r.ticks[i], BrickId(nine3.brick)).x, 400) << "tick " << i;
    ASSERT_EQ(Rec(r.ticks[i], BrickId(nine3.brick)).y, 482) << "tick " << i;
  }
}
