// The balloon game's rules, stepped on a recording stage with pinned draws.
#include "scenes/rules/BalloonHelpRules.h"

#include <gtest/gtest.h>

#include "tests/fixtures/RecordingStage.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace balloon;
using fixtures::RecordingStage;
using fixtures::ScriptedDraws;

namespace {

// r = draw % 100 + 1, so a draw of r - 1 gives r.
int32_t R(int32_t r) { return r - 1; }

// The pools must be filled first, since AddWalker and the release tests take from them. Row 0
// stands for free play, row 1 for the first story level. The stage used here is thrown away, so a
// test's own stage starts without the pictures and sounds of the set-up.
Game Fresh(int difficulty = 2, bool story = false) {
  Game g;
  g.BuildPools();
  g.ResetValues(difficulty, story);
  RecordingStage s;
  g.TakeRow(story ? 1 : 0, s, false);
  return g;
}

// Takes the walker from the back of the pool, as its picture ids belong to it, so the pool must
// not be empty. It does not touch g.waiting or g.falling; a test that needs the walker counted
// there sets them by hand. The reference is good only while the walker stays in the game.
Walker& AddWalker(Game& g, int32_t x, int32_t y, WalkerState state) {
  Walker w = g.freeWalkers.back();
  g.freeWalkers.pop_back();
  w.x = x;
  w.y = y;
  w.state = state;
  g.walkers.push_back(w);
  return g.walkers.back();
}

}  // namespace

TEST(BalloonHelpRules, StopPointsAndHeldBalloons) {
  // Entry 0 is filler, so that the index is the number of the stop point.
  const int32_t xs[6] = {0, 260, 315, 370, 430, 505}, release[6] = {0, 345, 402, 340, 380, 375},
                path[6] = {0, 22, 28, 32, 32, 30};
  for (int p = 1; p <= 5; ++p) {
    EXPECT_EQ(Stop(p).x, xs[p]);
    EXPECT_EQ(Stop(p).releaseY, release[p]);
    EXPECT_EQ(Stop(p).pathY, path[p]);
    EXPECT_EQ(StopAt(xs[p]), p);
  }
  // StopAt wants the exact x; one pixel beside stop 1 already gives 0.
  EXPECT_EQ(StopAt(261), 0);
  const Point refill[5] = {{199, 356}, {143, 358}, {200, 349}, {174, 350}, {177, 360}};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(HeldBalloon(0, k), refill[k]) << k;
  // The same bunch as at place 0, moved as a whole by 193 to the right and 20 up: (199, 356)
  // becomes (392, 336).
  const Point at3[5] = {{392, 336}, {336, 338}, {393, 329}, {367, 330}, {370, 340}};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(HeldBalloon(3, k), at3[k]) << k;
}

TEST(BalloonHelpRules, LevelTableByDifficulty) {
  struct Case {
    int d;
    Row first, fifth, sixth, free;
    int32_t waiting, falling, speed;
  } cases[] = {
      {1, {20, 4000, 20, 40, 200}, {20, 4000, 20, 40, 200}, {1, 4000, 0, 0, 200}, {500, 4000, 20, 40, 200}, 1, 1, 2},
      {2, {20, 3500, 30, 40, 300}, {20, 3500, 30, 40, 300}, {1, 3500, 0, 0, 300}, {500, 3500, 30, 40, 300}, 2, 1, 2},
      {3, {20, 3000, 40, 40, 400}, {20, 3000, 40, 40, 400}, {1, 3000, 0, 0, 400}, {500, 3000, 40, 40, 400}, 2, 2, 2},
      {4, {20, 1500, 40, 50, 400}, {20, 1000, 50, 60, 400}, {1, 3000, 0, 0, 400}, {500, 1500, 40, 50, 400}, 4, 4, 3},
  };
  for (const Case& c : cases) {
    const LevelTable t = TableFor(c.d);
    EXPECT_EQ(t.rows[1], c.first) << c.d;
    EXPECT_EQ(t.rows[5], c.fifth) << c.d;
    EXPECT_EQ(t.rows[6], c.sixth) << c.d;
    EXPECT_EQ(t.freePlay, c.free) << c.d;
    EXPECT_EQ(t.waitingLimit, c.waiting);
    EXPECT_EQ(t.fallingLimit, c.falling);
    EXPECT_EQ(t.fallSpeed, c.speed);
  }
  // At difficulty 4 the rows change from level to level: the second number runs from 1500 at level
  // 1 through 1300 and 1100 to 1000 at level 5. For difficulties 1 to 3 the first and fifth rows
  // are equal.
  EXPECT_EQ(TableFor(4).rows[2], (Row{20, 1300, 40, 50, 400}));
  EXPECT_EQ(TableFor(4).rows[4], (Row{20, 1100, 50, 50, 400}));
  // Levels outside 1 to 6 go to the nearer end: -3 and 0 give 1, 7 and 99 give 6.
  for (int32_t l : {-3, 0, 1, 6, 7, 99}) EXPECT_EQ(ClampLevel(l), l < 1 ? 1 : l > 6 ? 6 : l);
}

