#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "scenes/DrawSource.h"

// The board race without its scene: the spinner, the tasks and their
// tables, the board and its special squares, the pieces and their walk, the
// opponents' chances, the turn order and the race result. Pure logic: every
// random number comes through RaceDraws, every object id is a number.
namespace boardrace {

enum BoardRaceState : int32_t {
  RACE_IDLE = 0,
  RACE_SPIN = 1,
  RACE_TASK = 2,
  RACE_OPPONENT_TURN = 3,
  RACE_WALK = 4,
  RACE_SKIP = 5,
};

enum SpinOutcome : int32_t {
  SPIN_YES_NO = 0,
  SPIN_PICTURES_1 = 1,
  SPIN_PICTURES_2 = 2,
  SPIN_PICTURES_3 = 3,
  SPIN_SKIP_TWO = 4,
};

// The player's task, step by step.
enum TaskSubState : int32_t {
  TASK_ASK = 0,        // wait for the outcome line, ask the question
  TASK_SHOW = 1,       // show the choices and the repeat button
  TASK_ANSWER = 2,     // the player picks a choice
  TASK_CLEAR = 3,      // hide the choices
  TASK_DECIDE = 4,     // move, or offer the step cards
  TASK_PICK_CARD = 5,  // the player picks a step card
  TASK_WALK = 6,       // the cards go, the walk starts
};

enum SquareKind : int32_t {
  SQUARE_ADVANCE = 0,
  SQUARE_RETREAT = 1,
  SQUARE_BONUS_PICK = 2,
  SQUARE_PENALTY_PICK = 3,
  SQUARE_PLAIN = 4,
};

constexpr int kPieces = 3;
constexpr int kSquares = 24;
constexpr uint32_t kLastSquare = 23;
constexpr int32_t kStruck = 3;         // a piece's status while it misses turns
constexpr uint32_t kSkipLength = 1;    // turns the penalty counts before it ends
constexpr int32_t kHandicapStep = 20;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// ---- random numbers -----------------------------------------------------------

// What a draw is for. Every draw of the race names one, so a test can pin
// the draws of one purpose and leave the rest to the generator.
enum class Draw : int {
  Shuffle,
  Layout,
  Spin,
  ColumnOrder,
  StepOrder,
  OpponentAnswer,
  OpponentPick,
  Landing,
  PenaltyPieces,
  OverlayFrame,
  Count,
};

// The race's one way to a random number: by default one draw of the scenes'
// source (SceneDraws(), or the source given) per call, in the order the race
// asks. A pinned draw of a purpose replaces the source's draw for it (the
// source is not drawn then); pins of a purpose are used up in order.
class RaceDraws {
 public:
  RaceDraws() = default;
  explicit RaceDraws(DrawSource* source) : source_(source) {}
  // "A random number modulo n" (0 for n < 1, with no draw).
  int32_t Modulo(Draw purpose, int32_t n);
  void Pin(Draw purpose, std::vector<int32_t> draws);
  void ClearPins();
  size_t PinnedLeft(Draw purpose) const { return pins_[Index(purpose)].size(); }
  // Draws taken per purpose since the last ClearPins (pinned or not).
  uint32_t Taken(Draw purpose) const { return taken_[Index(purpose)]; }

