// The catching game's rules on a recording stage.
#include "scenes/rules/BopItRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/fixtures/RecordingStage.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace bopit;
using fixtures::RecordingStage;
using fixtures::ScriptedDraws;

namespace {

// A 15-bit generator of the test's own, for many seeds.
class Lcg : public DrawSource {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  int32_t Next() override {
    // The unsigned state wraps modulo 2^32, which is well defined. The draw is taken from bits 16
    // to 30 because the low bits of such a generator repeat after very short cycles, and the mask
    // keeps it within 0 to 32767, so it cannot be negative.
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

constexpr int32_t kDx = 16, kDy = 32;

// The contact offsets are the same for every item, so a test that wants the contact point at a
// given place subtracts kDx and kDy from the origin. Fields not named here keep the defaults of
// FlightRecord.
FlightRecord Item(uint32_t sprite, int32_t kind, int32_t direction = 0) {
  FlightRecord r;
  r.sprite = sprite;
  r.kind = kind;
  r.direction = direction;
  r.contactDx = kDx;
  r.contactDy = kDy;
  return r;
}

// A record that stands still over station i's basket on its next step.
FlightRecord OverBasket(uint32_t sprite, int32_t kind, int station) {
  FlightRecord r = Item(sprite, kind);
  const Rect b = BasketRegion(station);
  // Contact point is origin plus offset, so this puts it 10 right and 2 down inside the 76 by 12
  // region. For station 0 the region starts at (170, 456), the origin becomes (164, 426) and the
  // contact point (180, 458). Angle 100 is past the apex at 90, so the item counts as coming down.
  r.originX = b.x + 10 - kDx;
  r.originY = b.y + 2 - kDy;
  r.angle = 100;
  return r;
}

// The kinds are written after Configure so that the test's own pictures stand, whatever the set-up
// left there. Queue, backup and flights are not filled here; each test puts in just the records it
// needs.
Game Playing(int difficulty, bool story, std::vector<int32_t> kinds) {
  Game g;
  g.Configure(difficulty, story, 0, 0);
  for (size_t i = 0; i < kinds.size(); ++i) g.stationKinds[i] = kinds[i];
  g.playing = 1;
  g.phase = 1;
  return g;
}

}  // namespace

// The expected heights follow minus height times the sine of the angle, rounded: 330 at 45 degrees
// gives -233, 220 gives -155.6 and so -156. Past 180 the sine turns negative and the item drops
// below its origin, as with 199 at 217. The sideways way keeps growing with the angle, and a
// negative span mirrors it.
TEST(BopItRules, ArcsAtTheirAngles) {
  struct Case {
    int32_t span, height, angle;
    Point at;  // from origin (0, 0)
  } cases[] = {
      {110, 330, 0, {0, 0}},      {110, 330, 45, {28, -233}},   {110, 330, 90, {56, -330}},
      {110, 330, 135, {85, -233}}, {110, 330, 180, {113, 0}},   {110, 330, 217, {137, 199}},
      {-110, 330, 45, {-28, -233}}, {-110, 330, 90, {-56, -330}}, {-110, 330, 217, {-137, 199}},
      {80, 220, 45, {20, -156}},   {80, 220, 90, {41, -220}},   {-80, 220, 135, {-62, -156}},
      {80, 220, 180, {82, 0}},     {-80, 220, 217, {-99, 132}}, {150, 330, 45, {38, -233}},
      {150, 330, 90, {77, -330}},  {150, 165, 90, {77, -165}},  {150, 165, 130, {112, -126}},
  };
  for (const Case& c : cases) EXPECT_EQ(ArcAt({0, 0}, c.angle, c.span, c.height), c.at) << c.span << " " << c.height << " " << c.angle;
  EXPECT_EQ(ArcAt({384, 495}, 90, -110, 330), (Point{328, 165})) << "a launch to the left";
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  // Halves go away from zero on both sides; adding 0.5 and taking the floor would give -2 here.
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(-2.4), -2);
}

TEST(BopItRules, DifficultyGeometryAndPaddle) {
  const DifficultyRow rows[4] = {{1, 2, 6, 108}, {2, 4, 12, 190}, {2, 6, 12, 272}, {3, 6, 12, 272}};
  for (int d = 1; d <= 4; ++d) {
    const DifficultyRow r = RowFor(d);
    EXPECT_EQ(r.inFlightLimit, rows[d - 1].inFlightLimit);
    EXPECT_EQ(r.stations, rows[d - 1].stations);
    EXPECT_EQ(r.storyItems, rows[d - 1].storyItems);
    EXPECT_EQ(r.pointerRange, rows[d - 1].pointerRange);
  }
  // Basket and picture places are written out, while the catching region is checked as derived
  // from the basket: 2 in from its left edge and 16 below its top. In these samples stations 0 and
  // 2 lie to the left and 1 and 5 to the right, further stations standing further out.
  struct Station {
    int i;
    Point basket, picture;
    uint32_t object;
  } stations[] = {{0, {168, 440}, {188, 477}, 0x10C07}, {1, {553, 440}, {583, 477}, 0x10C0A},
                  {2, {88, 440}, {108, 477}, 0x10C08},  {5, {713, 440}, {743, 477}, 0x10C0C}};
  for (const Station& s : stations) {
    EXPECT_EQ(BasketAt(s.i), s.basket) << s.i;
    EXPECT_EQ(PictureAt(s.i), s.picture) << s.i;
    EXPECT_EQ(BasketRegion(s.i), (Rect{s.basket.x + 2, 456, 76, 12}));
    EXPECT_EQ(BasketObject(s.i), s.object);
  }
  EXPECT_EQ(ReturnZone(0), (Rect{246, 523, 70, 12}));
  EXPECT_EQ(ReturnZone(1), (Rect{485, 523, 70, 12}));
  EXPECT_EQ(PaddleRegion(360), (Rect{361, 403, 70, 7}));
  // The region starts at 361 and is 70 wide, so it covers 361 to 430 and 431 is the first x
  // outside.
  EXPECT_FALSE(PaddleRegion(360).Holds(431, 405)) << "right edge outside";
  EXPECT_EQ(ProgressAt(29), (Point{705, 105}));

  // The paddle moves twice as far from the centre 360 as the pointer does, up to the difficulty's
  // pointerRange. At difficulty 1 the range is 108: pointer 414 gives 360 + 2 * 54 = 468, the
  // limit. Pointer 415 would give 470, so the paddle stays at 468 and the pointer is sent back to
  // 414. To the left, 300 would give 240, is held at 252 and goes back to 306.
  struct Steer {
    int d;
    int32_t wx, paddle;
    int32_t back;  // 0: the pointer stays
  } steers[] = {{1, 360, 360, 0}, {1, 400, 440, 0}, {1, 414, 468, 0}, {1, 415, 468, 414}, {1, 300, 252, 306},
                {2, 455, 550, 0}, {2, 456, 550, 455}, {3, 496, 632, 0}, {4, 100, 88, 224}};
  for (const Steer& s : steers) {
    Game g;
    g.Configure(s.d, true, 0, 0);
    const auto back = g.PaddleStep(s.wx);
    EXPECT_EQ(g.paddleX, s.paddle) << s.d << " " << s.wx;
    EXPECT_EQ(back.value_or(0), s.back) << s.d << " " << s.wx;
  }
}

TEST(BopItRules, LevelPlansOverManySeeds) {
  for (int d = 1; d <= 4; ++d) {
    const DifficultyRow row = RowFor(d);
    for (int32_t items : {row.storyItems, 12, 24, 36}) {
      // An equal share per station exists only when the items divide evenly, and the count check
      // at the end of the loop relies on that.
      if (items % row.stations) continue;
      for (uint32_t seed = 1; seed <= 200; ++seed) {
        Lcg draws(seed);
        const LevelPlan plan = PlanLevel(row.stations, items, draws);
        ASSERT_EQ(plan.stationKinds.size(), static_cast<size_t>(row.stations));
        // A sorted copy is used because std::unique only finds neighbouring duplicates, and the
        // plan's own order is still needed below.
        std::vector<int32_t> kinds = plan.stationKinds;
        std::sort(kinds.begin(), kinds.end());
        EXPECT_EQ(std::unique(kinds.begin(), kinds.end()), kinds.end()) << "distinct pictures";
        ASSERT_EQ(plan.items.size(), static_cast<size_t>(items));
        std::map<int32_t, int> count;
        for (size_t k = 0; k < plan.items.size(); ++k) {
          // Items are numbered downwards, so in a plan of 12 the first thrown is n = 12 and the
          // last n = 1.
          EXPECT_EQ(plan.items[k].n, items - static_cast<int32_t>(k));
          ++count[plan.items[k].kind];
        }
        for (int32_t kind : plan.stationKinds) EXPECT_EQ(count[kind], items / row.stations);
      }
    }
  }
  // The draws in their order: stations (a repeat drawn again), then per item
  // the open kind and the direction.
  ScriptedDraws draws{3, 3, 5, 1, 1, 0, 0, 0, 1, 0, 0};
  // Draws 3, 3, 5 give the stations, the second 3 being rejected. Each item then spends two: (1,
  // 1) picks the second open kind, 5; (0, 0) and (0, 1) pick 3 twice, which uses up its share of 4
  // / 2 = 2. The last pair's 0 therefore points at 5, now the first open kind.
  const LevelPlan plan = PlanLevel(2, 4, draws);
  EXPECT_EQ(plan.stationKinds, (std::vector<int32_t>{3, 5}));
  ASSERT_EQ(plan.items.size(), 4u);
  EXPECT_EQ(plan.items[0].kind, 5);
  EXPECT_EQ(plan.items[0].direction, 1);
  EXPECT_EQ(plan.items[1].kind, 3);
  EXPECT_EQ(plan.items[2].kind, 3);
  EXPECT_EQ(plan.items[2].direction, 1);
  EXPECT_EQ(plan.items[3].kind, 5) << "the only kind left";
  // The last item still spends its kind draw although only one kind is open: 3 + 4 * 2 = 11 draws.
  // Skipping it would shift every later draw of the game.
  EXPECT_EQ(draws.Left(), 0u);
}

TEST(BopItRules, LaunchApexReturnAndFall) {
  // Difficulty 1 allows a single item in flight, so the second queued record can show that the
  // limit holds a launch back.
  Game g = Playing(1, true, {0, 1});
  RecordingStage s;
  g.queue = {Item(0x10C3D, 0, 1), Item(0x10C3E, 1, 0)};
  // Not expired: nothing thrown.
  g.FlightStep(s);
  EXPECT_TRUE(g.inFlight.empty());
  s.StartTimer(kTimerLaunch, 0);
  g.FlightStep(s);
  ASSERT_EQ(g.inFlight.size(), 1u);
  EXPECT_EQ(g.inFlight[0].direction, 0) << "every launch flips the direction";
  EXPECT_EQ(g.inFlight[0].span, -kLaunchSpan);
  EXPECT_EQ(s.Where(0x10C3D), (std::pair<int32_t, int32_t>{384, 495}));
  // The limit reached: an expiry throws nothing and the timer stays stopped.
  s.StartTimer(kTimerLaunch, 0);
  g.FlightStep(s);
  EXPECT_EQ(g.inFlight.size(), 1u);
  EXPECT_FALSE(s.Running(kTimerLaunch));
  // The apex restarts it (the angle before the step).
  while (g.inFlight[0].angle < 90) g.FlightStep(s);
  // The loop's last step went from 89 to 90 and did not restart the timer, since the step looks at
  // the angle it starts from. Only the next one, from 90 to 91, does.
  EXPECT_FALSE(s.Running(kTimerLaunch));
  g.FlightStep(s);
  EXPECT_TRUE(s.Running(kTimerLaunch));
  EXPECT_EQ(g.inFlight[0].angle, 91);
  // Never hit, it comes down into the left return zone and queues again.
  s.now = -1000000;  // the timer stays running
  // The guard ends the loop if the item never lands, so a broken rule shows up as a failed check
  // below and not as a hanging test.
  int guard = 0;
  while (!g.inFlight.empty() && guard++ < 200) g.FlightStep(s);
  EXPECT_TRUE(g.inFlight.empty());
  EXPECT_TRUE(s.Sounded(kSoundReturned));
  ASSERT_EQ(g.queue.size(), 2u);
  EXPECT_EQ(g.queue.back().sprite, 0x10C3Du);
  // The record goes to the back of the queue with the direction it last flew. The flip happens at
  // the launch, so the stored 0 becomes 1 when it is thrown again.
  EXPECT_EQ(g.queue.back().direction, 0) << "thrown to the other side next";
  EXPECT_EQ(g.playing, 1);

  // Angle 218 has not fallen; 219 has (story: the level restarts).
  for (int32_t before : {217, 218}) {
    Game h = Playing(2, true, {0, 1, 2, 3});
    RecordingStage t;
    FlightRecord r = Item(0x10C3D, 0);
    // With no height or span the contact point stays at (16, 32), away from paddle, baskets and
    // return zones, so the angle alone decides. One step adds one degree: 217 becomes 218 and goes
    // on, 218 becomes 219 and has fallen.
    r.originX = 0, r.originY = 0, r.angle = before, r.height = 0, r.span = 0;
    h.inFlight = {r};
    h.backup = {Item(0x10C3D, 0), Item(0x10C3E, 1)};
    h.level = 1;
    const FlightEnd end = h.FlightStep(t);
    EXPECT_EQ(end, before == 217 ? FlightEnd::kGoOn : FlightEnd::kStoryFailed) << before;
    if (before == 218) {
      EXPECT_EQ(h.queue.size(), 2u);
      EXPECT_TRUE(h.inFlight.empty());
      // Each level owns six progress animations, so restarting level 1 goes back to index 6 and
      // sets that animation to its first frame.
      EXPECT_EQ(h.progressIndex, 6);
      EXPECT_EQ(t.frame[kProgress + 6], 1);
      EXPECT_TRUE(t.comments.empty()) << "a fall says nothing";
    }
  }
}

TEST(BopItRules, BounceCatchAndWrongBasket) {
  // The paddle under a falling item bounces it from the sprite's point.
  Game g = Playing(1, true, {0, 1});
  RecordingStage s;
  FlightRecord r = Item(0x10C3D, 0, 1);
  // The contact point is (371, 405), inside the paddle's region (361, 403, 70, 7) for a paddle at
  // 360. The bounce must start a new arc at the sprite's own place, x = 355, or the item would
  // jump.
  r.originX = 361 + 10 - kDx, r.originY = 405 - kDy, r.angle = 120, r.height = 0, r.span = 0;
  g.inFlight = {r};
  g.FlightStep(s);
  EXPECT_EQ(g.inFlight[0].angle, 0);
  EXPECT_EQ(g.inFlight[0].span, kBounceSpan);
  EXPECT_EQ(g.inFlight[0].height, kBounceHeight);
  EXPECT_EQ(g.inFlight[0].originX, 361 + 10 - kDx);
  EXPECT_TRUE(s.Sounded(kSoundBounce));

  // Story progress: difficulty 1 fills one animation per catch, six win.
  for (int d : {1, 2}) {
    Game h = Playing(d, true, {4, 2, 0, 1});
    RecordingStage t;
    const int32_t items = RowFor(d).storyItems;
    for (int32_t n = 1; n <= items; ++n) {
      // Kind 2 is the picture of station 1 in the list above, so each of these is a right catch.
      h.inFlight = {OverBasket(0x10C3C + n, 2, 1)};
      h.FlightStep(t);
      EXPECT_TRUE(h.inFlight.empty());
    }
    EXPECT_EQ(h.level, 1) << d;
    EXPECT_EQ(h.playing, 0);
    EXPECT_EQ(h.progressIndex, 6);
    EXPECT_EQ(t.frame[kProgress + 5], 3);
    EXPECT_EQ(t.variables[kVarLevelsWon], 1);
    EXPECT_EQ(t.lines, std::vector<int32_t>{540});
    EXPECT_FALSE(t.nodes.at(510));
    EXPECT_FALSE(t.IsShown(kStationPicture + 1));
  }
  {
    Game h = Playing(2, true, {4, 2, 0, 1});
    RecordingStage t;
    h.inFlight = {OverBasket(0x10C3D, 2, 1)};
    h.FlightStep(t);
    EXPECT_EQ(t.frame[kProgress], 2) << "two catches fill one";
    EXPECT_EQ(h.progressIndex, 0);
  }
  // A catch ends its own record's step only; a wrong basket the whole step.
  Game k = Playing(4, false, {0, 1, 2, 3, 4, 5});
  RecordingStage u;
  FlightRecord far = Item(0x10C40, 3);
  far.originX = 300, far.originY = 100, far.angle = 10, far.height = 0, far.span = 0;
  k.inFlight = {OverBasket(0x10C3D, 0, 0), far};
  k.FlightStep(u);
  ASSERT_EQ(k.inFlight.size(), 1u);
  // The catch removes the first record while the list is being walked. The one behind takes its
  // slot and must still get its step, here from 10 to 11, or it would lag by a tick after every
  // catch.
  EXPECT_EQ(k.inFlight[0].angle, 11) << "the record behind moved up and was stepped";
  EXPECT_EQ(k.Score(), 1);
  // Station 0 wants kind 0, so kind 5 is wrong there even though another station takes it. The far
  // item is in the air too and has to vanish with the rest.
  k.inFlight = {OverBasket(0x10C3D, 5, 0), far};
  k.backup = {Item(0x10C41, 1)};
  EXPECT_EQ(k.FlightStep(u), FlightEnd::kFreeFailed);
  EXPECT_TRUE(k.inFlight.empty());
  EXPECT_TRUE(u.Sounded(kSoundWrongBasket));
  EXPECT_EQ(u.comments, std::vector<int32_t>{546});
  EXPECT_TRUE(k.blinkOn);
  EXPECT_TRUE(u.Running(kTimerBlink));
  EXPECT_FALSE(u.IsShown(kUnits));
  // Story wrong basket: comment 535 and the level's queue back.
  Game m = Playing(2, true, {0, 1, 2, 3});
  RecordingStage v;
  m.backup = {Item(0x10C3D, 0), Item(0x10C3E, 1)};
  m.inFlight = {OverBasket(0x10C3D, 1, 0)};
  EXPECT_EQ(m.FlightStep(v), FlightEnd::kStoryFailed);
  EXPECT_EQ(v.comments, std::vector<int32_t>{535});
  EXPECT_EQ(m.queue.size(), 2u);
}

TEST(BopItRules, FreePlayScoreAndBlink) {
  Game g = Playing(1, false, {0, 1});
  RecordingStage s;
  for (int n = 1; n <= 9; ++n) {
    g.inFlight = {OverBasket(0x10C3C + n, 0, 0)};
    EXPECT_EQ(g.FlightStep(s), FlightEnd::kGoOn);
  }
  // A digit's frame is its value plus one: 9 shows units frame 10 and tens frame 1, and 10 shows
  // units frame 1 and tens frame 2.
  EXPECT_EQ(s.frame[kUnits], 10);
  EXPECT_EQ(s.frame[kTens], 1);
  g.inFlight = {OverBasket(0x10C3C, 0, 0)};
  g.FlightStep(s);
  EXPECT_EQ(s.frame[kUnits], 1);
  EXPECT_EQ(s.frame[kTens], 2);
  EXPECT_EQ(g.Score(), 10);
  g.inFlight = {OverBasket(0x10C3C, 0, 0)};
  g.FlightStep(s);
  g.inFlight = {OverBasket(0x10C3C, 0, 0)};
  EXPECT_EQ(g.FlightStep(s), FlightEnd::kFreeLevelWon) << "12 ends the first level";
  // The totals are running sums of the items per level: 12, 24, 36, then 36 + 24 = 60 and 60 + 36
  // = 96.
  const int32_t totals[5] = {12, 24, 36, 60, 96}, items[5] = {12, 12, 12, 24, 36};
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(FreeTotal(l), totals[l]);
    EXPECT_EQ(FreeItems(l), items[l]);
  }
  // An animation goes from frame 1 to frame 3, two steps, and six of them make twelve. Six catches
  // must therefore advance two frames each, twelve catches one.
  EXPECT_EQ(ProgressStep(6), 2);
  EXPECT_EQ(ProgressStep(12), 1);