TEST(BalloonHelpRules, AWalkerWalksThePathAcrossAndScores) {
  Game g = Fresh();
  // r is at least 1, so with a chance of 0 no draw can stop the walker.
  g.stopChance = 0;
  RecordingStage s;
  ScriptedDraws draws(std::vector<int32_t>(5, R(100)));  // one per stop point, none stops
  Walker& w = AddWalker(g, kStartX, kStartY, WalkerState::kWalking);
  // Read now, because the walker goes back to the pool at the end and w must not be used after
  // that.
  const uint32_t walk = w.Walk();
  std::map<int32_t, int32_t> heightAt;
  // The limit ends the loop if the walker never gets off the screen.
  for (int tick = 0; tick < 900 && !g.walkers.empty(); ++tick) {
    g.WalkerStep(s, draws);
    if (!g.walkers.empty()) heightAt[g.walkers.front().x] = g.walkers.front().y;
  }
  EXPECT_EQ(heightAt[505], 30);
  EXPECT_EQ(heightAt[430], 32);
  EXPECT_EQ(heightAt[370], 32);
  EXPECT_EQ(heightAt[315], 28);
  EXPECT_EQ(heightAt[260], 22);
  EXPECT_EQ(heightAt[240], 20);
  EXPECT_EQ(heightAt[0], 50);
  EXPECT_EQ(heightAt[-40], 50) << "still on screen at minus its width";
  // The tick that would bring x to -41 removes the walker and counts it, so a walker placed at -40
  // scores on its next step. Later tests use this as a short cut.
  EXPECT_FALSE(heightAt.count(-41));
  EXPECT_EQ(g.score, 1);
  EXPECT_EQ(g.freeWalkers.size(), 20u);
  EXPECT_FALSE(s.IsShown(walk));
  EXPECT_EQ(draws.Used(), 5u);
  // Digit pictures start at frame 1 for 0, so a score of 1 shows frame 2.
  EXPECT_EQ(s.frame[kUnits], 2);
  // PathStep is the change of height at an x: 1 goes down the screen, -1 up, and 0 keeps level.
  for (int32_t x : {595, 485, 150, 5}) EXPECT_EQ(PathStep(x), 1);
  for (int32_t x : {350, 240}) EXPECT_EQ(PathStep(x), -1);
  for (int32_t x : {600, 590, 475, 360, 230, 151, 146, 4, 0}) EXPECT_EQ(PathStep(x), 0) << x;
}

