// The crystal-ball game's rules with pinned draws on a recording stage.
#include "scenes/rules/CrystalBallRules.h"

#include <gtest/gtest.h>

#include "tests/fixtures/RecordingStage.h"
#include "tests/fixtures/ScriptedDraws.h"

using namespace crystal;
using fixtures::RecordingStage;
using fixtures::ScriptedDraws;

namespace {

Game Match(int difficulty = 2) {
  Game g;
  g.Prepare(difficulty);
  g.ResetMatch();
  g.active = true;
  return g;
}

}  // namespace

TEST(CrystalBallRules, TablesAndLayout) {
  const auto t = ParticipantTable();
  EXPECT_EQ(t[0].group, 0x100081u);
  EXPECT_EQ(t[1].group, 0x100083u);
  EXPECT_EQ(t[2].group, 0x100082u);
  EXPECT_EQ(t[0].reactionAnims[3], 0x20808u);
  EXPECT_EQ(t[1].reactionAnims[2], 0x2080Du);
  EXPECT_EQ(t[2].reactionAnims[3], 0x20815u);
  EXPECT_EQ(t[2].sounds[5], 0xD080Au);
  for (const Participant& p : t)
    for (uint32_t s : p.sounds) EXPECT_NE(s, 0xD080Eu);
  const DifficultyRow rows[4] = {{50, 50, 1200, 1300, 600, 600}, {65, 60, 1000, 1100, 600, 600},
                                 {75, 70, 800, 900, 600, 600}, {90, 90, 550, 550, 600, 600}};
  for (int d = 1; d <= 4; ++d) {
    EXPECT_EQ(RowFor(d).accuracy1, rows[d - 1].accuracy1);
    EXPECT_EQ(RowFor(d).accuracy2, rows[d - 1].accuracy2);
    EXPECT_EQ(RowFor(d).baseDelay1, rows[d - 1].baseDelay1);
    EXPECT_EQ(RowFor(d).baseDelay2, rows[d - 1].baseDelay2);
  }
  EXPECT_EQ(SymbolObject(0), 0x20822u);
  EXPECT_EQ(SymbolObject(1), 0x1080Du);
  EXPECT_EQ(SymbolObject(5), 0x10809u);
  const std::pair<uint32_t, int32_t> presses[] = {{0x10801, 5}, {0x10802, 2}, {0x10803, 4}, {0x10804, 3}, {kBall, 1}, {0xE0802, 0}};
  for (auto [id, r] : presses) EXPECT_EQ(PressReaction(id), r);
  EXPECT_EQ(TokenAt(0, 0), (Point{728, 59}));
  EXPECT_EQ(TokenAt(1, 5), (Point{685, 69}));
  EXPECT_EQ(TokenAt(2, 29), (Point{632, 129}));
  EXPECT_EQ(TokenAt(2, 45), TokenAt(2, 29)) << "a pile shows at most 30";
}

TEST(CrystalBallRules, SymbolDraw) {
  struct Case {
    std::vector<int32_t> draws;
    int32_t pot, tokens, symbol;
    size_t used;
  } cases[] = {
      {{999, 5, 3}, 2, 5, 3, 3},         // r 5 > pot: rand % 12 = 3
      {{999, 5, 7}, 2, 5, 0, 3},         // 7 counts as nothing
      {{999, 5, 11}, 2, 5, 0, 3},        // so does 11
      {{999, 5, 6, 2}, 2, 1, 3, 4},      // at one token a 0 is drawn again
      {{999, 2, 4}, 2, 5, 5, 3},         // r 2 not above pot 2: rand % 5 + 1
      {{999, 8, 0}, 7, 5, 0, 3},         // pot 7 and five tokens: the 0 stays
  };
  for (const Case& c : cases) {
    ScriptedDraws d(c.draws);
    EXPECT_EQ(DrawSymbol(d, c.pot, c.tokens), c.symbol) << c.draws[2];
    EXPECT_EQ(d.Used(), c.used);
  }
  // A pot of 8 or more always shows a symbol (r can never be above it).
  ScriptedDraws d{0, 8, 4};
  EXPECT_EQ(DrawSymbol(d, 8, 5), 5);
}

