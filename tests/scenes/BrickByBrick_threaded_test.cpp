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
#include "scenes/rules/DrumletRules.h"
#include "tests/fixtures/MiniGamePlayers.h"
#include "tests/fixtures/SceneHarness.h"
#include "tests/fixtures/StoryPlaces.h"
#include "tests/scenes/MiniGameSteps.h"

using minigames::HexId;

namespace {

constexpr StateVarId kVarSolved = 0x10A01, kVarLevel = 0x10A02, kVarIntroduction = 0x10A03;
constexpr ObjectId kLevelDisplay = 0x20A09;
constexpr ObjectId kFinishedWall = 0x10A01;
constexpr ObjectId kFirstMark = 0x10A02;
constexpr int32_t kCell = bricks::kCellSize;
constexpr uint16_t kHeldOrder = 4000, kPutDownOrder = 3010;
constexpr ObjectId kBrokenWall = 0x10901, kRepairedWall = 0x10903;  // in Drumlet's place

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

namespace {

// Turns the held brick one step by moving the pointer 31 pixels sideways
// with the button down; the click that ends the press lays nothing down.
std::vector<fixtures::SceneStep> Turn(int brick, bool right, uint32_t expectFrame) {
  return {fixtures::PointAt(300, 200),
          fixtures::Press(),
          fixtures::WaitFrames(2),
          fixtures::PointAt(right ? 331 : 269, 200),
          fixtures::WaitObjectFrame(BrickId(brick), expectFrame, 10),
          fixtures::Release(),
          fixtures::WaitFrames(40),
          WaitOrder(brick, kHeldOrder, 5)};
}

// A level's brick from its start, turned as needed, into its solution
// (difficulty 4).
std::vector<fixtures::SceneStep> PlaceTurning(int level, int index) {
  const bricks::LevelBrick& b = bricks::LevelBricks(level)[static_cast<size_t>(index)];
  const int n = static_cast<int>(bricks::BrickKind(b.brick).orientations.size());
  std::vector<fixtures::SceneStep> out = PickUp(b.brick, b.hardOrientation, b.startX, b.startY);
  const int forward = (b.orientation - b.hardOrientation + n) % n;
  int at = b.hardOrientation;
  for (int i = 0; i < (forward <= n / 2 ? forward : n - forward); ++i) {
    at = forward <= n / 2 ? bricks::TurnedOn(at, n) : bricks::TurnedBack(at, n);
    auto turn = Turn(b.brick, forward <= n / 2, static_cast<uint32_t>(at));
    out.insert(out.end(), turn.begin(), turn.end());
  }
  auto lay = LayAt(b.brick, b.orientation, b.solutionX, b.solutionY);
  out.insert(out.end(), lay.begin(), lay.end());
  return out;
}

// From Drumlet's place into the puzzle: its line over, a click on the
// broken wall.
std::vector<fixtures::SceneStep> ThroughTheWall() {
  return {fixtures::WaitScene(SCENE_DRUMLETS_PLACE, 900), fixtures::WaitFrames(5), fixtures::WaitDialogIdle(0, 1500),
          fixtures::ClickAt((drumlet_rules::kWallLeft + drumlet_rules::kWallRight) / 2,
                            (drumlet_rules::kWallTop + drumlet_rules::kWallBottom) / 2),
          fixtures::WaitScene(SCENE_BRICK_BY_BRICK, 900)};
}

}  // namespace

// The story at difficulty 4, entered by a click on the broken wall in
// Drumlet's place: the introduction, the first wall built with turns (a
// turn's click lays nothing down), a turned brick left in the tray when the
// player goes by the map and through the wall again (the level resumes, the
// brick lies as the level starts it), the cheat word to the end: the finished
// wall, the puzzle solved, the fade and Drumlet's place with its wall
// repaired.
TEST(BrickByBrick, StoryAtDifficultyFour) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_MAP;
  s.setup.difficulty = 4;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.cheatMode = true;
  s.setup.variables = {{kVarIntroduction, 1}, {story_places::kStage, 3}};
  s.watch.objects = Watched();
  s.watch.objects.insert(s.watch.objects.end(), {kBrokenWall, kRepairedWall});
  s.watch.variables = {kVarSolved, kVarLevel, kVarIntroduction};
  s.frameLimit = 20000;

  const bricks::LevelBrick& two = bricks::LevelBricks(1)[1];  // brick 2, four orientations
  uint32_t frameAfterReturn = 0;
  std::vector<fixtures::SceneStep> level0;
  for (int i = 0; i < bricks::kBricksPerLevel; ++i) {
    auto steps = PlaceTurning(0, i);
    level0.insert(level0.end(), steps.begin(), steps.end());
  }
  s.steps = minigames::Steps(
      minigames::OnTheMapTo(SCENE_DRUMLETS_PLACE), ThroughTheWall(),
      std::vector<fixtures::SceneStep>{fixtures::WaitVisible(BrickId(1), 1, 300), fixtures::WaitDialogIdle()},
      level0,
      std::vector<fixtures::SceneStep>{fixtures::WaitObjectFrame(kLevelDisplay, 2, 1500), fixtures::WaitDialogIdle()},
      PickUp(two.brick, two.hardOrientation, two.startX, two.startY),
      Turn(two.brick, true, static_cast<uint32_t>(bricks::TurnedOn(two.hardOrientation, 4))),
      LayAt(two.brick, bricks::TurnedOn(two.hardOrientation, 4), 565, 427),
      minigames::ByTheMapTo(SCENE_DRUMLETS_PLACE), ThroughTheWall(),
      std::vector<fixtures::SceneStep>{fixtures::WaitObjectFrame(kLevelDisplay, 2, 300), fixtures::WaitFrames(5)},
      PickUp(two.brick, two.hardOrientation, two.startX, two.startY),
      std::vector<fixtures::SceneStep>{
          fixtures::WaitFrames(3),
          fixtures::Do("frame",
                       [&frameAfterReturn](fixtures::StepContext& c) {
                         auto* b = dynamic_cast<CSprite*>(c.Object(BrickId(2)));
                         frameAfterReturn = b ? b->frame : 0;
                       }),
          fixtures::TypeWord("zimpoqu"),
          fixtures::WaitVisible(kFinishedWall, 1, 1500),
          fixtures::Capture("finished"),
          fixtures::WaitScene(SCENE_DRUMLETS_PLACE, 900),
      });
  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;

