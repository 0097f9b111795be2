/*
 * Runs a game in which thrown items are steered into matching baskets: geometry helpers, a drawn
 * level plan, and a Game that holds the state and tells a Stage what to show, sound and time.
 * FlightStep moves records from queue to inFlight and follows each arc until a basket, the paddle,
 * a return zone or a fall decides its fate; backup holds the copy a level restarts from. Configure
 * comes first, and stationKinds, queue and backup must be filled for the level before flights
 * begin. The returned FlightEnd tells the caller how to go on.
 */
#include "scenes/rules/BopItRules.h"

#include <algorithm>
#include <cmath>

namespace bopit {
namespace {

// Degrees to radians with the constant the arcs were made with.
constexpr double kDegree = 2 * 3.1415926535 / 360;
constexpr int32_t kFreeItems[kLevels] = {12, 12, 12, 24, 36};
// Running sums of kFreeItems (12 + 12 + 12 + 24 + 36 = 96), because the score carries over from
// level to level. Change both tables together.
constexpr int32_t kFreeTotals[kLevels] = {12, 24, 36, 60, 96};
constexpr Point kRewardAt[kLevels] = {{385, 283}, {579, 295}, {387, 109}, {584, 130}, {478, 216}};

}  // namespace

// The values are the in-flight limit, stations, story items and pointer range. Stations must not
// exceed kKinds, and should divide the items evenly for PlanLevel.
DifficultyRow RowFor(int difficulty) {
  switch (std::clamp(difficulty, 1, 4)) {
    case 1: return {1, 2, 6, 108};
    case 2: return {2, 4, 12, 190};
    case 3: return {2, 6, 12, 272};
    default: return {3, 6, 12, 272};
  }
}

bool LeftSide(int station) { return station % 2 == 0; }

// Even stations run left from 168 (168, 88, 8) and odd ones right from 553 (553, 633, 713).
Point BasketAt(int station) {
  const int32_t k = station / 2;
  return {LeftSide(station) ? 168 - 80 * k : 553 + 80 * k, 440};
}

// The catching strip is narrower than the 80-pixel spacing of the baskets, so neighbouring strips
// do not overlap and an item hits at most one.
Rect BasketRegion(int station) { return {BasketAt(station).x + 2, 456, 76, 12}; }

Point PictureAt(int station) {
  const int32_t k = station / 2;
  return {LeftSide(station) ? 188 - 80 * k : 583 + 80 * k, 477};
}

Rect ReturnZone(int zone) { return {zone == 0 ? 246 : 485, 523, 70, 12}; }

Rect PaddleRegion(int32_t paddleX) { return {paddleX + 1, 403, 70, 7}; }

uint32_t BasketObject(int station) {
  return (LeftSide(station) ? 0x10C07u : 0x10C0Au) + static_cast<uint32_t>(station / 2);
}

Point ProgressAt(int j) { return {705, 424 - 11 * j}; }

Point RewardAt(int r) { return kRewardAt[std::clamp(r, 0, kLevels - 1)]; }

int32_t FreeItems(int level) { return kFreeItems[std::clamp(level, 0, kLevels - 1)]; }
int32_t FreeTotal(int level) { return kFreeTotals[std::clamp(level, 0, kLevels - 1)]; }
// With 6 items a catch adds 2 frames and fills one progress animation; with 12 it adds 1, so two
// catches fill one. Either way a story level fills six.
int32_t ProgressStep(int32_t itemsPerLevel) { return itemsPerLevel > 0 ? 12 / itemsPerLevel : 1; }

int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v > 0 ? v + 0.5 : v - 0.5); }

// x moves evenly and reaches the full span at angle 174, while y follows a sine that peaks at 90
// and drops below the origin past 180. A launch from (400, 495) with span 110 and height 330
// stands at (456, 165) at angle 90, since 9900 / 174 is cut to 56.
Point ArcAt(Point origin, int32_t angle, int32_t span, int32_t height) {
  const double h = std::sin(angle * kDegree) * height;
  return {origin.x + (angle * span) / kSpanAngle, origin.y - RoundHalfAway(h)};
}

// The paddle moves two pixels for each pointer pixel. With a range of 108 the band is 306 to 414;
// a pointer at 500 is held at offset 54, sent back to 414, and the paddle goes to 468.
PaddleMove Steer(int32_t worldX, int32_t pointerRange) {
  const int32_t half = pointerRange / 2, low = kCentreX - half, high = kCentreX + half;
  PaddleMove m;
  m.offset = worldX - kCentreX;
  if (worldX < low) {
    m.offset = low - kCentreX;
    m.pointerBackTo = low;
  } else if (worldX > high) {
    m.offset = high - kCentreX;
    m.pointerBackTo = high;
  }
  m.paddleX = 2 * m.offset + kCentreX;
  return m;
}