TEST(CrystalBallRules, ComputerReactionsByDifficulty) {
  struct Case {
    int d;
    int32_t draw, symbol, pot, own, player, reaction;
  } cases[] = {
      {1, 49, 3, 0, 10, 10, 3},  {1, 50, 3, 0, 10, 10, -1}, {4, 89, 3, 0, 10, 10, 3},  {4, 90, 3, 0, 10, 10, -1},
      {2, 70, 2, 2, 10, 10, 2},  // 70 - 10 < 65
      {1, 100, 0, 0, 10, 10, 0},  // symbol 0: no reaction
      {1, 100, 4, 0, 1, 10, 4},   // one token left: always right
      {1, 100, 4, 0, 10, 1, 4},   // the player almost out: always right
  };
  for (const Case& c : cases) {
    ScriptedDraws d{c.draw, 1};
    const int32_t accuracy = RowFor(c.d).accuracy1;
    const int32_t r = ComputerReaction(d, c.symbol, c.pot, c.own, c.player, accuracy);
    if (c.reaction < 0) {
      EXPECT_EQ(r, 2) << "a wrong draw: 1 % 5 + 1";
      EXPECT_EQ(d.Used(), 2u);
    } else {
      EXPECT_EQ(r, c.reaction) << c.d << " " << c.draw;
      EXPECT_EQ(d.Used(), 1u);
    }
  }
}

TEST(CrystalBallRules, DelaysAndThePress) {
  Game g = Match(3);
  RecordingStage s;
  g.symbol = 2;
  // Extra delay 1 is 0 until participant 1 first reacts; extra 2 is drawn
  // at every turn start.
  ScriptedDraws d{100, 250, 70, 1, 30};
  g.StartReactionTimers(d, s);
  EXPECT_EQ(s.timers[kTimerReaction1].due, 800);
  EXPECT_EQ(s.timers[kTimerReaction2].due, 900 + 100);
  s.now = 800;
  g.React(1, d);
  EXPECT_EQ(g.extra1, 250) << "drawn when it reacts";
  g.p[1].reacted = false;
  g.StartReactionTimers(d, s);
  EXPECT_EQ(s.timers[kTimerReaction1].due, 800 + 800 + 250) << "used from the next turn";
  // Symbol 0: 50 ms, even when participant 2 is out its extra is drawn.
  Game h = Match(1);
  RecordingStage t;
  h.symbol = 0;
  h.p[2].inGame = false;
  ScriptedDraws e{42};
  h.StartReactionTimers(e, t);
  EXPECT_EQ(t.timers[kTimerReaction1].due, 50);
  EXPECT_FALSE(t.Running(kTimerReaction2));
  EXPECT_EQ(h.extra2, 42);
  // The player's press restarts the computer timers of those yet to react.
  Game k = Match(2);
  RecordingStage u;
  k.symbol = 4;
  ScriptedDraws f{0, 10, 350};
  k.StartReactionTimers(f, u);
  u.now = 100;
  k.PlayerPressed(4, f, u);
  EXPECT_EQ(u.timers[kTimerReaction1].due, 100 + 160);
  EXPECT_EQ(u.timers[kTimerReaction2].due, 100 + 500);
  EXPECT_TRUE(k.p[0].reacted);
  EXPECT_EQ(k.p[0].reaction, 4);
}