TEST(BalloonHelpRules, StopAndDecision) {
  // Case: draws, the walker stops or not.
  struct Case {
    int32_t stopChance, waitingBefore, draw;
    // A walker stops when r is at most the chance: at 20 it stops for 20 and not for 21. The last
    // case has the best draw, 1, but two walkers already wait, which is the limit at difficulty 2.
    bool stops;
  } cases[] = {{20, 0, R(20), true}, {20, 0, R(21), false}, {100, 0, R(100), true}, {100, 2, R(1), false}};
  for (const Case& c : cases) {
    Game g = Fresh(2);
    g.stopChance = c.stopChance;
    g.waiting = c.waitingBefore;
    RecordingStage s;
    ScriptedDraws draws{c.draw};
    // One step brings it from 506 to 505, the x of stop 5, where it decides.
    Walker& w = AddWalker(g, 506, 29, WalkerState::kWalking);
    g.WalkerStep(s, draws);
    EXPECT_EQ(w.state == WalkerState::kWaiting, c.stops) << c.stopChance << " " << c.draw;
    if (c.stops) {
      // The waiting picture lies 5 above the stop's path height of 30.
      EXPECT_EQ(s.Where(w.Wait()), (std::pair<int32_t, int32_t>{505, 25}));
      EXPECT_TRUE(s.IsShown(w.Wait()));
      EXPECT_FALSE(s.IsShown(w.Walk()));
    }
  }
  // A stop point with a walker waiting: the next walks on without a draw.
  {
    Game g = Fresh(2);
    RecordingStage s;
    // An empty script: no draw used and none overdrawn together show that none was asked for.
    ScriptedDraws draws;
    // The long countdown keeps this walker waiting through the step.
    AddWalker(g, 505, 30, WalkerState::kWaiting).countdown = 100;
    Walker& next = AddWalker(g, 506, 30, WalkerState::kWalking);
    g.WalkerStep(s, draws);
    EXPECT_EQ(next.state, WalkerState::kWalking);
    EXPECT_EQ(draws.Used(), 0u);
    EXPECT_EQ(draws.Overdrawn(), 0);
  }
  // The decision after the wait: walk on above the jump chance, else jump
  // while falling is below its limit, else a new draw next tick.
  struct Decision {
    int32_t fallingBefore, draw;
    WalkerState after;
  } decisions[] = {{0, R(41), WalkerState::kWalking}, {0, R(40), WalkerState::kJumping}, {1, R(40), WalkerState::kWaiting}};
  for (const Decision& d : decisions) {
    Game g = Fresh(2);  // jump chance 40, falling limit 1
    g.falling = d.fallingBefore;
    g.waiting = 1;
    RecordingStage s;
    // The second draw is for the walker that has to try again; 100 is above the jump chance, so it
    // walks on.
    ScriptedDraws draws{d.draw, R(100)};
    Walker& w = AddWalker(g, 505, 30, WalkerState::kWaiting);
    // Two ticks: the first just counts down, the second makes the decision.
    w.countdown = 2;
    g.WalkerStep(s, draws);
    EXPECT_EQ(draws.Used(), 0u) << "the wait first";
    g.WalkerStep(s, draws);
    EXPECT_EQ(w.state, d.after) << d.draw;
    if (d.after == WalkerState::kWaiting) {
      EXPECT_EQ(g.waiting, 1);
      // One walker is falling and the limit is 1, so a draw for a jump was refused and the walker
      // stayed where it was, still counted as waiting.
      g.WalkerStep(s, draws);
      EXPECT_EQ(draws.Used(), 2u) << "it draws again on the next tick";
      EXPECT_EQ(w.state, WalkerState::kWalking);
    } else {
      EXPECT_EQ(g.waiting, 0);
      // The countdown is filled up again, ready for the next stop.
      EXPECT_EQ(w.countdown, g.waitTicks);
    }
    if (d.after == WalkerState::kJumping) {
      EXPECT_EQ(g.falling, 1);
      // So the first jump of a game plays the second sound of the row.
      EXPECT_EQ(s.sounds.back(), kSoundFirstJump + 1) << "the index moves first";
    }
  }
}