// The kinds are drawn first, then a station and a direction for each item. Changing that order
// changes the plan a given sequence of draws produces.
LevelPlan PlanLevel(int32_t stations, int32_t itemsPerLevel, DrawSource& draws) {
  LevelPlan plan;
  stations = std::clamp(stations, 1, kKinds);
  const int32_t perKind = itemsPerLevel / stations;
  struct Open {
    int32_t kind, count;
  };
  std::vector<Open> open;
  for (int32_t i = 0; i < stations; ++i) {
    int32_t kind;
    // Draws again until the kind is new. The clamp to kKinds above matters here: a seventh
    // distinct kind does not exist, and the loop would not end.
    do kind = draws.Modulo(kKinds);
    while (std::find(plan.stationKinds.begin(), plan.stationKinds.end(), kind) != plan.stationKinds.end());
    plan.stationKinds.push_back(kind);
    open.push_back({kind, perKind});
  }
  // Stops early once each kind's share is used up. With 7 items on 2 stations each kind gets 3, so
  // items 7 down to 2 are planned and number 1 is left out.
  for (int32_t n = itemsPerLevel; n >= 1 && !open.empty(); --n) {
    const int32_t j = draws.Modulo(static_cast<int32_t>(open.size()));
    const int32_t kind = open[static_cast<size_t>(j)].kind;
    const int32_t direction = draws.Modulo(2);
    plan.items.push_back({n, kind, direction});
    if (--open[static_cast<size_t>(j)].count <= 0) open.erase(open.begin() + j);
  }
  return plan;
}

void Game::Configure(int difficulty, bool story, int32_t levelsWon, int32_t allWon) {
  storyMode = story;
  row = RowFor(difficulty);
  if (story) {
    // kLevels itself is allowed: it means that all levels are won, and EndsAtSetUp then ends the
    // game.
    level = std::clamp(levelsWon, 0, kLevels);
    finished = allWon != 0;
    itemsPerLevel = row.storyItems;
  } else {
    level = 0;
    finished = 0;
    itemsPerLevel = FreeItems(0);
  }
  halfRange = row.pointerRange / 2;
  lowBound = kCentreX - halfRange;
  highBound = kCentreX + halfRange;
  rewardCursor = machinePending = startRequested = levelBuilt = itemsBuilt = builtItemCount = itemsDone = phase = 0;
  playing = 0;
  paddleX = kCentreX;
  paddleRegionX = kCentreX + 1;
  progressFrame = 1;
  progressIndex = 0;
  progressStep = ProgressStep(itemsPerLevel);
  // Frame 1 shows the digit 0, so these frames stand for a score of 0.
  unitsFrame = tensFrame = 1;
  blinkOn = false;
  blinkCount = 0;
  inFlight.clear();
  queue.clear();
  backup.clear();
  flights.clear();
}

void Game::ShowDigits(Stage& stage) const {
  stage.SetFrame(kUnits, unitsFrame);
  stage.SetFrame(kTens, tensFrame);
}

// Inverse of Score for 0 to 99: 96 gives units frame 7 and tens frame 10.
void Game::SetDigitsTo(int32_t score) {
  unitsFrame = score % 10 + 1;
  tensFrame = score / 10 + 1;
}

// Changes paddleX alone. The bounce test reads paddleRegionX, so the new position counts after
// PaddlePlacement has run.
std::optional<int32_t> Game::PaddleStep(int32_t worldX) {
  const PaddleMove m = Steer(worldX, row.pointerRange);
  paddleX = m.paddleX;
  return m.pointerBackTo;
}

void Game::PaddlePlacement(Stage& stage) {
  stage.Place(kPaddle, paddleX, kPaddleY);
  paddleRegionX = paddleX + 1;
  stage.Place(kPaddleRegion, paddleRegionX, 403);
}

