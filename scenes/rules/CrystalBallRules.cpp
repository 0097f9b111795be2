/*
 * Runs a match in which three participants pay tokens into a pot and react to a drawn symbol, the
 * first matching reaction winning the pot. The rules hold no clock or display of their own: random
 * values come from a DrawSource, and timers, sounds and objects go through a Stage. Prepare loads
 * the tables and ResetMatch the starting state. Within a turn, React and PlayerPressed record
 * reactions, TurnCheck is polled to decide the pot and the end of the turn, and TakePot pays out.
 * DropOut, MatchOver and NextTurn then settle who goes on.
 */
#include "scenes/rules/CrystalBallRules.h"

#include <algorithm>

namespace crystal {
namespace {

constexpr uint32_t kSymbolObjects[6] = {0x20822, 0x1080D, 0x1080C, 0x1080B, 0x1080A, 0x10809};
constexpr int32_t kPileBase[kParticipants] = {728, 675, 622};

}  // namespace

std::array<Participant, kParticipants> ParticipantTable() {
  std::array<Participant, kParticipants> t{};
  t[0].group = 0x100081;
  t[0].reactionAnims = {0, 0x20807, 0x20823, 0x20808, 0x20823, 0x20823};
  // ShowPile counts object ids up from firstToken. The three starting ids are 30 apart, so a pile
  // may use at most 30 ids before running into the next participant's.
  t[0].firstToken = 0x1080E;
  t[0].potPile = 0x20802;
  t[0].outMarker = 0x10806;
  t[0].payAnim = 0x20819;
  t[0].sounds = {0, 0xD0811, 0xD0804, 0xD0805, 0xD0803, 0xD0802};
  t[1].group = 0x100083;
  t[1].reactionAnims = {0x2080B, 0x2080C, 0x2080D, 0x2080E, 0x2080D, 0x2080D};
  t[1].firstToken = 0x1082C;
  t[1].potPile = 0x20803;
  t[1].outMarker = 0x10807;
  t[1].payAnim = 0x2081A;
  t[1].sounds = {0, 0xD0812, 0xD0808, 0xD0809, 0xD0807, 0xD0806};
  t[2].group = 0x100082;
  t[2].reactionAnims = {0x20810, 0x20812, 0x20813, 0x20815, 0x20813, 0x20813};
  t[2].firstToken = 0x1084A;
  t[2].potPile = 0x20804;
  t[2].outMarker = 0x10808;
  t[2].payAnim = 0x2081B;
  t[2].sounds = {0, 0xD0813, 0xD080C, 0xD080D, 0xD080B, 0xD080A};
  return t;
}

DifficultyRow RowFor(int difficulty) {
  // Clamping makes the default case mean exactly 4. From 1 to 4 the first two values rise and the
  // next two fall, while the last two stay at 600.
  switch (std::clamp(difficulty, 1, 4)) {
    case 1: return {50, 50, 1200, 1300, 600, 600};
    case 2: return {65, 60, 1000, 1100, 600, 600};
    case 3: return {75, 70, 800, 900, 600, 600};
    default: return {90, 90, 550, 550, 600, 600};
  }
}

uint32_t SymbolObject(int32_t symbol) { return kSymbolObjects[std::clamp(symbol, 0, 5)]; }

int32_t DrawSymbol(DrawSource& draws, int32_t pot, int32_t currentTokens) {
  draws.Next();
  const int32_t r = draws.Modulo(9);
  int32_t s;
  // A fuller pot makes this branch rarer: with a pot of 0 the values 1 to 8 enter it, with a pot
  // of 7 only 8 does. It is the only branch that can yield symbol 0, since the other draws from 1
  // to 5.
  if (r > pot) {
    s = draws.Modulo(12);
    // Folding 6 to 11 onto 0 gives symbol 0 seven of the twelve outcomes.
    if (s >= 6) s = 0;
  } else {
    s = draws.Modulo(5) + 1;
  }
  // Symbol 0 lets nobody win the pot, so it is redrawn as 1 to 5 when the current participant is
  // down to one token or the pot has reached 8.
  if (s == 0 && (currentTokens <= 1 || pot >= 8)) s = draws.Modulo(5) + 1;
  return s;
}

int32_t ComputerReaction(DrawSource& draws, int32_t symbol, int32_t pot, int32_t ownTokens, int32_t playerTokens,
                         int32_t accuracy) {
  // Each token in the pot takes 5 off the draw and so makes a correct answer likelier. With
  // accuracy 65 and a pot of 4, a draw of 80 becomes 60 and is still correct.
  int32_t v = draws.Modulo(101) - 5 * pot;
  // Zero is below every accuracy in RowFor, so in these cases the answer is always the right one.
  if (symbol == 0 || ownTokens < 2 || playerTokens < 2) v = 0;
  if (v < accuracy) return symbol;
  // This draw isn't kept away from the drawn symbol, so it can still turn out to match.
  return draws.Modulo(5) + 1;
}

// Gives the reaction number that TurnCheck compares with the symbol. 0 means the object is not one
// that can be pressed as a reaction.
int32_t PressReaction(uint32_t objectId) {
  switch (objectId) {
    case 0x10801: return 5;
    case 0x10802: return 2;
    case 0x10803: return 4;
    case 0x10804: return 3;
    case kBall: return 1;
    default: return 0;
  }
}

int32_t ReactionDelay(int32_t symbol, int32_t base, int32_t extra) { return symbol == 0 ? kSymbol0DelayMs : base + extra; }
// The + 1 makes the spread itself a possible result.
int32_t ExtraDelay(DrawSource& draws, int32_t spread) { return draws.Modulo(spread + 1); }
int32_t DelayAfterPress(DrawSource& draws) { return draws.Modulo(351) + 150; }

// Returns 0 when there is nothing to say. Letting symbols 1 to 5 pass gives 387, any reaction to
// symbol 0 gives 587, and a wrong one is looked up by the symbol that was shown: symbol 3 answered
// with 2 gives 386.
int32_t PlayerComment(int32_t symbol, bool reacted, int32_t reaction) {
  constexpr int32_t kWrong[5] = {385, 383, 386, 384, 382};
  if (!reacted) return symbol >= 1 && symbol <= 5 ? 387 : 0;
  if (symbol == 0) return 587;
  if (reaction != symbol && symbol >= 1 && symbol <= 5) return kWrong[symbol - 1];
  return 0;
}

Point TokenAt(int pile, int i) {
  pile = std::clamp(pile, 0, kParticipants - 1);
  i = std::clamp(i, 0, kPileTokens - 1);
  // Tokens lie four to a row, 10 pixels apart: token 5 of pile 0 is in the second column of the
  // second row, at 738, 69.
  return {kPileBase[pile] + 10 * (i % 4), 59 + 10 * (i / 4)};
}

int32_t PotLine(int winner) { return winner == 0 ? 373 : winner == 1 ? 406 : 427; }
int32_t DropOutLine(int participant) { return participant == 0 ? 392 : participant == 1 ? 419 : 437; }
int32_t MatchLine(int winner, bool story) {
  if (winner == 0) return story ? 377 : 381;
  return winner == 1 ? 411 : 431;
}

// Replaces the whole participant array, match state included, so it belongs before ResetMatch and
// not in the middle of a match.
void Game::Prepare(int difficulty) {
  turnRunning = newMatchPending = active = false;
  p = ParticipantTable();
  row = RowFor(difficulty);
}

// Changes only the rules' state. The displayed piles follow once ShowAllPiles has been called.
void Game::ResetMatch() {
  current = 1;
  symbol = 0;
  pot = 0;
  turnRequest = potDecided = turnRunning = reminderArmed = graceArmed = evaluationArmed = false;
  for (Participant& r : p) {
    r.reaction = 0;
    r.reacted = r.done = r.tookPot = false;
    r.tokens = kStartTokens;
    r.paid = 0;
    r.inGame = true;
    r.paying = false;
  }
}

int Game::InGame() const {
  return static_cast<int>(std::count_if(p.begin(), p.end(), [](const Participant& r) { return r.inGame; }));
}

int Game::NextAfter(int k) const {
  // The last step comes back to k itself, so a sole remaining participant is its own successor.
  // With nobody in the game k is returned as well.
  for (int s = 1; s <= kParticipants; ++s) {
    const int c = (k + s) % kParticipants;
    if (p[static_cast<size_t>(c)].inGame) return c;
  }
  return k;
}

void Game::ShowPile(int k, Stage& stage) const {
  const Participant& r = p[static_cast<size_t>(k)];
  // Sets every token object of the pile, shown or hidden, so the display is right whatever it was
  // before. Tokens beyond kPileTokens count but are not visible.
  for (int i = 0; i < kPileTokens; ++i) stage.Show(r.firstToken + static_cast<uint32_t>(i), i < r.tokens);
}

void Game::ShowAllPiles(Stage& stage) const {
  for (int k = 0; k < kParticipants; ++k) ShowPile(k, stage);
}

// Takes the token from the pile only; the pot grows later, in Paid, so each successful payment
// needs one Paid call or the token is lost. With no tokens left nobody is charged: current moves
// to the next one in the game and the flag comes back false.
Game::Payer Game::Pay(Stage& stage) {
  Payer payer{current, true};
  Participant& r = p[static_cast<size_t>(current)];
  if (r.tokens > 0) {
    --r.tokens;
    ShowPile(current, stage);
  } else {
    current = NextAfter(current);
    payer = {current, false};
  }
  return payer;
}

void Game::Paid(int k, Stage& stage) {
  Participant& r = p[static_cast<size_t>(k)];
  r.paying = false;
  stage.Sound(kSoundPaid);
  ++pot;
  ++r.paid;
  stage.Show(r.potPile, true);
  // The count of tokens paid since the last pot was taken serves as the frame number, so it has to
  // be raised first.
  stage.SetFrame(r.potPile, r.paid);
}

void Game::StartReactionTimers(DrawSource& draws, Stage& stage) {
  if (p[1].inGame) {
    stage.StopTimer(kTimerReaction1);
    // Uses the extra1 drawn by the last React call for participant 1, while extra2 is drawn afresh
    // below. The symbol must be set before, as symbol 0 has its own fixed delay.
    stage.StartTimer(kTimerReaction1, ReactionDelay(symbol, row.baseDelay1, extra1));
  }
  extra2 = ExtraDelay(draws, row.spread2);
  if (p[2].inGame) {
    stage.StopTimer(kTimerReaction2);
    stage.StartTimer(kTimerReaction2, ReactionDelay(symbol, row.baseDelay2, extra2));
  }
  graceArmed = evaluationArmed = true;
  reminderArmed = false;
}

int32_t Game::React(int k, DrawSource& draws) {
  if (k == 1) extra1 = ExtraDelay(draws, row.spread1);
  const int32_t accuracy = k == 1 ? row.accuracy1 : row.accuracy2;
  Participant& r = p[static_cast<size_t>(k)];
  r.reaction = ComputerReaction(draws, symbol, pot, r.tokens, p[kPlayer].tokens, accuracy);
  // Reaction 0 means letting the symbol pass, which finishes the turn for this participant. Any
  // other answer sets only reacted, and TurnCheck goes on waiting until done is set too.
  if (r.reaction == 0)
    r.done = true;
  else
    r.reacted = true;
  return r.reaction;
}

void Game::PlayerPressed(int32_t reaction, DrawSource& draws, Stage& stage) {
  stage.StopTimer(kTimerAnswer);
  p[kPlayer].reaction = reaction;
  for (int k = 1; k < kParticipants; ++k) {
    const Participant& r = p[static_cast<size_t>(k)];
    // Those who have not reacted yet get a new delay of 150 to 500 ms after the player's press, in
    // place of the one they were waiting for.
    if (!r.inGame || r.reacted) continue;
    const uint32_t timer = k == 1 ? kTimerReaction1 : kTimerReaction2;
    stage.StopTimer(timer);
    stage.StartTimer(timer, DelayAfterPress(draws));
  }
  p[kPlayer].reacted = true;
}

bool Game::TurnCheck(Stage& stage) {
  // Once decided, the pot can't change hands in later checks. If two matching reactions arrive
  // between two checks, the lower index wins.
  if (!potDecided && symbol != 0)
    for (Participant& r : p)
      if (r.reacted && r.reaction == symbol) {
        r.tookPot = true;
        potDecided = true;
        break;
      }
  // The player's remaining time starts only when both others are done. The armed flag keeps
  // repeated checks from starting the timer again, and evaluationArmed does the same below.
  if (p[1].done && p[2].done && graceArmed) {
    graceArmed = false;
    stage.StartTimer(kTimerAnswer, kGraceMs);
  }
  if (stage.TimerExpired(kTimerAnswer) && !p[kPlayer].reacted) p[kPlayer].done = true;
  if (p[0].done && p[1].done && p[2].done && evaluationArmed) {
    stage.StopTimer(kTimerAnswer);
    evaluationArmed = false;
    stage.StartTimer(kTimerEvaluation, kEvaluationMs);
  }
  return stage.TimerExpired(kTimerEvaluation);
}

bool Game::ReminderStep(Stage& stage) {
  // The first call only starts the longer or shorter first wait; after that each expiry returns
  // true once and starts the regular interval. StartReactionTimers disarms it, so the next wait
  // begins anew.
  if (!reminderArmed) {
    reminderArmed = true;
    stage.StartTimer(kTimerReminder, kFirstReminderMs);
    return false;
  }
  if (!stage.TimerExpired(kTimerReminder)) return false;
  stage.StartTimer(kTimerReminder, kReminderMs);
  return true;
}

int Game::TakePot(Stage& stage) {
  // An undecided pot is left as it is and keeps growing in the next turn.
  if (!potDecided) return -1;
  int winner = -1;
  for (int k = 0; k < kParticipants; ++k) {
    Participant& r = p[static_cast<size_t>(k)];
    stage.SetFrame(r.potPile, 1);
    stage.Show(r.potPile, false);
    r.paid = 0;
    if (r.tookPot && winner < 0) winner = k;
    r.tookPot = false;
  }
  // The next turn decides its own pot.
  potDecided = false;
  if (winner < 0) return -1;
  // The pot is added before it is cleared below: a winner with 7 tokens and a pot of 5 ends with
  // 12.
  p[static_cast<size_t>(winner)].tokens += pot;
  ShowPile(winner, stage);
  stage.Sound(kSoundPotWon);
  pot = 0;
  return winner;
}

Game::DropOuts Game::DropOut(Stage& stage) {
  DropOuts d;
  // Has to be read before the loop takes anyone out. It tells whether all were still in, even if
  // nobody drops out now.
  d.first = InGame() == kParticipants;
  for (int k = 0; k < kParticipants; ++k) {
    Participant& r = p[static_cast<size_t>(k)];
    // Relies on TakePot having run: someone who paid the last token and won the pot has tokens
    // again and stays in.
    if (!r.inGame || r.tokens >= 1) continue;
    r.inGame = false;
    stage.Show(r.outMarker, true);
    d.out.push_back(k);
  }
  return d;
}

int Game::MatchOver() {
  if (InGame() > 1) return -1;
  active = false;
  int winner = kPlayer;
  for (int k = 0; k < kParticipants; ++k)
    if (p[static_cast<size_t>(k)].inGame) winner = k;
  // The winner is taken out as well, so a second call finds nobody and returns kPlayer. Keep the
  // result of the first call.
  p[static_cast<size_t>(winner)].inGame = false;
  return winner;
}

void Game::NextTurn(Stage& stage) {
  for (Participant& r : p) {
    r.reacted = false;
    r.reaction = 0;
  }
  stage.StartTimer(kTimerNextTurn, kNextTurnMs);
  for (Participant& r : p)
    if (r.inGame) r.done = false;
}

void Game::TakeAll(Stage& stage, bool leaveOne) {
  for (int k = 1; k < kParticipants; ++k) {
    Participant& r = p[static_cast<size_t>(k)];
    // With leaveOne a pile of 6 gives up 5 and keeps 1, while an empty pile gives nothing and
    // stays empty.
    const int32_t keep = leaveOne ? std::min(r.tokens, 1) : 0;
    p[kPlayer].tokens += r.tokens - keep;
    r.tokens = keep;
    ShowPile(k, stage);
  }
  ShowPile(kPlayer, stage);
}

void Game::TakeOne(int taker, Stage& stage) {
  if (!p[static_cast<size_t>(taker)].inGame) return;
  for (int k = 0; k < kParticipants; ++k) {
    if (k == taker) continue;
    Participant& r = p[static_cast<size_t>(k)];
    // A last token is never taken, so this can't push anyone out. Piles of 4 and 1 beside a taker
    // with 5 become 3, 1 and 6.
    if (r.tokens > 1) {
      --r.tokens;
      ++p[static_cast<size_t>(taker)].tokens;
      ShowPile(k, stage);
    }
  }
  ShowPile(taker, stage);
}

}  // namespace crystal