TEST(BalloonHelpRules, CatchFloatBackAndSplash) {
  // Two balloons at the walker's x, both far enough up: both catch.
  Game g = Fresh(4);
  g.falling = 1;
  RecordingStage s;
  ScriptedDraws draws;
  Walker& w = AddWalker(g, 430, 400, WalkerState::kJumping);
  for (int32_t by : {100, 150}) {
    Balloon b = g.freeBalloons.back();
    g.freeBalloons.pop_back();
    b.x = 430, b.y = by, b.catchFlag = true;
    g.balloons.push_back(b);
  }
  const size_t poolBefore = g.freeBalloons.size();
  g.WalkerStep(s, draws);
  EXPECT_EQ(w.state, WalkerState::kFloating);
  // The fall speed at difficulty 4 is 3, so 400 first becomes 403. The walker then ends 200 above
  // that, at 203, even though two balloons caught it.
  EXPECT_EQ(w.y, 403 - 200);
  EXPECT_EQ(g.falling, -1) << "kept as it is: one walker caught twice counts twice";
  EXPECT_TRUE(g.balloons.empty());
  EXPECT_EQ(g.freeBalloons.size(), poolBefore + 2) << "spent balloons go back to the pool";
  // Floating back: at stop 4 above path height - 100 it walks on the path.
  w.y = -67;
  g.WalkerStep(s, draws);
  EXPECT_EQ(w.state, WalkerState::kFloating);
  g.WalkerStep(s, draws);
  EXPECT_EQ(w.state, WalkerState::kWalking);
  EXPECT_EQ(w.y, 32);

  // Not caught: a balloon too low, one without its flag, a walker too low.
  struct Miss {
    int32_t walkerY, balloonY;
    // The first balloon is 99 above the walker, which is too near. The last is 400 above, but a
    // walker at 500 is past catching.
    bool flag;
  } misses[] = {{300, 201, true}, {300, 100, false}, {500, 100, true}};
  for (const Miss& m : misses) {
    Game h = Fresh(2);
    RecordingStage t;
    // The step moves the walker down by 2 at difficulty 2, which brings it to walkerY.
    Walker& v = AddWalker(h, 430, m.walkerY - 2, WalkerState::kJumping);
    Balloon b = h.freeBalloons.back();
    h.freeBalloons.pop_back();
    b.x = 430, b.y = m.balloonY, b.catchFlag = m.flag;
    h.balloons.push_back(b);
    h.WalkerStep(t, draws);
    EXPECT_NE(v.state, WalkerState::kFloating) << m.walkerY << " " << m.balloonY;
  }
  // Splash below 500, the game over at its last frame.
  Game h = Fresh(2, true);
  h.falling = 1;
  RecordingStage t;
  // 499 + 2 = 501 is past 500, so a single step makes the splash. Its picture lies 25 to the left
  // of the walker.
  Walker& v = AddWalker(h, 370, 499, WalkerState::kJumping);
  const uint32_t splash = v.Splash();
  h.WalkerStep(t, draws);
  EXPECT_EQ(v.state, WalkerState::kSplashing);
  EXPECT_EQ(t.Where(splash), (std::pair<int32_t, int32_t>{345, 501}));
  EXPECT_EQ(t.playedOnce.back(), splash);
  // The walker stops counting as falling when it hits the water, not when the splash has ended.
  EXPECT_EQ(h.falling, 0);
  h.score = 7;
  // The splash is not on its last frame yet, so the game goes on; entering its id in onLast lets
  // the next step end it.
  h.WalkerStep(t, draws);
  EXPECT_FALSE(h.gameOver);
  t.onLast.insert(splash);
  h.WalkerStep(t, draws);
  EXPECT_TRUE(h.gameOver);
  EXPECT_EQ(h.score, 0) << "story: a lost game starts the level over";
  EXPECT_TRUE(h.walkers.empty());
}