  // The blink: hidden 250 ms, then nine steps ending shown.
  Game b;
  b.Configure(2, false, 0, 0);
  RecordingStage t;
  b.blinkOn = true;
  t.StartTimer(kTimerBlink, kBlinkHiddenMs);
  std::vector<int64_t> changes;
  bool done = false;
  for (int ms = 0; ms <= 5000 && !done; ++ms) {
    t.now = ms;
    const bool before = t.IsShown(kUnits);
    done = b.BlinkStep(t);
    if (t.IsShown(kUnits) != before) changes.push_back(ms);
  }
  EXPECT_TRUE(done);
  // Digits stay hidden for 250 ms and shown for 500 ms in turn. Starting hidden, an odd number of
  // changes leaves them shown; the last comes at 3250 and its 500 ms run out at 3750, when the
  // step reports the end.
  EXPECT_EQ(changes, (std::vector<int64_t>{250, 750, 1000, 1500, 1750, 2250, 2500, 3000, 3250}));
  EXPECT_EQ(t.now, 3750);
  EXPECT_TRUE(t.IsShown(kUnits));
  EXPECT_FALSE(b.blinkOn);
}

TEST(BopItRules, RewardFlightsAndTheEmptyFlightList) {
  Game g = Playing(2, true, {0, 1, 2, 3});
  RecordingStage s;
  FlightRecord piece = Item(0x10C36, 0, 1);
  piece.originX = 384, piece.originY = 495, piece.height = kRewardHeight, piece.span = kRewardSpan;
  FlightRecord extra = piece;
  extra.sprite = kExtraPiece;
  extra.height = kExtraHeight;
  g.flights = {piece, extra};
  ASSERT_TRUE(g.StartRewardFlight(540, s));
  EXPECT_EQ(g.phase, 2);
  EXPECT_EQ(g.inFlight.size(), 1u);
  FlightEnd end = FlightEnd::kGoOn;
  int ticks = 0;
  while (end == FlightEnd::kGoOn && ticks++ < 300) end = g.FlightStep(s);
  EXPECT_EQ(end, FlightEnd::kRewardEnd);
  // The loop tests the result before it counts, so the final pass adds nothing and ticks is
  // exactly the number of steps taken.
  EXPECT_EQ(ticks, kRewardEnd);
  // Node 544 takes two; with one left it takes that one; with none, nothing.
  g.flights = {extra};
  EXPECT_TRUE(g.StartRewardFlight(544, s));
  EXPECT_EQ(g.inFlight.size(), 1u);
  // With no flight left the call reports false and also clears the record of the flight before, so
  // no old piece keeps flying.
  EXPECT_FALSE(g.StartRewardFlight(544, s));
  EXPECT_TRUE(g.inFlight.empty());

  // The closing cycle moves on when the current reward has finished.
  Game c;
  c.Configure(2, true, 5, 1);
  RecordingStage t;
  EXPECT_FALSE(c.RewardCycleStep(t, false));
  EXPECT_TRUE(c.RewardCycleStep(t, true));
  EXPECT_EQ(c.rewardCursor, 1);
  EXPECT_EQ(t.played.back(), kReward + 1);
  EXPECT_TRUE(t.Sounded(kRewardSound + 1));
  // Index 4 is the last of five rewards, and the cursor wraps to 0 after it.
  c.rewardCursor = 4;
  c.RewardCycleStep(t, true);
  EXPECT_EQ(c.rewardCursor, 0);
}