  EXPECT_TRUE(Said(r, 460));
  EXPECT_FALSE(Said(r, 458));
  EXPECT_TRUE(Said(r, 462));
  EXPECT_TRUE(Said(r, 471));
  EXPECT_EQ(frameAfterReturn, static_cast<uint32_t>(two.hardOrientation)) << "the tray's turned record is gone";

  // The first wall done: the level reached is stored.
  const long level1 = r.Find([](const fixtures::TickRecord& t) { return t.variables[1] == 1; });
  ASSERT_GT(level1, 0);
  EXPECT_EQ(r.ticks[static_cast<size_t>(level1)].variables[2], 0) << "the introduction's node cleared its mark";
  // Each turn's click laid nothing down: no brick of the first wall came to
  // the put-down order away from its solution.
  for (const fixtures::TickRecord& t : r.ticks) {
    if (t.variables[1] != 0) break;
    for (const bricks::LevelBrick& b : bricks::LevelBricks(0))
      if (Rec(t, BrickId(b.brick)).order == kPutDownOrder) {
        ASSERT_EQ(Rec(t, BrickId(b.brick)).x, b.solutionX) << "frame " << t.frame;
      }
  }
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[0], 1);
  EXPECT_EQ(last.scene, SCENE_DRUMLETS_PLACE);
  const size_t walls = Watched().size();
  EXPECT_FALSE(last.objects[walls].visible) << "the broken wall is gone";
  EXPECT_TRUE(last.objects[walls + 1].visible) << "the wall stands repaired";

  // The finished wall on the screen over the wall's cells.
  const fixtures::CapturedFrame* f = r.Frame("finished");
  ASSERT_NE(f, nullptr);
  const uint16_t wall = f->At(400, 200), ground = f->At(400, 560);
  EXPECT_NE(wall, ground);
  const uint16_t cellGround = static_cast<uint16_t>(((60 >> 3) << 11) | ((70 >> 2) << 5) | (90 >> 3));
  EXPECT_NE(wall, cellGround) << "the wall's background is covered";
}

// The player of the whole-story tests, in the story at difficulty 2 where
// earlier visits left off at the ninth wall: through Drumlet's broken wall,
// the last two walls built brick by brick, done once Drumlet's place is back
// with the puzzle solved.
TEST(BrickByBrick, ThePlayerFinishesAStoryResumedAtTheNinthWall) {
  fixtures::SceneScenario s;
  s.setup.enter = SCENE_DRUMLETS_PLACE;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.difficulty = 2;
  s.setup.variables = {{kVarLevel, 8}, {story_places::kStage, 3}};
  s.watch.objects = Watched();
  s.watch.variables = {kVarSolved, kVarLevel, kVarIntroduction};
  s.frameLimit = 20000;
  const players::Steps play = players::PlayBrickByBrick({SCENE_BRICK_BY_BRICK, players::Mode::Story, 2});
  ASSERT_TRUE(play);
  s.steps = minigames::Steps(ThroughTheWall(), *play);

  const fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(Said(r, 470));
  EXPECT_TRUE(Said(r, 471));
  const long first = r.Find([](const fixtures::TickRecord& t) { return t.scene == SCENE_BRICK_BY_BRICK && Rec(t, kLevelDisplay).visible; });
  ASSERT_GE(first, 0);
  EXPECT_EQ(Rec(r.ticks[static_cast<size_t>(first)], kLevelDisplay).frame, 9u) << "the story went on where it was left";
  // Every brick of the last wall came to stand in its place.
  const long built = r.Find([](const fixtures::TickRecord& t) { return Rec(t, kFinishedWall).visible != 0; });
  ASSERT_GT(built, first);
  for (const bricks::LevelBrick& b : bricks::LevelBricks(9)) {
    SCOPED_TRACE(b.brick);
    EXPECT_GE(r.Find([&b](const fixtures::TickRecord& t) {
      return Rec(t, BrickId(b.brick)).x == b.solutionX && Rec(t, BrickId(b.brick)).y == b.solutionY &&
             Rec(t, BrickId(b.brick)).frame == static_cast<uint32_t>(b.orientation) && Rec(t, kLevelDisplay).frame == 10;
    }),
              0);
  }
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.scene, SCENE_DRUMLETS_PLACE);
  EXPECT_EQ(last.variables[0], 1);
}