TEST(BalloonHelpRules, BalloonLifeAndRelease) {
  Game g = Fresh(2);
  RecordingStage s;
  // The balloon about to be released is the last of the pool, so its height is the one to set. The
  // height decides when the balloon is gone.
  s.heights[kFirstBalloon + kBalloons - 1] = 60;
  g.position = 2;
  g.releaseRequested = true;
  g.ReleaseStep(s);
  ASSERT_EQ(g.balloons.size(), 1u);
  const uint32_t id = g.balloons.front().id;
  EXPECT_EQ(id, kFirstBalloon + kBalloons - 1) << "the last of the pool";
  EXPECT_EQ(s.Where(id), (std::pair<int32_t, int32_t>{315, 402}));
  EXPECT_FALSE(s.IsShown(kHeldBalloon));
  EXPECT_EQ(g.released, 1);
  int ticks = 0;
  while (!g.balloons.empty() && ticks < 1000) {
    g.PlacementStep(s);
    ++ticks;
    // The last balloon may have gone in this step, and front() on an empty list is not allowed.
    // The tick is counted before the break, so the one that removes it is included.
    if (g.balloons.empty()) break;
    const Balloon& b = g.balloons.front();
    // The balloon can be caught down to y -50 and loses its flag one pixel higher, while it still
    // rises in sight.
    if (b.y == -50) {
      EXPECT_TRUE(b.catchFlag);
    }
    if (b.y == -51) {
      EXPECT_FALSE(b.catchFlag);
    }
    EXPECT_TRUE(s.IsShown(id)) << "visible while it rises";
  }
  // It rises 1 a tick from 402 and goes at -61, the first place more than its height of 60 above
  // the screen.
  EXPECT_EQ(ticks, 402 + 61) << "gone once above its height";
  EXPECT_FALSE(s.IsShown(id));
  EXPECT_EQ(g.freeBalloons.size(), static_cast<size_t>(kBalloons));

  // More than 300 catches in a visit: each balloon comes back.
  Game h = Fresh(2);
  RecordingStage t;
  ScriptedDraws none;
  for (int n = 0; n < 320; ++n) {
    h.falling = 1;
    Walker& w = AddWalker(h, 430, 400, WalkerState::kJumping);
    h.position = 4;
    // With five balloons out ReleaseStep's request would not be made in play, so the count is
    // cleared for each round.
    h.released = 0;
    h.releaseRequested = true;
    h.ReleaseStep(t);
    ASSERT_EQ(h.balloons.size(), 1u) << n;
    // Puts the balloon about 200 above the walker, well within reach, instead of letting it rise
    // there.
    h.balloons.front().y = 200;
    h.WalkerStep(t, none);
    ASSERT_EQ(w.state, WalkerState::kFloating) << n;
    // Takes the floating walker off again; with 20 walkers in the pool, 320 rounds need each of
    // them back.
    h.ClearField(t);
  }
  EXPECT_EQ(h.freeBalloons.size(), static_cast<size_t>(kBalloons));

  // Release arming: one balloon per press, none at place 0 or with five out.
  struct Press {
    int position, released;
    bool armed, lets;
  } presses[] = {{3, 0, true, true}, {0, 0, true, false}, {3, 5, true, false}, {3, 0, false, false}};
  for (const Press& p : presses) {
    Game k = Fresh(2);
    RecordingStage u;
    k.position = p.position;
    k.released = p.released;
    k.releaseArmed = p.armed;
    // An x of 400 is the middle of the band, so the call asks for no step to the side.
    k.InputStep(4, 400, u);
    EXPECT_EQ(k.releaseRequested, p.lets) << p.position << " " << p.released;
  }
  Game k = Fresh(2);
  RecordingStage u;
  k.InputStep(8, 400, u);
  EXPECT_TRUE(k.releaseRequested);
  k.releaseRequested = false;
  k.InputStep(12, 400, u);
  EXPECT_FALSE(k.releaseRequested) << "a release first";
  // The 9 arms the release again, so the following 4 asks for another balloon.
  k.InputStep(9, 400, u);
  k.InputStep(4, 400, u);
  EXPECT_TRUE(k.releaseRequested);

  // Refill at place 0: the timer runs at place 0 only; each expiry gives
  // one balloon back.
  Game r = Fresh(2);
  RecordingStage v;
  r.position = 0;
  r.released = 2;
  // Being at place 0 is enough for MoveStep to start the timer.
  r.MoveStep(v);
  EXPECT_TRUE(v.Running(kTimerRefill));
  v.now += r.refillInterval;
  // An expiry just marks the refill as due; ReleaseStep carries it out. MoveStep therefore has to
  // run before ReleaseStep for the balloon to come back in the same tick.
  r.MoveStep(v);
  EXPECT_TRUE(r.refillDue);
  r.ReleaseStep(v);
  EXPECT_EQ(r.released, 1);
  // With two out, the one given back is the held balloon of index 1, the count after the refill.
  EXPECT_TRUE(v.IsShown(kHeldBalloon + 1));
  EXPECT_TRUE(v.Sounded(kSoundGivenBack));
  r.position = 1;
  r.MoveStep(v);
  EXPECT_FALSE(v.Running(kTimerRefill));
}