TEST(CrystalBallRules, PotCommentsAndTurnTiming) {
  // The lowest index with the right reaction takes the pot.
  Game g = Match();
  RecordingStage s;
  g.symbol = 3;
  g.pot = 3;
  g.p[2].reacted = true, g.p[2].reaction = 3;
  g.p[1].reacted = true, g.p[1].reaction = 3;
  g.p[0].reacted = true, g.p[0].reaction = 2;
  g.TurnCheck(s);
  EXPECT_TRUE(g.p[1].tookPot);
  EXPECT_FALSE(g.p[2].tookPot);
  g.p[1].tokens = 8;
  EXPECT_EQ(g.TakePot(s), 1);
  EXPECT_EQ(g.p[1].tokens, 11);
  EXPECT_EQ(g.pot, 0);
  EXPECT_FALSE(g.potDecided);
  EXPECT_EQ(PotLine(0), 373);
  EXPECT_EQ(PotLine(1), 406);
  EXPECT_EQ(PotLine(2), 427);
  // Symbol 0 decides nothing; the pot stays.
  Game h = Match();
  h.symbol = 0;
  h.pot = 2;
  h.p[0].reacted = true, h.p[0].reaction = 0;
  h.TurnCheck(s);
  EXPECT_EQ(h.TakePot(s), -1);
  EXPECT_EQ(h.pot, 2);

  const struct {
    int32_t symbol;
    bool reacted;
    int32_t reaction, line;
  } comments[] = {{1, false, 0, 387}, {0, true, 1, 587}, {0, false, 0, 0},  {1, true, 2, 385}, {2, true, 1, 383},
                  {3, true, 1, 386},  {4, true, 1, 384}, {5, true, 1, 382}, {4, true, 4, 0}};
  for (const auto& c : comments) EXPECT_EQ(PlayerComment(c.symbol, c.reacted, c.reaction), c.line) << c.symbol;

  // Both computers done: 500 ms grace, then everyone done: 50 ms.
  Game k = Match();
  RecordingStage t;
  k.symbol = 2;
  k.graceArmed = k.evaluationArmed = true;
  k.p[1].done = k.p[2].done = true;
  EXPECT_FALSE(k.TurnCheck(t));
  EXPECT_EQ(t.timers[kTimerAnswer].due, 500);
  t.now = 499;
  EXPECT_FALSE(k.TurnCheck(t));
  t.now = 500;
  EXPECT_FALSE(k.TurnCheck(t));
  EXPECT_TRUE(k.p[0].done) << "the answer time ran out";
  EXPECT_EQ(t.timers[kTimerEvaluation].due, 550);
  t.now = 550;
  EXPECT_TRUE(k.TurnCheck(t));

  // The reminder: 2 s after the first waiting event, then every 12 s.
  Game r = Match();
  RecordingStage u;
  EXPECT_FALSE(r.ReminderStep(u));
  u.now = 1999;
  EXPECT_FALSE(r.ReminderStep(u));
  u.now = 2000;
  EXPECT_TRUE(r.ReminderStep(u));
  u.now = 13999;
  EXPECT_FALSE(r.ReminderStep(u));
  u.now = 14000;
  EXPECT_TRUE(r.ReminderStep(u));
}

