#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "scenes/DrawSource.h"
#include "scenes/rules/Stage.h"

// The crystal-ball game without its scene: three participants with piles of
// tokens pay into a pot in turn; the ball shows a symbol asking for a
// reaction, or nothing; the first right reaction takes the pot. The symbol,
// reaction and delay rules, the pot, the comments, drop-outs and the match's
// end, the turn order, the token layout, the reminder and the cheat words.
namespace crystal {

constexpr int kPlayer = 0;
constexpr int kParticipants = 3;
constexpr int kPileTokens = 30;
constexpr int32_t kStartTokens = 10;
constexpr uint32_t kBall = 0xE0801;
constexpr uint32_t kTurnRegion = 0xE0803;
constexpr uint32_t kSoundSymbol0 = 0xD0801, kSoundPaid = 0xD080F, kSoundPotWon = 0xD0810;
constexpr uint32_t kTimerNextTurn = 0xF0001, kTimerReaction1 = 0xF0002, kTimerReaction2 = 0xF0003,
                   kTimerAnswer = 0xF0005, kTimerReminder = 0xF0006, kTimerEvaluation = 0xF0007;
constexpr int32_t kFirstReminderMs = 2000, kReminderMs = 12000;
constexpr int32_t kGraceMs = 500, kEvaluationMs = 50, kSymbol0DelayMs = 50, kNextTurnMs = 100;

struct Participant {
  uint32_t group = 0;
  std::array<uint32_t, 6> reactionAnims{};
  int32_t reaction = 0;
  bool reacted = false;
  bool done = false;
  bool tookPot = false;
  uint32_t firstToken = 0;
  int32_t tokens = kStartTokens;
  uint32_t potPile = 0;
  int32_t paid = 0;
  uint32_t outMarker = 0;
  bool inGame = true;
  uint32_t payAnim = 0;
  bool paying = false;
  std::array<uint32_t, 6> sounds{};
};
// The three records as a visit starts them.
std::array<Participant, kParticipants> ParticipantTable();

struct DifficultyRow {
  int32_t accuracy1 = 50, accuracy2 = 50, baseDelay1 = 1200, baseDelay2 = 1300, spread1 = 600, spread2 = 600;
};
DifficultyRow RowFor(int difficulty);

// What the ball shows for symbol 0..5.
uint32_t SymbolObject(int32_t symbol);

// The symbol of a turn: one draw dropped first; a 0 is not shown to a
// participant with at most one token or over a pot of 8 or more.
int32_t DrawSymbol(DrawSource& draws, int32_t pot, int32_t currentTokens);
// A computer participant's reaction to the symbol.
int32_t ComputerReaction(DrawSource& draws, int32_t symbol, int32_t pot, int32_t ownTokens, int32_t playerTokens,
                         int32_t accuracy);
// A press on a prop or the ball: the reaction it gives (0: none).
int32_t PressReaction(uint32_t objectId);
// Delay of a computer reaction in this turn.
int32_t ReactionDelay(int32_t symbol, int32_t base, int32_t extra);
int32_t ExtraDelay(DrawSource& draws, int32_t spread);
// A computer participant's timer after the player's press.
int32_t DelayAfterPress(DrawSource& draws);
// What is said about the player's reaction (0: nothing).
int32_t PlayerComment(int32_t symbol, bool reacted, int32_t reaction);
// Where token i of pile k stands (i kept to the pile's 30).
struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
Point TokenAt(int pile, int i);
// Lines: the pot won, the first drop-out, the match won (story or free play).
int32_t PotLine(int winner);
int32_t DropOutLine(int participant);
int32_t MatchLine(int winner, bool story);

struct Game {
  std::array<Participant, kParticipants> p = ParticipantTable();
  DifficultyRow row;
  int32_t symbol = 0;
  bool newMatchPending = false;
  bool turnRequest = false;
  bool potDecided = false;
  int current = 1;
  int32_t pot = 0;
  bool active = false;
  bool turnRunning = false;
  bool reminderArmed = false;
  int32_t extra1 = 0, extra2 = 0;
  bool graceArmed = false, evaluationArmed = false;

  // Enter: the records and the difficulty (extra delay 1 survives visits).
  void Prepare(int difficulty);
  // The first event after a match start.
  void ResetMatch();
  int InGame() const;
  // The next participant still in the game after k.
  int NextAfter(int k) const;

  // The pile of k shown from its count (tokens 0..tokens-1, the rest hidden).
  void ShowPile(int k, Stage& stage) const;
  void ShowAllPiles(Stage& stage) const;

  // Turn start, the payer: k pays a token when it has one; one without
  // passes the turn to the next in the game, which plays without paying.
  struct Payer {
    int k = 1;
    bool fromPile = true;  // a token left its pile (the pot gains only then)
  };
  Payer Pay(Stage& stage);
  // The payment at the pay animation's frame 3.
  void Paid(int k, Stage& stage);
  // After the symbol: both computer timers started.
  void StartReactionTimers(DrawSource& draws, Stage& stage);
  // A computer participant's timer ran out: its reaction (the scene shows it).
  int32_t React(int k, DrawSource& draws);
  // The player's press: the computer timers of those yet to react restarted.
  void PlayerPressed(int32_t reaction, DrawSource& draws, Stage& stage);
  // Each event while a turn runs: true when the evaluation is due.
  bool TurnCheck(Stage& stage);
  // The waiting player: the reminder; true when line 402 is due.
  bool ReminderStep(Stage& stage);

  // Evaluation parts. The pot to its taker (-1: nobody took it).
  int TakePot(Stage& stage);
  // Participants out of tokens leave the game; the first drop-out of the
  // match has its line said.
  struct DropOuts {
    std::vector<int> out;
    bool first = false;
  };
  DropOuts DropOut(Stage& stage);
  // Two out: the match is over; returns the remaining one (taken out too),
  // else -1.
  int MatchOver();
  // Reactions cleared, done cleared for those still in.
  void NextTurn(Stage& stage);

  // Cheat words.
  void TakeAll(Stage& stage, bool leaveOne);  // zimpoqu, yarblicket
  // `taker` takes one token each from the two others while they hold more
  // than one (yq, wx, zx).
  void TakeOne(int taker, Stage& stage);
};

}  // namespace crystal