TEST(BalloonHelpRules, StepPacing) {
  Game g = Fresh(2);
  RecordingStage s;
  // Not armed yet: nothing; the repeat timer arms it and re-centres.
  EXPECT_FALSE(g.InputStep(0, 300, s));
  s.StartTimer(kTimerStepRepeat, kStepRepeatMs);
  s.now += kStepRepeatMs;
  // True asks for the pointer to be put back in the middle; the expired timer also arms the next
  // step.
  EXPECT_TRUE(g.InputStep(0, 400, s));
  EXPECT_TRUE(g.moveArmed);
  // Inside the band nothing happens.
  for (int32_t x : {395, 400, 405}) EXPECT_FALSE(g.InputStep(0, x, s)) << x;
  // 394 is the first x left of the band. The request disarms further steps until the repeat timer
  // runs out.
  EXPECT_TRUE(g.InputStep(0, 394, s));
  EXPECT_TRUE(g.stepLeft);
  EXPECT_FALSE(g.moveArmed);
  EXPECT_TRUE(s.Running(kTimerStepRepeat));
  // Carried out on the sixth tick, left first.
  g.stepRight = true;
  for (int t = 0; t < 5; ++t) g.MoveStep(s);
  EXPECT_EQ(g.position, 5);
  g.MoveStep(s);
  EXPECT_EQ(g.position, 4);
  // One step is carried out at a time, so the request to the right is still open.
  EXPECT_TRUE(g.stepRight);
  EXPECT_TRUE(s.IsShown(kFigure + 4));
  EXPECT_FALSE(s.IsShown(kFigure + 5));
  EXPECT_EQ(s.frame[kMarker], 4);
  // At the ends a step outward is not asked for.
  Game h = Fresh(2);
  h.moveArmed = true;
  h.position = 5;
  // The pointer is still put back, though place 5 is the last one on the right.
  EXPECT_TRUE(h.InputStep(0, 406, s));
  EXPECT_FALSE(h.stepRight);
}

TEST(BalloonHelpRules, HardeningAndTheNearlyWonWord) {
  for (int d = 1; d <= 4; ++d) {
    Game g = Fresh(d);
    RecordingStage s;
    const Row row = g.table.freePlay;
    for (int n = 0; n < 3; ++n) AddWalker(g, 700, 20, WalkerState::kWalking);
    g.NearlyWon(s);
    // 500 walkers less 450 across and 3 on the way leaves 47 to send.
    EXPECT_EQ(g.walkersToSend, 47);
    EXPECT_EQ(g.score, 450);
    const int32_t every = 40 / d;
    int32_t hardenings = 0;
    // The score is stepped in tens, so only tens that are multiples of the interval count. At
    // difficulty 3 the interval is 13, which hits 130, 260 and 390: 3 hardenings. Difficulty 1
    // gives 11, 2 gives 22 and 4 gives 45.
    for (int32_t sc = 10; sc <= 450; sc += 10) hardenings += sc % every == 0;
    EXPECT_EQ(g.releaseInterval, row.releaseInterval - hardenings) << d;
    EXPECT_EQ(g.stopChance, std::min(95, row.stopChance + hardenings)) << d;
    EXPECT_EQ(g.jumpChance, std::min(95, row.jumpChance + hardenings)) << d;
    EXPECT_EQ(g.refillInterval, row.refillInterval + 2 * hardenings) << d;
    EXPECT_EQ(g.waitTicks, kWaitTicks - hardenings) << d;
    // 450 as digit frames, each one more than its digit: 0, 5 and 4 show as 1, 6 and 5.
    EXPECT_EQ(s.frame[kUnits], 1);
    EXPECT_EQ(s.frame[kTens], 6);
    EXPECT_EQ(s.frame[kHundreds], 5);
  }
  // Across in free play: every 40 / difficulty walkers.
  Game g = Fresh(3);  // every 13
  RecordingStage s;
  ScriptedDraws none(std::vector<int32_t>(10, R(100)));
  g.stopChance = 0;
  // The next walker across makes it 13, a multiple of the interval, so exactly one hardening
  // follows.
  g.score = 12;
  const int32_t before = g.releaseInterval;
  AddWalker(g, -40, 52, WalkerState::kWalking);
  g.WalkerStep(s, none);
  EXPECT_EQ(g.score, 13);
  EXPECT_EQ(g.releaseInterval, before - 1);
  // A hardening earned by a walker adds 1 to the refill interval, while NearlyWon adds 2 for each.
  EXPECT_EQ(g.refillInterval, TableFor(3).freePlay.refillInterval + 1);
  // The 500th ends the game.
  g.score = 499;
  AddWalker(g, -40, 52, WalkerState::kWalking);
  EXPECT_EQ(g.WalkerStep(s, none), TickEnd::kFreePlayWon);
}