void Game::Launch(FlightRecord r, Stage& stage) {
  // Subtracting the contact offset makes the contact point start at x 400. At angle 174 it is at
  // 510 or 290, within the width of a return zone, so an item that meets no paddle tends to come
  // back.
  r.originX = 400 - r.contactDx;
  r.originY = 495;
  r.angle = 0;
  r.height = kLaunchHeight;
  // The direction is flipped at launch, so an item that was returned to the queue leaves toward
  // the other side next time. Direction and the sign of span must agree, as a bounce derives its
  // span from direction.
  if (r.direction != 0) {
    r.direction = 0;
    r.span = -kLaunchSpan;
  } else {
    r.direction = 1;
    r.span = kLaunchSpan;
  }
  stage.Place(r.sprite, r.originX, r.originY);
  stage.Show(r.sprite, true);
  inFlight.push_back(r);
}

// Launch flips the direction again and sets its own span, so a record drawn as 1 here leaves to
// the left.
void Game::Redirect(DrawSource& draws) {
  for (FlightRecord& r : queue) {
    r.direction = draws.Modulo(2);
    r.span = r.direction ? kLaunchSpan : -kLaunchSpan;
  }
}

void Game::ClearFlight(Stage& stage) {
  for (const FlightRecord& r : inFlight) stage.Show(r.sprite, false);
  inFlight.clear();
}

// Copies the backup so that it can serve further restarts. Callers empty inFlight first; otherwise
// an item could be in the air and in the queue at once. Level 2 rewinds progress animations 12 to
// 17.
void Game::ResetLevel(Stage& stage) {
  queue = backup;
  for (int32_t j = 6 * level; j < 6 * level + 6 && j < 30; ++j) stage.ToFirstFrame(kProgress + static_cast<uint32_t>(j));
  progressIndex = 6 * level;
  progressFrame = 1;
}

void Game::HideStations(Stage& stage) const {
  stage.Show(kPaddle, false);
  for (int32_t i = 0; i < row.stations; ++i) stage.Show(kStationPicture + static_cast<uint32_t>(i), false);
}

void Game::StoryLevelWon(Stage& stage) {
  itemsDone = 0;
  // The node number uses the level just won, so this has to come before the increment: level 0
  // switches off 510.
  stage.SetNode(static_cast<uint32_t>(510 + 2 * level), false);
  ++level;
  HideStations(stage);
  stage.SetVariable(kVarLevelsWon, level);
  stage.SayLine(540);
  playing = 0;
  phase = 0;
}

void Game::Catch(size_t index, Stage& stage, FlightEnd* end) {
  // A copy, because the erase below would leave a reference pointing at another record.
  const FlightRecord r = inFlight[index];
  stage.StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
  stage.Sound(kSoundCaught);
  stage.Show(r.sprite, false);
  inFlight.erase(inFlight.begin() + static_cast<std::ptrdiff_t>(index));
  if (storyMode) {
    ++itemsDone;
    progressFrame += progressStep;
    if (progressIndex < 30) stage.SetFrame(kProgress + static_cast<uint32_t>(progressIndex), progressFrame);
    // Frame 3 is shown first, and then the count moves on to the next animation, starting again
    // from frame 1.
    if (progressFrame >= 3) {
      progressFrame = 1;
      ++progressIndex;
    }
    if (itemsDone >= itemsPerLevel) StoryLevelWon(stage);
    return;
  }
  // Frame 10 shows the digit 9, so the eleventh step wraps to 0 and carries into the tens.
  if (++unitsFrame > 10) {
    unitsFrame = 1;
    ++tensFrame;
  }
  ShowDigits(stage);
  if (Score() == FreeTotal(level)) *end = FlightEnd::kFreeLevelWon;
}

// fall is true for an item that dropped past the lowest angle and false for a wrong basket. A
// story failure clears the flights and rewinds the level in both cases; a free-play fall leaves
// the lists as they are. Free play also hides the digits and starts the blink that BlinkStep
// carries on.
FlightEnd Game::Fail(bool fall, Stage& stage) {
  if (!fall) {
    stage.Sound(kSoundWrongBasket);
    ClearFlight(stage);
    ResetLevel(stage);
    stage.SayComment(storyMode ? 535 : 546);
  }
  playing = 0;
  phase = 0;
  stage.Show(kPaddle, false);
  if (storyMode) {
    if (fall) {
      ClearFlight(stage);
      ResetLevel(stage);
    }
    itemsDone = 0;
    return FlightEnd::kStoryFailed;
  }
  blinkOn = true;
  stage.Show(kUnits, false);
  stage.Show(kTens, false);
  stage.StartTimer(kTimerBlink, kBlinkHiddenMs);
  return FlightEnd::kFreeFailed;
}

