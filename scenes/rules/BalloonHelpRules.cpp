/*
 * Runs the balloon game tick by tick: the figure moves, balloons rise, one may be let go, walkers
 * advance through their states, and a requested walker enters. Input and the release timer only
 * set flags, which a tick uses up later. Walkers and balloons circulate between a free pool and a
 * live list, and the counters waiting and falling must follow the states of the live walkers.
 * BuildPools and ResetValues prepare the game, then TakeRow loads a level's numbers before ticks
 * make sense. The falling prize has its own step outside the tick.
 */
#include "scenes/rules/BalloonHelpRules.h"

#include <algorithm>

namespace balloon {
namespace {

// The path heights must agree with PathStep: a walker starts at y 20 and has gone down ten times
// on reaching x 505, which gives the 30 of stop 5.
constexpr StopPoint kStops[6] = {
    {260, 345, 22}, {260, 345, 22}, {315, 402, 28}, {370, 340, 32}, {430, 380, 32}, {505, 375, 30},
};
// These are absolute places, but they form the same bunch as kHeldOffset, laid round the fifth
// balloon at 177, 360: the first is 177 + 22 = 199 and 360 - 4 = 356.
constexpr Point kHeldAtRefill[5] = {{199, 356}, {143, 358}, {200, 349}, {174, 350}, {177, 360}};
constexpr Point kHeldOffset[5] = {{22, -4}, {-34, -2}, {23, -11}, {-3, -10}, {0, 0}};

}  // namespace

const StopPoint& Stop(int point) { return kStops[point >= 1 && point <= 5 ? point : 1]; }

int StopAt(int32_t x) {
  // Only an exact x matches. That works while walkers move one pixel a tick; a larger walkSpeed
  // could step over a stop.
  for (int p = 1; p <= 5; ++p)
    if (kStops[p].x == x) return p;
  return 0;
}

Point HeldBalloon(int place, int k) {
  k = std::clamp(k, 0, 4);
  // Place 0 has no stop, so it uses the absolute table. At place 2, balloon 1 hangs at 315 - 34 =
  // 281 and 402 - 2 = 400.
  if (place <= 0 || place > 5) return kHeldAtRefill[k];
  return {kStops[place].x + kHeldOffset[k].x, kStops[place].releaseY + kHeldOffset[k].y};
}

// Heights grow downwards and a walker comes from the right. From y 20 it sinks 12 pixels between x
// 595 and 485 to 32, climbs 12 between 350 and 240 back to 20, then sinks 30 between 150 and 5 to
// end at 50.
int32_t PathStep(int32_t x) {
  if (x >= 485 && x <= 595 && (x - 485) % 10 == 0) return 1;
  if (x >= 240 && x <= 350 && (x - 240) % 10 == 0) return -1;
  if (x >= 5 && x <= 150 && x % 5 == 0) return 1;
  return 0;
}

LevelTable TableFor(int difficulty) {
  LevelTable t;
  switch (std::clamp(difficulty, 1, 4)) {
    case 1:
      for (int l = 1; l <= 5; ++l) t.rows[l] = {20, 4000, 20, 40, 200};
      // The last level sends a single walker. Its stop chance of 0 never meets a roll of 1 to 100,
      // so it walks straight through.
      t.rows[6] = {1, 4000, 0, 0, 200};
      t.freePlay = {500, 4000, 20, 40, 200};
      t.waitingLimit = 1, t.fallingLimit = 1, t.fallSpeed = 2;
      break;
    case 2:
      for (int l = 1; l <= 5; ++l) t.rows[l] = {20, 3500, 30, 40, 300};
      t.rows[6] = {1, 3500, 0, 0, 300};
      t.freePlay = {500, 3500, 30, 40, 300};
      t.waitingLimit = 2, t.fallingLimit = 1, t.fallSpeed = 2;
      break;
    case 3:
      for (int l = 1; l <= 5; ++l) t.rows[l] = {20, 3000, 40, 40, 400};
      t.rows[6] = {1, 3000, 0, 0, 400};
      t.freePlay = {500, 3000, 40, 40, 400};
      t.waitingLimit = 2, t.fallingLimit = 2, t.fallSpeed = 2;
      break;
    default:
      // After the clamp this branch is difficulty 4, the one where levels 1 to 5 differ: the
      // release interval shrinks from 1500 to 1000 ms.
      t.rows[1] = {20, 1500, 40, 50, 400};
      t.rows[2] = {20, 1300, 40, 50, 400};
      t.rows[3] = {20, 1200, 40, 50, 400};
      t.rows[4] = {20, 1100, 50, 50, 400};
      t.rows[5] = {20, 1000, 50, 60, 400};
      t.rows[6] = {1, 3000, 0, 0, 400};
      t.freePlay = {500, 1500, 40, 50, 400};
      t.waitingLimit = 4, t.fallingLimit = 4, t.fallSpeed = 3;
      break;
  }
  return t;
}

std::array<int32_t, 3> Digits(int32_t score) {
  // A score of 347 gives frames 8, 5 and 4. Thousands are dropped, so 1000 would show as 000.
  return {score % 10 + 1, (score / 10) % 10 + 1, (score / 100) % 10 + 1};
}

int32_t ClosingLine(int32_t score) {
  constexpr int32_t bounds[6] = {50, 100, 200, 300, 400, 500};
  for (int i = 0; i < 6; ++i)
    if (score < bounds[i]) return 494 + i;
  return 0;
}

int32_t ClampLevel(int32_t level) { return std::clamp(level, 1, kLastLevel); }

std::array<uint32_t, 5> WalkerIds(int k) {
  const uint32_t base = kFirstWalker;
  // Walker 3 gets base + 15 for its walk and base + 31 to 34 for the rest.
  return {base + 5u * k, base + 10u * k + 1, base + 10u * k + 2, base + 10u * k + 3, base + 10u * k + 4};
}

void Game::BuildPools() {
  balloons.clear();
  freeBalloons.clear();
  // The 300 balloon ids end just before kFirstWalker, so a larger kBalloons would run into the
  // walkers' ids.
  for (int i = 0; i < kBalloons; ++i) freeBalloons.push_back(Balloon{0, 0, kFirstBalloon + static_cast<uint32_t>(i), false});
  walkers.clear();
  freeWalkers.clear();
  waitTicks = kWaitTicks;
  for (int k = 0; k < kWalkers; ++k) {
    Walker w;
    w.ids = WalkerIds(k);
    w.countdown = waitTicks;
    freeWalkers.push_back(w);
  }
}

// Level, prize, gameOver and cheatsOn keep their values here. The chances set at the end are
// placeholders until TakeRow copies a row over them.
void Game::ResetValues(int32_t d, bool story) {
  difficulty = std::clamp(d, 1, 4);
  storyMode = story;
  table = TableFor(difficulty);
  fallSpeed = table.fallSpeed;
  waitTicks = kWaitTicks;
  walkSpeed = 1;
  floatSpeed = 1;
  score = 0;
  position = 5;
  moveCounter = 0;
  released = 0;
  walkerRequested = false;
  falling = 0;
  waiting = 0;
  refillDue = false;
  releaseRequested = false;
  stepLeft = stepRight = false;
  stopChance = 20;
  jumpChance = 50;
}

void Game::TakeRow(int32_t l, Stage& stage, bool startTimer) {
  // The level is clamped before it indexes the table, so an odd level from outside can't read past
  // the rows.
  const Row& r = l == 0 ? table.freePlay : table.rows[ClampLevel(l)];
  walkersToSend = r.walkers;
  releaseInterval = r.releaseInterval;
  stopChance = r.stopChance;
  jumpChance = r.jumpChance;
  refillInterval = r.refillInterval;
  if (startTimer) stage.StartTimer(kTimerRelease, releaseInterval);
}

TickEnd Game::Tick(Stage& stage, DrawSource& draws) {
  MoveStep(stage);
  PlacementStep(stage);
  ReleaseStep(stage);
  // A free-play win returns at once, so no new walker enters in that tick.
  if (WalkerStep(stage, draws) == TickEnd::kFreePlayWon) return TickEnd::kFreePlayWon;
  NewWalkerStep(stage);
  return TickEnd::kGoOn;
}

void Game::MoveStep(Stage& stage) {
  // The figure moves at most one place every sixth tick. If both flags are set, left goes first
  // and right waits for the next turn.
  if (++moveCounter > 5) {
    moveCounter = 0;
    if (stepLeft || stepRight) {
      stage.Show(kFigure + position, false);
      if (stepLeft) {
        --position;
        stepLeft = false;
      } else {
        ++position;
        stepRight = false;
      }
      position = std::clamp(position, 0, 5);
      stage.Show(kFigure + position, true);
      stage.Show(kMarker, true);
      stage.SetFrame(kMarker, position);
    }
  }
  if (position == 0) {
    stage.Show(kMarker, false);
    if (!refillDue) stage.StartTimer(kTimerRefill, refillInterval);
  } else {
    stage.StopTimer(kTimerRefill);
  }
  if (stage.TimerExpired(kTimerRefill)) refillDue = true;
}

void Game::PlacementStep(Stage& stage) {
  for (int k = 0; k < 5; ++k) {
    const Point p = HeldBalloon(position, k);
    stage.Place(kHeldBalloon + k, p.x, p.y);
  }
  for (auto it = balloons.begin(); it != balloons.end();) {
    Balloon& b = *it;
    b.y -= 1;
    stage.Place(b.id, b.x, b.y);
    // Above y -50 a balloon can no longer catch, even though a tall one may still be partly in
    // view.
    if (b.y < -50) b.catchFlag = false;
    // Gone once it has left the top.
    if (b.y < -stage.FrameHeight(b.id)) {
      stage.Show(b.id, false);
      b.catchFlag = false;
      freeBalloons.push_back(b);
      it = balloons.erase(it);
      continue;
    }
    ++it;
  }
}

void Game::ReleaseStep(Stage& stage) {
  if (releaseRequested && !freeBalloons.empty() && released < 5) {
    Balloon b = freeBalloons.back();
    freeBalloons.pop_back();
    b.catchFlag = true;
    b.x = Stop(position).x;
    b.y = Stop(position).releaseY;
    balloons.push_back(b);
    stage.Place(b.id, b.x, b.y);
    stage.Show(b.id, true);
    stage.Sound(kSoundLetGo);
    stage.Play(b.id);
    // Held balloons 0 to released - 1 are the hidden ones. Letting go hides number released before
    // counting up, and a refill counts down before showing, so both touch the same balloon.
    stage.Show(kHeldBalloon + released, false);
    ++released;
    releaseRequested = false;
  }
  if (refillDue) {
    if (released > 0) {
      --released;
      stage.Sound(kSoundGivenBack);
      stage.Show(kHeldBalloon + released, true);
    }
    refillDue = false;
  }
}

// Each value moves a little until its limit. Chances stop at 95, so a roll above that still lets a
// walker pass a stop or walk on. A shorter release interval takes effect when the timer is next
// started.
void Game::Harden(int32_t refillGrowth) {
  if (releaseInterval > 100) --releaseInterval;
  if (stopChance < 95) ++stopChance;
  if (jumpChance < 95) ++jumpChance;
  if (refillInterval < 1500) refillInterval += refillGrowth;
  if (waitTicks > 50) --waitTicks;
}

void Game::ShowDigits(Stage& stage) const {
  const auto d = Digits(score);
  stage.SetFrame(kUnits, d[0]);
  stage.SetFrame(kTens, d[1]);
  stage.SetFrame(kHundreds, d[2]);
}

void Game::WalkerAcross(Stage& stage, Walker& w) {
  for (int j = 0; j < 4; ++j) stage.Show(w.ids[j], false);
  w.state = WalkerState::kNone;
  ++score;
  if (!storyMode) {
    // Whole division gives a step every 40, 20, 13 or 10 walkers for difficulty 1 to 4.
    const int32_t every = 40 / difficulty;
    if (score % every == 0) Harden(1);
    // The winning score is left off the display; WalkerStep makes the same test afterwards and
    // ends the game.
    if (score >= table.freePlay.walkers) return;
    ShowDigits(stage);
    return;
  }
  stage.SetFrame(kMeter, score + 1);
  if (score >= table.rows[ClampLevel(level)].walkers && level < kLastLevel) {
    ++level;
    if (level == kLastLevel) cheatsOn = false;
    stage.SetVariable(kVarLevel, level);
    stage.SetFrame(kLevelDisplay, level);
    stage.SayLine(483);
  }
}

TickEnd Game::WalkerStep(Stage& stage, DrawSource& draws) {
  for (auto it = walkers.begin(); it != walkers.end();) {
    Walker& w = *it;
    switch (w.state) {
      case WalkerState::kWalking: {
        w.x -= walkSpeed;
        w.y += PathStep(w.x);
        stage.Place(w.Walk(), w.x, w.y);
        // The story's last walker drops the prize (never in free play).
        if (storyMode && level == kLastLevel && w.x == Stop(1).x) {
          prizeFalling = true;
          prizeX = w.x - 20;
          prizeY = w.y + 20;
          stage.Place(kPrize, prizeX, prizeY);
          stage.Show(kPrize, true);
          stage.Sound(kSoundPrizeDropped);
        }
        if (StopAt(w.x) != 0) {
          // A stop holds one waiting walker. The test leaves out the walker itself and ignores
          // those merely passing.
          const bool taken = std::any_of(walkers.begin(), walkers.end(), [&w](const Walker& o) {
            return &o != &w && o.state == WalkerState::kWaiting && o.x == w.x;
          });
          if (!taken) {
            // The roll is drawn before the waiting limit is checked, so a number is used up even
            // when nobody may stop; a scripted draw list depends on this order.
            const int32_t r = draws.Modulo(100) + 1;
            if (r <= stopChance && waiting < table.waitingLimit) {
              ++waiting;
              stage.Place(w.Wait(), w.x, w.y - 5);
              stage.Show(w.Walk(), false);
              stage.Show(w.Wait(), true);
              stage.Play(w.Wait());
              w.state = WalkerState::kWaiting;
            }
          }
        }
        if (w.state == WalkerState::kWalking && w.x < 0 && w.x < -stage.FrameWidth(w.Walk())) {
          // The walker is copied first because erasing destroys the element that w refers to.
          Walker gone = w;
          it = walkers.erase(it);
          WalkerAcross(stage, gone);
          freeWalkers.push_back(gone);
          if (!storyMode && score >= table.freePlay.walkers) return TickEnd::kFreePlayWon;
          continue;
        }
        break;
      }
      case WalkerState::kWaiting:
        if (--w.countdown < 1) {
          const int32_t r = draws.Modulo(100) + 1;
          // With a jump chance of 40, a roll of 41 walks on and 40 jumps. If too many are falling
          // already, the walker stays with its countdown used up and rolls again on the next tick.
          if (r > jumpChance) {
            stage.Place(w.Walk(), w.x, w.y);
            stage.Show(w.Walk(), true);
            stage.Show(w.Wait(), false);
            w.state = WalkerState::kWalking;
            w.countdown = waitTicks;
            --waiting;
          } else if (falling < table.fallingLimit) {
            ++falling;
            stage.Place(w.Jump(), w.x, w.y);
            stage.Show(w.Wait(), false);
            stage.Show(w.Jump(), true);
            if (++jumpIndex > 4) jumpIndex = 0;
            stage.Sound(kSoundFirstJump + jumpIndex);
            stage.Play(w.Jump());
            w.state = WalkerState::kJumping;
            w.countdown = waitTicks;
            --waiting;
          }
        }
        break;
      case WalkerState::kJumping:
        w.y += fallSpeed;
        stage.Place(w.Jump(), w.x, w.y);
        for (auto b = balloons.begin(); b != balloons.end();) {
          // The x values can be equal because both come from the same stop. The balloon must be
          // more than 100 above: with the walker at y 402, a balloon at 300 catches and one at 302
          // doesn't. From kGround down it is too late.
          if (b->x == w.x && b->catchFlag && b->y < w.y - 100 && w.y < kGround) {
            w.y -= 100;
            stage.Place(w.Float(), w.x, w.y);
            stage.Show(w.Jump(), false);
            stage.Show(w.Float(), true);
            stage.Sound(kSoundCaught);
            stage.Play(w.Float());
            w.state = WalkerState::kFloating;
            // The balloon that caught is spent, back in its pool.
            b->catchFlag = false;
            stage.Show(b->id, false);
            freeBalloons.push_back(*b);
            b = balloons.erase(b);
            --falling;
            continue;
          }
          ++b;
        }
        if (w.y > kGround) {
          stage.Place(w.Splash(), w.x - 25, w.y);
          stage.Show(w.Jump(), false);
          stage.Show(w.Splash(), true);
          stage.Sound(kSoundSplash);
          stage.PlayOnce(w.Splash());
          w.state = WalkerState::kSplashing;
          --falling;
        }
        break;
      case WalkerState::kFloating: {
        w.y -= floatSpeed;
        stage.Place(w.Float(), w.x, w.y);
        const int p = StopAt(w.x);
        // The floating picture sits 100 higher than the walking one, matching the 100 taken off at
        // the catch. At stop 2 the walker rises until y is below -72 and is then set to the path
        // at 28.
        if (p != 0 && w.y < Stop(p).pathY - 100) {
          w.y = Stop(p).pathY;
          stage.Place(w.Walk(), w.x, w.y);
          stage.Show(w.Float(), false);
          stage.Show(w.Walk(), true);
          w.state = WalkerState::kWalking;
        }
        break;
      }
      case WalkerState::kSplashing:
        if (stage.OnLastFrame(w.Splash())) {
          stage.Show(w.Splash(), false);
          w.state = WalkerState::kNone;
          freeWalkers.push_back(w);
          it = walkers.erase(it);
          // A splash costs the story player the walkers counted so far, but not the level.
          if (storyMode) {
            score = 0;
            stage.SetFrame(kMeter, 1);
          }
          gameOver = true;
          continue;
        }
        break;
      case WalkerState::kNone:
        break;
    }
    ++it;
  }
  return TickEnd::kGoOn;
}

void Game::NewWalkerStep(Stage& stage) {
  // With the pool empty the request stays set and is served once a walker is free again.
  if (!walkerRequested || freeWalkers.empty()) return;
  Walker w = freeWalkers.back();
  freeWalkers.pop_back();
  w.x = kStartX;
  w.y = kStartY;
  w.state = WalkerState::kWalking;
  walkers.push_back(w);
  stage.Place(w.Walk(), w.x, w.y);
  stage.Show(w.Walk(), true);
  stage.Play(w.Walk());
  walkerRequested = false;
}

bool Game::PrizeStep(Stage& stage) {
  if (!prizeFalling) return false;
  // The prize stops falling at the ground but can still be picked up there. The figure must stand
  // at place 1, under the x where the prize was dropped, and the prize must be below y 400.
  if (prizeY < kPrizeGround) {
    prizeY += fallSpeed;
    stage.Place(kPrize, prizeX, prizeY);
  }
  if (position == 1 && prizeY > 400) {
    prizeFalling = false;
    stage.Show(kPrize, false);
    gameOver = true;
    return true;
  }
  return false;
}

void Game::ReleaseTimerStep(Stage& stage) {
  if (walkersToSend <= 0 || !stage.TimerExpired(kTimerRelease)) return;
  stage.StartTimer(kTimerRelease, releaseInterval);
  // The timer is restarted either way, but the walker is deducted only when the pool can supply
  // one, so an empty pool delays walkers and loses none.
  if (!freeWalkers.empty()) {
    walkerRequested = true;
    --walkersToSend;
  }
}

bool Game::InputStep(int32_t code, int32_t worldX, Stage& stage) {
  bool centre = false;
  // A pointer from 395 to 405 counts as resting. A push beyond that asks for one step and disarms
  // until the repeat timer expires, so holding the pointer aside can't queue steps faster than
  // every 150 ms.
  if (moveArmed && (worldX < 395 || worldX > 405)) {
    if (worldX < 395 && position > 0) stepLeft = true;
    if (worldX > 405 && position < 5) stepRight = true;
    moveArmed = false;
    stage.StartTimer(kTimerStepRepeat, kStepRepeatMs);
    centre = true;
  }
  if (stage.TimerExpired(kTimerStepRepeat)) {
    moveArmed = true;
    centre = true;
  }
  const bool press = code == 4 || code == 8 || code == 12;
  const bool release = code == 5 || code == 9 || code == 13;
  // One press lets go one balloon: the arm flag is set again only by a release code. A press at
  // place 0 or with no balloon left doesn't disarm.
  if (press && position > 0 && released < 5 && releaseArmed) {
    releaseArmed = false;
    releaseRequested = true;
  }
  if (release) releaseArmed = true;
  return centre;
}

void Game::ClearField(Stage& stage) {
  // Nothing is left on the field to wait or fall.
  waiting = 0;
  falling = 0;
  for (Walker& w : walkers) {
    for (uint32_t id : w.ids) stage.Show(id, false);
    w.state = WalkerState::kNone;
    freeWalkers.push_back(w);
  }
  walkers.clear();
  for (Balloon& b : balloons) {
    stage.Show(b.id, false);
    b.catchFlag = false;
    freeBalloons.push_back(b);
  }
  balloons.clear();
}

void Game::ShowHeld(Stage& stage, bool visible) const {
  for (int k = 0; k < 5; ++k) stage.Show(kHeldBalloon + k, visible);
}

void Game::NearlyWon(Stage& stage) {
  score = 0;
  // The score ends at 450 and the win is at 500, so walkers already on the path count towards the
  // 50 still needed.
  walkersToSend = 50 - static_cast<int32_t>(walkers.size());
  const int32_t every = 40 / difficulty;
  for (int i = 0; i < 45; ++i) {
    score += 10;
    // The loop catches up on hardening in tens, so only scores divisible by both 10 and the step
    // count: at difficulty 2 that is each 20, or 22 times up to 450.
    if (score % every == 0) Harden(2);
  }
  ShowDigits(stage);
}

void Game::StoryLevelUp(Stage& stage) {
  // Walkers still out are removed before the level rises, so they can't be counted in the new one.
  // The working values stay those of the old row until TakeRow is called.
  ClearField(stage);
  level = std::min(level + 1, kLastLevel);
  if (level == kLastLevel) cheatsOn = false;
  stage.SetFrame(kLevelDisplay, level);
}

}  // namespace balloon