TEST(BalloonHelpRules, DigitsAndClosingLines) {
  // The order is units, tens, hundreds, each digit plus 1: 49 gives 10, 5 and 1.
  EXPECT_EQ(Digits(7), (std::array<int32_t, 3>{8, 1, 1}));
  EXPECT_EQ(Digits(500), (std::array<int32_t, 3>{1, 1, 6}));
  EXPECT_EQ(Digits(49), (std::array<int32_t, 3>{10, 5, 1}));
  const std::pair<int32_t, int32_t> lines[] = {{0, 494},   {49, 494},  {50, 495},  {99, 495},  {100, 496},
                                               {299, 497}, {300, 498}, {499, 499}, {500, 0}};
  for (auto [score, line] : lines) EXPECT_EQ(ClosingLine(score), line) << score;
}

TEST(BalloonHelpRules, StoryLevelsAndThePrize) {
  // The twentieth walker across wins level 2.
  Game g = Fresh(2, true);
  g.level = 2;
  g.stopChance = 0;
  RecordingStage s;
  ScriptedDraws none(std::vector<int32_t>(10, R(100)));
  g.score = 19;
  AddWalker(g, -40, 52, WalkerState::kWalking);
  g.WalkerStep(s, none);
  EXPECT_EQ(g.level, 3);
  // The new level is also stored in the stage's variable, besides being shown.
  EXPECT_EQ(s.variables[kVarLevel], 3);
  EXPECT_EQ(s.frame[kLevelDisplay], 3);
  EXPECT_EQ(s.frame[kMeter], 21);
  EXPECT_EQ(s.lines, std::vector<int32_t>{483});
  EXPECT_TRUE(g.cheatsOn);
  // Level 5 won: level 6, the cheat words off.
  g.level = 5;
  g.score = 19;
  AddWalker(g, -40, 52, WalkerState::kWalking);
  g.WalkerStep(s, none);
  // The step from 5 to 6 is the one that turns the cheat words off; after level 2 they were still
  // on.
  EXPECT_EQ(g.level, 6);
  EXPECT_FALSE(g.cheatsOn);
  // Level 6: the walker drops the prize at stop point 1 in story mode only.
  for (bool story : {true, false}) {
    Game h = Fresh(4, story);
    h.level = 6;
    h.stopChance = 0;
    RecordingStage t;
    ScriptedDraws d(std::vector<int32_t>(10, R(100)));
    // One step takes it to 260, the x of stop 1, where the path height is 22. The prize starts 20
    // to the left and 20 below that, at (240, 42).
    AddWalker(h, 261, 23, WalkerState::kWalking);
    h.WalkerStep(t, d);
    EXPECT_EQ(h.prizeFalling, story);
    // In free play nothing falls, so there is nothing more to check.
    if (!story) continue;
    EXPECT_EQ(h.prizeX, 240);
    EXPECT_EQ(h.prizeY, 42);
    EXPECT_TRUE(t.Sounded(kSoundPrizeDropped));
    // It falls by the fall speed to the ground and waits for the figure.
    h.position = 3;
    // With the figure at place 3 the prize is not caught. It falls 3 a tick at difficulty 4 and
    // stops at the first height at or past the ground, so it overshoots by less than 3 and then
    // stays there.
    for (int n = 0; n < 400; ++n) EXPECT_FALSE(h.PrizeStep(t));
    EXPECT_GE(h.prizeY, kPrizeGround);
    EXPECT_LT(h.prizeY, kPrizeGround + 3);
    h.position = 1;
    EXPECT_TRUE(h.PrizeStep(t));
    EXPECT_TRUE(h.gameOver);
    EXPECT_FALSE(t.IsShown(kPrize));
    EXPECT_FALSE(h.prizeFalling);
  }
  // A figure already at stop 1 catches it once it is below 400.
  Game k = Fresh(2, true);
  RecordingStage u;
  k.prizeFalling = true;
  k.prizeX = 240;
  k.prizeY = 397;
  k.position = 1;
  // 397 + 2 = 399 is not past 400 yet, so this step catches nothing; the next reaches 401 and
  // does.
  EXPECT_FALSE(k.PrizeStep(u));
  EXPECT_EQ(k.prizeY, 399);
  EXPECT_TRUE(k.PrizeStep(u));
  // Story level-up by a cheat word never passes 6.
  k.level = 6;
  k.StoryLevelUp(u);
  EXPECT_EQ(k.level, 6);
}