FlightEnd Game::FlightStep(Stage& stage) {
  // At most one item is launched per step, and an expired timer launches nothing while the
  // in-flight limit is reached or the queue is empty.
  if (stage.TimerExpired(kTimerLaunch) && static_cast<int32_t>(inFlight.size()) < row.inFlightLimit && !queue.empty()) {
    const FlightRecord front = queue.front();
    queue.pop_front();
    Launch(front, stage);
  }
  for (size_t i = 0; i < inFlight.size();) {
    FlightRecord& r = inFlight[i];
    // The next launch is timed from the moment an item reaches its peak. A bounced item starts
    // again at angle 0 and so restarts the timer at its second peak.
    if (r.angle == kApex) stage.StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
    const Point at = ArcAt({r.originX, r.originY}, r.angle, r.span, r.height);
    stage.Place(r.sprite, at.x, at.y);
    // The angle moves on after the sprite is placed, so the contact test below pairs the new angle
    // with the position of the previous one.
    ++r.angle;
    if (InContactWindow(r.angle)) {
      const int32_t cx = at.x + r.contactDx, cy = at.y + r.contactDy;
      int hit = -1;
      for (int s = 0; s < row.stations; ++s)
        if (BasketRegion(s).Holds(cx, cy)) {
          hit = s;
          break;
        }
      if (hit >= 0) {
        // Must return at once: Fail empties inFlight here, which leaves r and the loop index
        // without a record.
        if (stationKinds[static_cast<size_t>(hit)] != r.kind) return Fail(false, stage);
        FlightEnd end = FlightEnd::kGoOn;
        Catch(i, stage, &end);
        if (end != FlightEnd::kGoOn || inFlight.empty()) return end;
        // The erase moved the next record into this index, so i is not advanced.
        continue;
      }
      if (PaddleRegion(paddleRegionX - 1).Holds(cx, cy)) {
        // Starts a new, lower arc from the current position on the same side. Going back to angle
        // 0 also takes the item out of the contact window until it has passed its peak again.
        r.angle = 0;
        r.span = r.direction ? kBounceSpan : -kBounceSpan;
        r.height = kBounceHeight;
        r.originX = at.x;
        r.originY = at.y;
        stage.Sound(kSoundBounce);
      }
      bool returned = false;
      for (int z = 0; z < 2 && !returned; ++z)
        if (ReturnZone(z).Holds(cx, cy)) returned = true;
      if (returned) {
        stage.StartTimerRandom(kTimerLaunch, kLaunchBase, kLaunchRange);
        stage.Sound(kSoundReturned);
        stage.Show(r.sprite, false);
        // The record is queued before the erase, because r refers to the element being removed.
        queue.push_back(r);
        inFlight.erase(inFlight.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // In a reward flight the first piece to reach angle 130 ends the step for all pieces.
      if (phase == 2 && r.angle >= kRewardEnd) return FlightEnd::kRewardEnd;
    }
    if (r.angle > kLowest) return Fail(true, stage);
    ++i;
  }
  return FlightEnd::kGoOn;
}

bool Game::EndsAtSetUp() {
  if (level < kLevels) return false;
  level = 0;
  playing = 0;
  finished = 1;
  phase = 0;
  return true;
}

bool Game::StartRewardFlight(int32_t node, Stage& stage) {
  inFlight.clear();
  if (flights.empty()) return false;
  // Node 544 throws two pieces, the others one. FlightStep recognises the reward flight by the
  // phase 2 set below.
  const int pieces = node == 544 ? 2 : 1;
  for (int take = 0; take < pieces && !flights.empty(); ++take) {
    inFlight.push_back(flights.front());
    flights.pop_front();
    stage.Show(inFlight.back().sprite, true);
    if (take == 0) stage.Sound(kSoundPieceThrown);
  }
  playing = 1;
  phase = 2;
  return true;
}

bool Game::RewardCycleStep(Stage& stage, bool currentFinished) {
  if (!currentFinished) return false;
  // The old reward is rewound before the cursor moves, as the cursor is what identifies it. After
  // reward 4 the cycle returns to 0.
  stage.ToFirstFrame(kReward + static_cast<uint32_t>(rewardCursor));
  rewardCursor = (rewardCursor + 1) % kLevels;
  stage.Play(kReward + static_cast<uint32_t>(rewardCursor));
  stage.Sound(kRewardSound + static_cast<uint32_t>(rewardCursor));
  return true;
}

bool Game::BlinkStep(Stage& stage) {
  if (!stage.TimerExpired(kTimerBlink)) return false;
  if (blinkCount < kBlinkSteps) {
    // Even counts show the digits and odd ones hide them. Nine steps, 0 to 8, therefore end with
    // the digits visible, and the next expiry reports the end without starting a new timer.
    const bool shown = blinkCount % 2 == 0;
    stage.Show(kUnits, shown);
    stage.Show(kTens, shown);
    stage.StartTimer(kTimerBlink, shown ? kBlinkShownMs : kBlinkHiddenMs);
    ++blinkCount;
    return false;
  }
  blinkCount = 0;
  blinkOn = false;
  return true;
}

// Unlike ResetLevel, this leaves the queue empty; backup and flights are kept, and FreeNearlyWin
// relies on backup.
void Game::ClearPlay(Stage& stage) {
  ClearFlight(stage);
  queue.clear();
}

void Game::StoryJump(int32_t toLevel, Stage& stage) {
  const int32_t old = level;
  level = toLevel;
  itemsDone = 0;
  for (int32_t j = 0; j < 6 * toLevel; ++j) stage.ToLastFrame(kProgress + static_cast<uint32_t>(j));
  for (int32_t r = old; r <= toLevel - 1; ++r) {
    stage.SetNode(static_cast<uint32_t>(509 + 2 * r), false);
    stage.SetNode(static_cast<uint32_t>(510 + 2 * r), false);
    // Rewards of skipped levels are shown directly and their pieces dropped. The last level's
    // piece stays at the front of flights for StartRewardFlight. Jumping from 1 to 5 settles
    // rewards 1, 2 and 3 and leaves 4.
    if (r < toLevel - 1) {
      stage.SetNode(static_cast<uint32_t>(540 + r), false);
      stage.Show(kReward + static_cast<uint32_t>(r), true);
      if (!flights.empty()) flights.pop_front();
    }
  }
  HideStations(stage);
  stage.SetVariable(kVarLevelsWon, toLevel);
  stage.SayLine(540);
  playing = 0;
  phase = 0;
  progressFrame = 1;
  progressIndex = 6 * toLevel;
}

void Game::StoryNext(Stage& stage) {
  const int32_t old = level;
  level = std::min(level + 1, kLevels);
  itemsDone = 0;
  for (int32_t j = 0; j < 6 * level; ++j) stage.ToLastFrame(kProgress + static_cast<uint32_t>(j));
  stage.SetNode(static_cast<uint32_t>(509 + 2 * old), false);
  stage.SetNode(static_cast<uint32_t>(510 + 2 * old), false);
  if (level == kLevels) stage.SetNode(518, false);
  HideStations(stage);
  stage.SetVariable(kVarLevelsWon, level);
  stage.SayLine(540);
  playing = 0;
  phase = 0;
  progressFrame = 1;
  progressIndex = 6 * level;
}

void Game::FreeWin(Stage& stage) {
  level = 4;
  SetDigitsTo(FreeTotal(4));
  ShowDigits(stage);
  for (uint32_t n = 546; n <= 550; ++n) stage.SetNode(n, false);
  for (uint32_t n = 551; n <= 554; ++n) stage.SetNode(n, false);
  stage.SayComment(551);
  // Level 5 is past the last one, so the level set-up that follows ends the game through
  // EndsAtSetUp.
  level = 5;
  playing = 1;
  phase = 1;
}

void Game::FreeNearlyWin(Stage& stage) {
  if (!backup.empty()) Launch(backup.front(), stage);
  // One below the total, so a single catch wins: on level 0 the score becomes 11, and the item
  // launched above can bring it to 12.
  SetDigitsTo(FreeTotal(level) - 1);
  ShowDigits(stage);
  playing = 1;
  phase = 1;
}

bool Game::FreeNextFirst(Stage& stage) {
  SetDigitsTo(FreeTotal(level));
  ShowDigits(stage);
  // On level 2 this switches off nodes 546 to 548, and the next loop 551 and 552.
  for (int32_t i = 0; i <= level; ++i) stage.SetNode(static_cast<uint32_t>(546 + i), false);
  for (int32_t i = 0; i < level; ++i) stage.SetNode(static_cast<uint32_t>(551 + i), false);
  return level < 4;
}

void Game::FreeNextLevel() {
  playing = 1;
  phase = 1;
  ++level;
  // After the last level the item count stays as it was, since EndsAtSetUp stops before another
  // level is built.
  if (level < kLevels) itemsPerLevel = FreeItems(level);
}

}  // namespace bopit