TEST(CrystalBallRules, PaymentDropOutsAndTheMatchEnd) {
  // A participant without tokens passes the turn to the next one still in,
  // which plays it without paying.
  Game g = Match();
  RecordingStage s;
  g.current = 1;
  g.p[1].tokens = 0;
  g.p[2].inGame = false;
  const Game::Payer payer = g.Pay(s);
  EXPECT_EQ(payer.k, 0);
  EXPECT_FALSE(payer.fromPile);
  EXPECT_EQ(g.p[0].tokens, 10);
  g.current = 0;
  const Game::Payer paying = g.Pay(s);
  EXPECT_TRUE(paying.fromPile);
  EXPECT_EQ(g.p[0].tokens, 9);
  EXPECT_FALSE(s.IsShown(0x1080E + 9));
  g.Paid(0, s);
  EXPECT_EQ(g.pot, 1);
  EXPECT_EQ(s.frame[0x20802], 1);
  EXPECT_TRUE(s.Sounded(kSoundPaid));

  // Drop-outs: the player first; both computers at once; a second one.
  {
    Game h = Match();
    RecordingStage t;
    h.p[0].tokens = 0;
    const auto d = h.DropOut(t);
    EXPECT_EQ(d.out, std::vector<int>{0});
    EXPECT_TRUE(d.first);
    EXPECT_EQ(DropOutLine(0), 392);
  }
  {
    Game h = Match();
    RecordingStage t;
    h.p[1].tokens = h.p[2].tokens = 0;
    const auto d = h.DropOut(t);
    EXPECT_EQ(d.out, (std::vector<int>{1, 2}));
    EXPECT_TRUE(d.first) << "both say their lines";
    EXPECT_TRUE(t.IsShown(0x10807));
    EXPECT_TRUE(t.IsShown(0x10808));
    EXPECT_EQ(h.MatchOver(), 0);
    EXPECT_FALSE(h.active);
    EXPECT_EQ(MatchLine(0, true), 377);
    EXPECT_EQ(MatchLine(0, false), 381);
    EXPECT_EQ(MatchLine(1, false), 411);
    EXPECT_EQ(MatchLine(2, true), 431);
  }
  {
    Game h = Match();
    RecordingStage t;
    h.p[2].inGame = false;
    h.p[0].tokens = 0;
    const auto d = h.DropOut(t);
    EXPECT_FALSE(d.first);
    EXPECT_EQ(h.MatchOver(), 1);
  }
  // The next participant skips those out; out ones stay done.
  Game n = Match();
  RecordingStage t;
  EXPECT_EQ(n.NextAfter(1), 2);
  EXPECT_EQ(n.NextAfter(2), 0);
  n.p[2].inGame = false;
  n.p[2].done = true;
  EXPECT_EQ(n.NextAfter(1), 0);
  n.p[0].inGame = false;
  EXPECT_EQ(n.NextAfter(1), 1);
  n.p[0].inGame = true;
  n.p[0].done = n.p[1].done = true;
  n.NextTurn(t);
  EXPECT_FALSE(n.p[0].done);
  EXPECT_TRUE(n.p[2].done);
  EXPECT_EQ(t.timers[kTimerNextTurn].due, 100);
}

TEST(CrystalBallRules, CheatWords) {
  struct Case {
    const char* word;
    std::array<int32_t, 3> before, after;
  } cases[] = {
      {"zimpoqu", {10, 7, 3}, {20, 0, 0}},   {"yarblicket", {10, 7, 3}, {18, 1, 1}},
      {"yarblicket", {5, 0, 1}, {5, 0, 1}},  // nothing from nothing
      {"yq", {10, 7, 3}, {9, 9, 2}},          {"yq", {1, 7, 1}, {1, 7, 1}},
      {"wx", {10, 7, 3}, {9, 6, 5}},          {"zx", {10, 7, 3}, {12, 6, 2}},
  };
  for (const Case& c : cases) {
    Game g = Match();
    RecordingStage s;
    for (int k = 0; k < 3; ++k) g.p[static_cast<size_t>(k)].tokens = c.before[static_cast<size_t>(k)];
    g.ShowAllPiles(s);
    const std::string w = c.word;
    if (w == "zimpoqu") g.TakeAll(s, false);
    if (w == "yarblicket") g.TakeAll(s, true);
    if (w == "yq") g.TakeOne(1, s);
    if (w == "wx") g.TakeOne(2, s);
    if (w == "zx") g.TakeOne(0, s);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g.p[static_cast<size_t>(k)].tokens, c.after[static_cast<size_t>(k)]) << w << " " << k;
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < kPileTokens; ++i)
        EXPECT_EQ(s.IsShown(g.p[static_cast<size_t>(k)].firstToken + static_cast<uint32_t>(i)),
                  i < c.after[static_cast<size_t>(k)]);
  }
  // A taker out of the game takes nothing.
  Game g = Match();
  RecordingStage s;
  g.p[1].inGame = false;
  g.TakeOne(1, s);
  EXPECT_EQ(g.p[0].tokens, 10);
}