TEST(BopItRules, CheatWords) {
  // Story zimpoqu from level 1: levels 1-4 shown as won, level 5's flight.
  {
    Game g = Playing(2, true, {0, 1, 2, 3});
    RecordingStage s;
    g.level = 1;
    g.flights = {Item(0x10C37, 0), Item(0x10C38, 0), Item(0x10C39, 0), Item(0x10C3A, 0), Item(kExtraPiece, 0)};
    g.queue = {Item(0x10C3D, 0)};
    g.inFlight = {Item(0x10C3E, 1)};
    g.ClearPlay(s);
    g.StoryJump(5, s);
    EXPECT_TRUE(g.queue.empty());
    EXPECT_TRUE(g.inFlight.empty());
    EXPECT_EQ(g.level, 5);
    EXPECT_EQ(g.progressIndex, 30);
    EXPECT_EQ(s.frame[kProgress + 29], 3);
    EXPECT_EQ(s.variables[kVarLevelsWon], 5);
    EXPECT_EQ(s.lines, std::vector<int32_t>{540});
    for (uint32_t n : {511u, 512u, 517u, 518u, 541u, 543u}) EXPECT_FALSE(s.nodes.at(n)) << n;
    // A missing entry means the node was never switched, which differs from one switched off; the
    // loop above looks for the latter.
    EXPECT_FALSE(s.nodes.count(509)) << "level 1's nodes were switched by its own win";
    EXPECT_FALSE(s.nodes.count(544));
    for (uint32_t r = 1; r <= 3; ++r) EXPECT_TRUE(s.IsShown(kReward + r));
    EXPECT_FALSE(s.IsShown(kReward + 4));
    // The flights of levels 2 to 4 are dropped without being flown. Level 5's own piece and the
    // extra one must remain for its reward.
    ASSERT_EQ(g.flights.size(), 2u);
    EXPECT_EQ(g.flights.front().sprite, 0x10C3Au);
  }
  // Story yarblicket up to level 4; hupskarov one level.
  {
    Game g = Playing(2, true, {0, 1, 2, 3});
    RecordingStage s;
    g.flights = {Item(0x10C36, 0), Item(0x10C37, 0), Item(0x10C38, 0), Item(0x10C39, 0), Item(0x10C3A, 0)};
    g.StoryJump(4, s);
    EXPECT_EQ(g.level, 4);
    EXPECT_EQ(g.progressIndex, 24);
    EXPECT_EQ(g.flights.front().sprite, 0x10C39u) << "the fourth level's reward flies";
    EXPECT_FALSE(s.nodes.at(542));
    EXPECT_FALSE(s.nodes.count(543));
    Game h = Playing(2, true, {0, 1, 2, 3});
    RecordingStage t;
    h.level = 4;
    h.StoryNext(t);
    EXPECT_EQ(h.level, 5);
    EXPECT_FALSE(t.nodes.at(517));
    EXPECT_FALSE(t.nodes.at(518));
    EXPECT_EQ(h.progressIndex, 30);
    EXPECT_EQ(t.variables[kVarLevelsWon], 5);
  }
  // Free play: zimpoqu shows 96 and the set-up ends the game.
  {
    Game g = Playing(2, false, {0, 1, 2, 3});
    RecordingStage s;
    g.FreeWin(s);
    EXPECT_EQ(s.frame[kUnits], 7);
    EXPECT_EQ(s.frame[kTens], 10);
    EXPECT_EQ(s.comments, std::vector<int32_t>{551});
    EXPECT_FALSE(s.nodes.at(550));
    EXPECT_FALSE(s.nodes.at(554));
    EXPECT_TRUE(g.EndsAtSetUp());
    EXPECT_EQ(g.finished, 1);
    EXPECT_EQ(g.level, 0);
  }
  // Free yarblicket: one item in the air, one below the total.
  {
    Game g = Playing(2, false, {0, 1, 2, 3});
    RecordingStage s;
    g.level = 3;
    g.backup = {Item(0x10C3D, 2, 1), Item(0x10C3E, 0)};
    g.FreeNearlyWin(s);
    ASSERT_EQ(g.inFlight.size(), 1u);
    EXPECT_EQ(g.inFlight[0].sprite, 0x10C3Du);
    EXPECT_EQ(g.inFlight[0].direction, 0);
    // Level index 3 ends at 60, so the score is put at 59 and catching the one item in the air
    // wins the level.
    EXPECT_EQ(g.Score(), 59);
  }
  // Free hupskarov: the total shown, line 551 waited for below level 4.
  {
    Game g = Playing(2, false, {0, 1, 2, 3});
    RecordingStage s;
    g.level = 1;
    EXPECT_TRUE(g.FreeNextFirst(s));
    EXPECT_EQ(g.Score(), 24);
    EXPECT_FALSE(s.nodes.at(546));
    EXPECT_FALSE(s.nodes.at(547));
    EXPECT_FALSE(s.nodes.at(551));
    EXPECT_FALSE(s.nodes.count(552));
    g.FreeNextLevel();
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.itemsPerLevel, 12);
    g.level = 4;
    // At level 4, the last, there is no line to wait for, and moving on from it makes the next
    // set-up end the game.
    EXPECT_FALSE(g.FreeNextFirst(s));
    g.FreeNextLevel();
    EXPECT_TRUE(g.EndsAtSetUp());
  }
}