 private:
  static size_t Index(Draw d) { return static_cast<size_t>(d); }
  DrawSource* source_ = nullptr;
  std::array<std::deque<int32_t>, static_cast<size_t>(Draw::Count)> pins_{};
  std::array<uint32_t, static_cast<size_t>(Draw::Count)> taken_{};
};

// `count` distinct numbers below n, each drawn modulo n and drawn again
// while it was taken. A source that keeps repeating itself (a test's script
// past its end) is cut short after many redraws: the lowest free number is
// taken then, so the race never hangs on it.
std::vector<uint32_t> DrawDistinct(RaceDraws& draws, Draw purpose, uint32_t n, uint32_t count);
constexpr int kRedrawLimit = 1000;

// ---- tasks ----------------------------------------------------------------------

int32_t ClampDifficulty(int32_t difficulty);  // 1..4
// The table set of a difficulty: 0 for 1, 1 for 2, 2 for 3 and 4.
int DifficultySet(int32_t difficulty);

constexpr uint32_t kTables = 4;  // yes/no, pictures 1-3, by outcome
uint32_t TableRows(int32_t outcome);
// The question's line for a row, 0 when the table has none.
uint32_t QuestionLine(int32_t outcome, int32_t difficulty, uint32_t row);
uint32_t OutcomeLine(int32_t outcome);

// The working tables, filled at the scene's start for the difficulty then.
struct TaskTables {
  int32_t difficulty = 1;
  uint32_t choiceCount = 3;  // of a picture task
  std::array<uint8_t, 25> yesNo{};  // 1: the first answer picture is right
  std::array<std::array<uint8_t, 5>, 20> pictures1{};
  std::array<std::array<uint8_t, 5>, 15> pictures2{};
  std::array<std::array<uint8_t, 5>, 15> pictures3{};
  std::array<uint32_t, 2> skills{};  // opponents 1 and 2
  const std::array<uint8_t, 5>& Row(int32_t outcome, uint32_t row) const;
};
TaskTables MakeTaskTables(int32_t difficulty);

// The rows of each table in a random order, drawn at every race start, and
// where the next task of each table is taken.
struct TaskDeck {
  std::array<std::vector<uint32_t>, kTables> order;
  std::array<uint32_t, kTables> next{};
};
void ShuffleDeck(TaskDeck& deck, RaceDraws& draws);
// The row of the next task of the outcome's table; the index wraps.
uint32_t TakeRow(TaskDeck& deck, int32_t outcome);

constexpr uint32_t kYesId = 0x2073C;  // the first yes/no answer picture
constexpr uint32_t kNoId = 0x2073B;
constexpr uint32_t kPictureBase = 0x10700;  // answer picture n is base + n

struct Task {
  int32_t outcome = SPIN_YES_NO;
  uint32_t row = 0;
  uint32_t questionLine = 0;
  uint32_t rightAnswer = 0;
  uint32_t choiceCount = 0;
  uint32_t layout = 0;  // 0 yes/no, 1 three choices, 2 five
  std::array<uint32_t, 5> choices{};
};
Task PrepareTask(const TaskTables& tables, TaskDeck& deck, int32_t outcome, RaceDraws& draws);

// Where the task's objects stand, the noted scroll x added.
Point CardFramePos(uint32_t layout, uint32_t k, int32_t scroll);
Point ChoicePos(uint32_t layout, uint32_t k, int32_t scroll);
Point MarkPos(uint32_t layout, uint32_t k, int32_t scroll);
// Right of the last choice; the yes/no task has no frames, so its button
// follows the picture row.
Point RepeatButtonPos(uint32_t layout, uint32_t choiceCount, int32_t scroll);
Point StepCardPos(uint32_t place, int32_t scroll);
Point StepNumberPos(Point card);

// ---- spinner --------------------------------------------------------------------

constexpr uint32_t kSpinnerFrames = 24;
constexpr uint32_t kFinalDelay = 92;
constexpr uint32_t kLaps = 3;
constexpr uint32_t kDelayStep = 1;

// The segment under the pointer when the spin stops (1..12) from a draw
// modulo 13; the penalty's segment 2 comes twice as often, never while a
// penalty lasts.
uint32_t SpinSegment(int32_t drawnModulo13, bool skipActive);
inline uint32_t SpinTarget(uint32_t segment) { return 2 * segment - 1; }
// The first delay, so that the spin stops exactly on the target.
uint32_t SpinStartDelay(uint32_t current, uint32_t target);
int32_t OutcomeOfFrame(uint32_t target);

struct Spinner {
  uint32_t frame = 1;
  uint32_t target = 0;
  uint32_t delay = 0;
};
// One expiry of the spinner's timer: true while it spins on (a tick and a
// frame step), false when it stopped on the target.
bool SpinTick(Spinner& s);

// ---- moves ----------------------------------------------------------------------

// A step card k (0-2 for 1-3 squares) picked on square `to`.
uint32_t ForwardCardTarget(uint32_t to, uint32_t k);
uint32_t BackwardCardTarget(uint32_t to, uint32_t k);

// The landing on an advance or retreat square with the drawn r (0-2): the
// steps taken (the number shown and the line said use them), the square.
struct Landing {
  uint32_t steps = 0;
  uint32_t to = 0;
  uint32_t line = 0;
};
Landing AdvanceLanding(uint32_t to, uint32_t r);
Landing RetreatLanding(uint32_t to, uint32_t r);
constexpr uint32_t kBonusLine = 149;
constexpr uint32_t kPenaltyLine = 151;

// ---- opponents and result --------------------------------------------------------

// An opponent's chance in percent. handicap: its story variable.
int32_t OpponentChance(int32_t skill, bool story, int32_t handicap, uint32_t own, uint32_t player);
inline bool OpponentRight(int32_t chance, int32_t drawnModulo100) { return drawnModulo100 + 1 <= chance; }
// After a lost story race: the handicap grows by the step while the chance
// left before the distance rule is at least twice the step. Signed, so a
// value above the skill (a tampered savegame) stays as it is.
int32_t RaiseHandicap(int32_t skill, int32_t handicap);

struct RaceResult {
  uint32_t line = 0;
  bool setWon = false;          // the story's "won alone" variable := 1
  bool raiseHandicaps = false;  // before the line
};
RaceResult ResultOf(uint32_t winners, bool playerWinner, bool story);

// ---- turn order -------------------------------------------------------------------

struct TurnFields {
  uint32_t current = 0;
  std::array<int32_t, kPieces> status{};
  uint32_t skipTurns = 0;
  int32_t skipActive = 0;
};

struct TurnPlan {
  bool cycleEnd = false;     // the winners are counted before the turn
  uint32_t next = 0;         // the piece whose turn follows
  bool penaltyEnds = false;  // then the player's turn follows instead
  bool playerPause = false;  // the penalty counted a turn with the player struck
};
TurnPlan PlanTurn(const TurnFields& f);
// The plan's effect on the fields: the next piece, the penalty's count, its
// end (everyone free, the player next).
void ApplyTurn(TurnFields& f, const TurnPlan& plan);
// The piece the penalty spared (the last unstruck one).
uint32_t SparedPiece(const TurnFields& f);
std::array<uint32_t, 2> DrawStruckPieces(RaceDraws& draws);
uint32_t DrawOverlayFrame(RaceDraws& draws);

// ---- board and pieces ------------------------------------------------------------

struct Lane {
  std::array<int32_t, kSquares> x{};  // background x of the squares
  int32_t startY = 0;
  int32_t endY = 0;
  int32_t xOffset = 0;
  int32_t yOffset = 0;
};
const Lane& LaneGeometry(uint32_t lane);

// The kinds laid out on every lane, in the order they are placed.
extern const std::array<SquareKind, 8> kSpecialOrder;

constexpr uint32_t kSquareSpriteBase = 0x107AF;
constexpr uint32_t kSquareDataBase = 0x40701;
constexpr int kLayoutRestarts = 100;

struct Board {
  std::array<std::array<int32_t, kSquares>, kPieces> kind;
  std::array<std::array<uint32_t, kSquares>, kPieces> sprite;
  uint32_t spriteCounter = 0;
  Board() { Clear(); }
  void Clear();
};
// Squares a special square may take: 1-21, itself and both neighbours plain.
std::vector<uint32_t> EligibleSquares(const std::array<int32_t, kSquares>& kinds);
// Places eight special squares per lane, each drawn among the eligible ones.
// A lane left without room clears the board and starts again; after many
// restarts (or when `timedOut` says so too often) a fixed layout is taken.
// Returns the restarts.
int LayOutBoard(Board& board, RaceDraws& draws, const std::function<bool()>& timedOut = {});

struct RacePiece {
  uint32_t container = 0;
  uint32_t walkRight = 0, walkLeft = 0, idle = 0, pose = 0, wrongAnswer = 0, winning = 0;
  uint32_t forwardNumbers = 0, backwardNumbers = 0, rightMark = 0, wrongMark = 0, overlay = 0, strike = 0;
  int32_t x = 0, y = 0, targetX = 0, direction = 0;
  int32_t startX = 0, startY = 0, laneWidth = 0, laneRise = 0;
  std::array<int32_t, kSquares> laneX{};
  Point forwardNumberOffset, backwardNumberOffset, squareOffset, rightMarkOffset, wrongMarkOffset,
      overlayOffset, strikeOffset;
  uint32_t to = 0, from = 0;
  int32_t answeredRight = 0, winner = 0;
  uint32_t skill = 0;
  int32_t status = 0;
};
RacePiece MakePiece(uint32_t p, int32_t difficulty);
void ResetPiece(RacePiece& piece);
// y on the lane for an x counted from 0.
int32_t LaneY(const RacePiece& piece, int32_t x);
Point SquareSpritePos(const RacePiece& piece, uint32_t square);

// A square sprite the layout makes, in lane-then-square order; the ids are
// written into the board.
struct SquareSprite {
  uint32_t id = 0;
  uint32_t data = 0;
  uint32_t lane = 0;
  uint32_t square = 0;
  Point at;
};
std::vector<SquareSprite> MakeSquareSprites(Board& board, const std::array<RacePiece, kPieces>& pieces);

// The animations of a piece, as the scene creates them.
struct PieceAnimation {
  uint32_t id = 0;
  uint32_t data = 0;
  uint8_t rate = 0;       // 0: the sheet's own
  uint32_t playCount = 0; // 0: endless
  bool pingPong = false;
  bool translucent = false;
  uint16_t order = 0;
};
constexpr uint32_t kPieceBase = 0x2070B;
constexpr uint32_t kPieceStride = 0xE26;
constexpr uint32_t kContainerBase = 0x100072;
std::array<PieceAnimation, 16> PieceAnimations(uint32_t p);

// Sets the walk's target square.
void AimAt(RacePiece& piece, uint32_t square, int32_t direction);
// One pixel of a walk: the squares used up on the way (their sprites, in
// lane order), or the arrival.
struct WalkStep {
  bool arrived = false;
  std::vector<uint32_t> usedUp;
};
WalkStep StepWalk(RacePiece& piece, Board& board, uint32_t lane);

// ---- cheat words and effects --------------------------------------------------

struct CheatWord {
  const char* word;
  bool relative;
  uint32_t value;
};
extern const std::array<CheatWord, 5> kCheatWords;
uint32_t CheatSquare(const CheatWord& w, uint32_t to);

// Alpha of a mark or number on its frame (transparency grows as it plays).
inline int32_t PlayAlpha(int32_t frame, int32_t factor) { return (frame - 1) * factor; }
constexpr uint32_t kFadePeriodMs = 40;
constexpr uint32_t kFadeSteps = 10;
constexpr int32_t kFadeAlphaStep = 10;
// The footstep sound a walk frame asks for (0: none).
uint32_t FootstepSound(uint32_t piece, int32_t frame);

}  // namespace boardrace
