// The engine's answers: conversations, responses to actions, effects, the hub
// stack, missing data and the savegame round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "adventure/CGame.h"
#include "adventure/CStateMachine.h"
#include "tests/dialog/DialogTestSupport.h"

namespace {

constexpr uint32_t kPond = 0x10105;
constexpr uint32_t kKey = 0xA2201;

class DialogEngineTest : public testing::Test {
 protected:
  DialogEngineTest() : engine(&state) {
    // Effects on undeclared variables are dropped, so both ids have to exist before a conversation
    // can set them.
    state.DeclareVariable(0x10101, 0);
    state.DeclareVariable(0x10102, 0);
    ParseContent(engine, fixtures::SampleK41());
  }

  // The node ids of the result's entries, in order.
  std::vector<uint32_t> Ids() const {
    // There is one entry per line and not per node, so a node with two lines appears twice, as in
    // {7, 7}.
    std::vector<uint32_t> ids;
    for (int i = 0; i < result.count; ++i) ids.push_back(result.entries[i].nodeId);
    return ids;
  }
  // What a control does when the lines of the current entry have been spoken
  // or an option was chosen: continue from that node.
  void Continue(uint32_t type, int entry = 0) {
    // The result is input as well as output: the engine reads the node to go on from here and then
    // overwrites the rest with its answer. The lines of one node share its id, so for them the
    // choice of entry makes no difference.
    result.nodeId = result.entries[entry].nodeId;
    ASSERT_EQ(engine.HandleRequest(0, type, 0, 0, &result), 1);
  }

  // Declared before the engine, which is constructed with its address.
  CStateMachine state;
  CDialogEngine engine;
  DialogResult result;
};

TEST_F(DialogEngineTest, ConversationWalksThroughItsChoicesAndEffects) {
  // Conversation 1 is object 101; its first candidate is closed, so node 2 opens.
  ASSERT_EQ(engine.HandleRequest(101, DIALOG_REQUEST_SLOT2, 0, 0, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_LINES);
  ASSERT_EQ(result.count, 2);
  EXPECT_EQ(result.entries[0].text, "Hello, Brokel!");
  EXPECT_EQ(result.entries[1].text, "Nice weather today.");
  EXPECT_EQ(result.entries[1].lineIndex, 1);
  EXPECT_EQ(result.entries[1].speechId, 0x02010002u);
  EXPECT_EQ(result.entries[0].commandKind, DIALOG_COMMAND_CHARACTER);
  EXPECT_EQ(result.entries[0].commandValue, 0x20101);
  EXPECT_EQ(result.red, 255);
  EXPECT_EQ(result.green, 200);
  EXPECT_EQ(result.blue, 100);
  // The cursor holds the index of the candidate that answered. Candidate 0, node 1, is closed, so
  // it is 1.
  EXPECT_EQ(engine.FindObject(101)->slot2.cursor, 1);

  Continue(DIALOG_REQUEST_SPOKEN, 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_CHOICES);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(result.entries[2].text, "Goodbye!");
  EXPECT_EQ(result.entries[2].speechId, 0x01010005u);
  EXPECT_EQ(result.entries[0].commandKind, DIALOG_COMMAND_HERO_MOOD0);
  EXPECT_EQ(result.red, 70);  // the last option's colour
  // Node 2 offered the choices and is now the hub to which a finished branch returns.
  EXPECT_EQ(engine.CurrentHub(), 2u);

  // Option 3: its effect, then the answer, an event line.
  ASSERT_EQ(engine.FillTextRecord(3, &result), 1);
  Continue(DIALOG_REQUEST_CHOSEN);
  EXPECT_EQ(state.GetVariable(0x10101), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_LINES);
  EXPECT_EQ(Ids(), std::vector<uint32_t>{6});
  EXPECT_EQ(result.entries[0].commandKind, DIALOG_COMMAND_CHARACTER_EVENT);

  // The branch runs dry: back at the hub without the chosen option.
  Continue(DIALOG_REQUEST_SPOKEN);
  // Node 6 has no way on, so the engine goes back to hub 2 and offers its links again, leaving out
  // node 3, which was marked visited when it was chosen.
  EXPECT_EQ(result.state, DIALOG_RESULT_CHOICES);
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{4, 5}));

  // Option 4 opens the key's answer and closes the other one.
  ASSERT_EQ(engine.FillTextRecord(4, &result), 1);
  Continue(DIALOG_REQUEST_CHOSEN);
  EXPECT_EQ(engine.IsNodeEnabled(12), 1);
  EXPECT_EQ(engine.IsNodeEnabled(13), 0);
  // Two entries for one node, because its text has two lines.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{7, 7}));

  // Node 7 leads to a silent node; following it sets a variable and an object
  // value, then the hub offers its last option, still as a choice.
  Continue(DIALOG_REQUEST_SPOKEN, 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_SILENT);
  // A silent node has no lines, yet entry 0 still carries its id. That is what allows the next
  // Continue to go on from node 8.
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.entries[0].nodeId, 8u);
  Continue(DIALOG_REQUEST_SPOKEN);
  // These effects belong to node 8 and take place when the conversation goes on from it, not when
  // it is reached.
  EXPECT_EQ(state.GetVariable(0x10102), 1);
  EXPECT_EQ(engine.FindObject(101)->value, 2);
  // At a hub a lone remaining option is still offered as a choice. A single open link of a node
  // that has not offered choices is spoken straight away instead, as the test of single links
  // shows.
  EXPECT_EQ(result.state, DIALOG_RESULT_CHOICES);
  EXPECT_EQ(Ids(), std::vector<uint32_t>{5});

  // Goodbye has no links: the conversation ends and forgets its bookkeeping.
  ASSERT_EQ(engine.FillTextRecord(5, &result), 1);
  Continue(DIALOG_REQUEST_CHOSEN);
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
  EXPECT_EQ(result.count, 0);
  // The end clears the visited marks, the offered marks and the hub stack; an empty stack pops as
  // 0. Variables, object values and node flags are not part of this.
  EXPECT_EQ(engine.IsVisited(3), 0);
  EXPECT_EQ(engine.WasOffered(2), 0);
  EXPECT_EQ(engine.PopHub(), 0u);

  // The next time the conversation offers all three options again.
  engine.HandleRequest(101, DIALOG_REQUEST_SLOT2, 0, 0, &result);
  Continue(DIALOG_REQUEST_SPOKEN, 1);
  // Option 3 is back because the visited marks were cleared at the end of the first run.
  EXPECT_EQ(Ids(), (std::vector<uint32_t>{3, 4, 5}));
  // Type 7 applies the node's effects and ends.
  engine.FillTextRecord(4, &result);
  // Node 12 is still open from the first run, so it is closed here to make the effect of node 4
  // visible again.
  engine.SetNodeEnabled(12, 0);
  Continue(DIALOG_REQUEST_SPOKEN_END);
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
  EXPECT_EQ(engine.IsNodeEnabled(12), 1);
}

TEST_F(DialogEngineTest, ItemUsedOnAnObjectAnswersFromItsSlot) {
  ASSERT_EQ(engine.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 0x2, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_LINES);
  EXPECT_EQ(result.entries[0].text, "That does not fit.");
  // Node 12 is closed in the sample content, so the second candidate, node 13, answers and the
  // cursor is 1.
  EXPECT_EQ(engine.FindSlot(engine.FindObject(kPond), kKey)->cursor, 1);
  engine.SetNodeEnabled(12, 1);
  engine.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 0x2, &result);
  EXPECT_EQ(result.entries[0].text, "The key opens the gate.");
  EXPECT_EQ(result.entries[0].speechId, 0x0A26000Cu);
  EXPECT_EQ(result.entries[0].commandKind, DIALOG_COMMAND_HERO_MOOD0_EVENT);
  // Candidates are searched from the start on each use, so opening node 12 brings the cursor back
  // from 1 to 0.
  EXPECT_EQ(engine.FindSlot(engine.FindObject(kPond), kKey)->cursor, 0);
  // All candidates closed: End, the cursor past the last one.
  engine.SetNodeEnabled(12, 0);
  engine.SetNodeEnabled(13, 0);
  engine.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 0x2, &result);
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
  EXPECT_EQ(result.count, 0);
  // With two candidates and none open the cursor ends at 2, one past the last index.
  EXPECT_EQ(engine.FindSlot(engine.FindObject(kPond), kKey)->cursor, 2);
  // Fixed slots 1 and 3.
  engine.HandleRequest(kPond, DIALOG_REQUEST_SLOT1, 0, 0, &result);
  EXPECT_EQ(result.entries[0].text, "Slot one.");
  engine.HandleRequest(kPond, DIALOG_REQUEST_SLOT3, 0, 0, &result);
  EXPECT_EQ(result.entries[0].text, "Slot three.");
  engine.HandleRequest(kKey, DIALOG_REQUEST_SLOT2, 0, 0, &result);
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
}

TEST(DialogResponses, SlotSearchOrder) {
  // Object 50 (the source) and object 60 (the target) with slots named by
  // their nodes: 60 keyed by 50 -> node 1, 50 keyed by 60 -> node 2, 50's verb
  // slots k -> node 10 + k.
  auto make = [](std::vector<fixtures::DlgResponse> responses) {
    fixtures::K41Content c;
    for (uint32_t id : {1, 2, 11, 12, 13, 14, 15}) c.nodes.push_back(Node(id, {}, "n" + std::to_string(id)));
    c.objects = {{50, {}, 0}, {60, {}, 0}};
    c.responses = std::move(responses);
    return c;
  };
  const fixtures::DlgResponse verbs[] = {Response(50, 1, {11}), Response(50, 2, {12}), Response(50, 3, {13}),
                                         Response(50, 4, {14}), Response(50, 5, {15})};
  // Slots keyed by the other object come first: the target's, then the source's. After them the
  // source's verb slots are tried in the order of flags 0x2, 0x10, 0x4, 0x8 and 0x1, which stand
  // for slots 2, 5, 3, 4 and 1. A slot is tried only if its flag is set, and a missing one passes
  // the search on. Flags 0x12 give node 12 from slot 2, or node 15 from slot 5 when slot 2 is
  // missing.
  const struct {
    const char* what;
    std::vector<fixtures::DlgResponse> responses;
    uint32_t flags;
    uint32_t node;  // 0: End
  } cases[] = {
      {"target keyed by source first", {Response(50, 60, {1}), Response(60, 50, {2}), verbs[1]}, 0x2, 1},
      {"then source keyed by target", {Response(60, 50, {2}), verbs[1]}, 0x2, 2},
      {"flag 0x2 before 0x10", {verbs[1], verbs[4]}, 0x12, 12},
      {"flag 0x10 when slot 2 is missing", {verbs[4], verbs[2]}, 0x12, 15},
      {"0x10 before 0x4", {verbs[4], verbs[2]}, 0x14, 15},
      {"0x4 before 0x8", {verbs[2], verbs[3]}, 0x0C, 13},
      {"0x8 before 0x1", {verbs[3], verbs[0]}, 0x09, 14},
      {"0x1 last", {verbs[0]}, 0x1F, 11},
      {"flag without slot", {verbs[0]}, 0x2, 0},
      {"no flags", {verbs[0], verbs[1]}, 0, 0},
  };
  for (const auto& c : cases) {
    // No state machine is needed, as nothing checked here touches a variable.
    CDialogEngine engine(nullptr);
    ParseContent(engine, make(c.responses));
    DialogResult result;
    // The request counts as handled even if no slot answers; the state tells the two outcomes
    // apart.
    ASSERT_EQ(engine.HandleRequest(50, DIALOG_REQUEST_USE, 60, c.flags, &result), 1);
    if (c.node == 0) {
      EXPECT_EQ(result.state, DIALOG_RESULT_ENDED) << c.what;
    } else {
      EXPECT_EQ(result.state, DIALOG_RESULT_LINES) << c.what;
      EXPECT_EQ(result.entries[0].nodeId, c.node) << c.what;
    }
  }
}

TEST(DialogText, LinesSplitAtBars) {
  // A bar ends a line, and what follows the last bar is a further line only if it is not empty. So
  // "a||" gives "a" and an empty line, while "Hello|" gives one line. Thirty bars and an x would
  // make 31 lines; the first 20 are kept and the x is lost.
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"Hello|World", {"Hello", "World"}},
      {"Hello|", {"Hello"}},
      {"|Hello", {"", "Hello"}},
      {"a||b", {"a", "", "b"}},
      {"a||", {"a", ""}},
      {"|", {""}},
      {std::string(30, '|') + "x", std::vector<std::string>(20, "")},  // at most 20
  };
  for (const auto& c : cases) {
    fixtures::K41Content content;
    fixtures::DlgNode n = Node(7, {}, c.text);
    n.red = 1, n.green = 2, n.blue = 3;
    n.speechKey = "ORVALD_L02_0003";
    // Commands go to lines by index. The stored number is not always the resulting kind: 5 stays
    // 5, but 0 becomes 1.
    n.commands = {{5, 0}, {0, 0x20101}};
    content.nodes = {n};
    CDialogEngine engine(nullptr);
    ParseContent(engine, content);
    DialogResult result;
    ASSERT_EQ(engine.FillTextRecord(7, &result), 1);
    EXPECT_EQ(result.state, DIALOG_RESULT_LINES) << c.text;
    // Stops here on a wrong count, so the loop below does not compare entries that were not
    // filled.
    ASSERT_EQ(result.count, c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const DialogLine& line = result.entries[i];
      EXPECT_EQ(line.text, c.lines[i]) << c.text << " line " << i;
      EXPECT_EQ(line.lineIndex, i);
      EXPECT_EQ(line.nodeId, 7u);
      EXPECT_EQ(line.speechId, 0x06020003u);
      EXPECT_EQ(line.commandKind, i == 0 ? 5 : i == 1 ? 1 : 0);
      EXPECT_EQ(line.commandValue, i == 1 ? 0x20101 : 0);
    }
    EXPECT_EQ(result.blue, 3);
  }
}

TEST_F(DialogEngineTest, SilentAndDisabledNodes) {
  // A value that the engine would have to overwrite, to show whether it writes the colour.
  result.blue = 77;
  ASSERT_EQ(engine.FillTextRecord(8, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_SILENT);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.entries[0].nodeId, 8u);
  EXPECT_EQ(result.blue, 77);  // colour untouched
  // A disabled node is reported as an end with empty text, unlike an unknown node, whose text
  // names the missing id.
  ASSERT_EQ(engine.FillTextRecord(1, &result), 1);  // disabled
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.entries[0].text, "");
  // A blank line differs from a silent node: it counts as one line, with empty text, and belongs
  // to no node.
  EXPECT_EQ(engine.FillBlankLine(1, 2, 3, 4, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_LINES);
  EXPECT_EQ(result.count, 1);
  EXPECT_EQ(result.nodeId, 0u);
  EXPECT_EQ(result.entries[0].text, "");
  EXPECT_EQ(result.entries[0].speechId, 0u);
}

TEST(DialogLinks, SingleOpenLinkIsSpokenManyAreOffered) {
  // Node 1 links to 2..22; only the enabled ones count.
  fixtures::K41Content content;
  fixtures::DlgNode hub = Node(1, {}, "hub");
  for (uint32_t id = 2; id <= 22; ++id) {
    hub.links.push_back(id);
    content.nodes.push_back(Node(id, {}, "n" + std::to_string(id)));
  }
  hub.links.insert(hub.links.begin(), 0);  // a zero link is never followed
  content.nodes.push_back(hub);
  // One open link is spoken at once and 2 to 20 are offered. With 21 open there are more than the
  // 20 that can be offered, so the engine falls back to speaking the first open link alone, node
  // 2.
  const struct {
    int open;  // nodes 2 .. open + 1 stay enabled
    int state;
    int count;
  } cases[] = {{1, DIALOG_RESULT_LINES, 1}, {2, DIALOG_RESULT_CHOICES, 2}, {20, DIALOG_RESULT_CHOICES, 20},
               {21, DIALOG_RESULT_LINES, 1}};
  for (const auto& c : cases) {
    CDialogEngine engine(nullptr);
    ParseContent(engine, content);
    // With two open, for example, nodes 2 and 3 stay enabled and 4 to 22 are closed.
    for (uint32_t id = 2; id <= 22; ++id) engine.SetNodeEnabled(id, id < 2u + c.open);
    DialogResult result;
    result.nodeId = 1;
    ASSERT_EQ(engine.HandleRequest(0, DIALOG_REQUEST_SPOKEN, 0, 0, &result), 1);
    EXPECT_EQ(result.state, c.state) << c.open << " open";
    EXPECT_EQ(result.count, c.count) << c.open << " open";
    EXPECT_EQ(result.entries[0].nodeId, 2u);
    // Spoken as a line, the link is not marked visited.
    EXPECT_EQ(engine.IsVisited(2), 0);
    uint32_t out[20];
    // More open links than the array has room for give -1 and not a shortened list.
    EXPECT_EQ(engine.CollectLinks(engine.FindNode(1), out, 20, 1), c.open > 20 ? -1 : c.open);
    // Closing the node itself hides its links, although their targets are still enabled.
    engine.SetNodeEnabled(1, 0);
    EXPECT_EQ(engine.CollectLinks(engine.FindNode(1), out, 20, 0), 0);
  }
}

TEST(DialogLinks, CyclesReturnEveryTime) {
  // 1 -> 2 -> 1 with both silent, and 3 -> 3: each request answers once and
  // returns, however often the control asks.
  fixtures::K41Content content;
  // Node 3 links to itself and has text, so it tests the same thing with a line to speak.
  content.nodes = {Node(1, {2}, ""), Node(2, {1}, ""), Node(3, {3}, "again")};
  CDialogEngine engine(nullptr);
  ParseContent(engine, content);
  DialogResult result;
  result.nodeId = 1;
  for (int hop = 0; hop < 1000; ++hop) {
    ASSERT_EQ(engine.HandleRequest(0, DIALOG_REQUEST_SPOKEN, 0, 0, &result), 1);
    ASSERT_EQ(result.state, DIALOG_RESULT_SILENT);
    // The first request goes on from node 1 and so reports node 2; after that the two alternate.
    EXPECT_EQ(result.entries[0].nodeId, hop % 2 ? 1u : 2u);
    // The engine follows one link per request and it is the caller who moves on. A caller that
    // skips silent nodes therefore needs its own limit.
    result.nodeId = result.entries[0].nodeId;
  }
  result.nodeId = 3;
  ASSERT_EQ(engine.HandleRequest(0, DIALOG_REQUEST_SPOKEN, 0, 0, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_LINES);
  EXPECT_EQ(result.entries[0].nodeId, 3u);
  // Chosen, it is visited and the conversation ends.
  ASSERT_EQ(engine.HandleRequest(0, DIALOG_REQUEST_CHOSEN, 0, 0, &result), 1);
  EXPECT_EQ(result.state, DIALOG_RESULT_ENDED);
}

TEST_F(DialogEngineTest, MissingDataBecomesTheLineText) {
  // The text depends on what is known of the source. An unknown source is named itself, source 0
  // leaves the destination to be named, and the known key with the same missing 0xBEEF gives the
  // text about valid links.
  const struct {
    uint32_t a, type, b, node;
    const char* text;
  } cases[] = {
      {0xDEAD, DIALOG_REQUEST_SLOT2, 0, 0, "### ObjectID 0x0000DEAD not found! ###"},
      {0xDEAD, DIALOG_REQUEST_USE, kPond, 0, "### ObjectID 0x0000DEAD not found! ###"},
      {0, DIALOG_REQUEST_USE, 0xBEEF, 0, "### Destination ObjectID 0x0000BEEF not found! ###"},
      {kKey, DIALOG_REQUEST_USE, 0xBEEF, 0, "### No valid links for DestObjectID 0x0000BEEF found! ###"},
      {0, DIALOG_REQUEST_SPOKEN, 0, 0xABCDEF12, "### TextID 0xABCDEF12 not found! ###"},
      {0, DIALOG_REQUEST_CHOSEN, 0, 99, "### TextID 0x00000063 not found! ###"},
  };
  for (const auto& c : cases) {
    result = DialogResult{};
    // Set beforehand to show whether the engine writes the state: a missing object leaves it at
    // CHOICES, while a missing node turns it to ENDED.
    result.state = DIALOG_RESULT_CHOICES;
    result.nodeId = c.node;
    ASSERT_EQ(engine.HandleRequest(c.a, c.type, c.b, 0, &result), 1);
    EXPECT_EQ(result.entries[0].text, c.text);
    // Relies on the numeric order of the request types, with those that go on from a node at the
    // upper end.
    const bool textRequest = c.type >= DIALOG_REQUEST_SPOKEN;
    EXPECT_EQ(result.state, textRequest ? DIALOG_RESULT_ENDED : DIALOG_RESULT_CHOICES) << c.text;
  }
  result = DialogResult{};
  ASSERT_EQ(engine.FillTextRecord(0x1234, &result), 1);
  EXPECT_EQ(result.entries[0].text, "### TextID 0x00001234 not found! ###");
  // Filling a record for an unknown node writes the text but not the state, so the fresh result
  // keeps its initial value. The ENDED seen in the table above comes from HandleRequest.
  EXPECT_EQ(result.state, DIALOG_RESULT_NONE);
  // Types 1 and 9 are refused with 0 even though object 101 exists.
  EXPECT_EQ(engine.HandleRequest(101, 1, 0, 0, &result), 0);
  EXPECT_EQ(engine.HandleRequest(101, 9, 0, 0, &result), 0);
}

TEST_F(DialogEngineTest, NodeEffectsExchangeAndSkipMissingNodes) {
  fixtures::K41Content content;
  fixtures::DlgNode n = Node(1, {}, "swap");
  // Operation 2 on node 2 exchanges its flag with that of the node carrying the effect: node 1 was
  // on and node 2 off, and afterwards it is the other way round. Node 99 does not exist and is
  // passed over.
  n.nodeOps = {{2, 2}, {99, 1}};
  n.variableOps = {{0x10101, 1}, {0x77777, 1}};  // undeclared ids stay undeclared
  n.objectId = 0xDEAD;
  content.nodes = {n, Node(2, {}, "off", 0)};
  // Shares the fixture's state machine, where 0x10101 is declared, so that the variable effect can
  // be seen.
  CDialogEngine local(&state);
  ParseContent(local, content);
  local.ApplyEffects(local.FindNode(1));
  EXPECT_EQ(local.IsNodeEnabled(1), 0);
  EXPECT_EQ(local.IsNodeEnabled(2), 1);
  EXPECT_EQ(local.FindNode(99), nullptr);
  EXPECT_EQ(state.GetVariable(0x10101), 1);
  EXPECT_FALSE(state.HasVariable(0x77777));
  EXPECT_EQ(local.FindObject(0xDEAD), nullptr);
}

TEST_F(DialogEngineTest, SaveAndRestoreGiveTheSameAnswers) {
  // Change node flags, an object value and cursors of fixed and keyed slots.
  engine.SetNodeEnabled(1, 1);
  engine.SetNodeEnabled(12, 1);
  engine.SetNodeEnabled(13, 0);
  // The value and the cursors all differ, so a field packed into the wrong byte would show up.
  // Packed, they read 0x22, 0x33, 0x11 and 0x5A from the top byte down.
  engine.FindObject(kPond)->value = 0x5A;
  engine.FindObject(kPond)->slot1.cursor = 0x11;
  engine.FindObject(kPond)->slot2.cursor = 0x22;
  engine.FindObject(kPond)->slot3.cursor = 0x33;
  engine.FindSlot(engine.FindObject(kPond), kKey)->cursor = 0x44;

  CGame game;
  // The second argument gives the direction: 1 writes the engine's state into the game object, 0
  // reads it back.
  EXPECT_EQ(engine.SaveRestore(&game, 1), 1);
  EXPECT_EQ(game.NodeStates().size(), engine.Nodes().size());
  EXPECT_EQ(game.NodeStates().at(13), 0);
  EXPECT_EQ(game.NodeStates().at(12), 1);
  // Byte 0 value, byte 1 slot 1, byte 2 slot 3, byte 3 slot 2.
  EXPECT_EQ(game.ObjectStates().at(kPond), 0x2233115Au);
  ASSERT_EQ(game.SlotCursors().size(), 2u);  // pond: keyed 2 and keyed key, in key order
  EXPECT_EQ(game.SlotCursors()[0], (SlotCursorRecord{kPond, 2, 0}));
  EXPECT_EQ(game.SlotCursors()[1], (SlotCursorRecord{kPond, kKey, 0x44}));

  // Through the savegame's packed form, as a file would carry it.
  ASSERT_EQ(game.Pack(), 1);
  CGame loaded;
  // The bytes are copied to a block of their own, so the loaded game depends on the packed form
  // alone and shares no memory with the first.
  uint8_t* block = CObject::AllocBlock(game.size);
  ASSERT_NE(block, nullptr);
  std::memcpy(block, game.data, game.size);
  loaded.SetData(block, game.size, 1);
  ASSERT_EQ(loaded.Unpack(), 1);

  CStateMachine freshState;
  CDialogEngine fresh(&freshState);
  // Parsed before restoring, because the save carries flags, values and cursors but no texts or
  // links. They need existing nodes and objects to be written to.
  ParseContent(fresh, fixtures::SampleK41());
  // Entries naming nothing are skipped.
  loaded.NodeStates()[999] = 1;
  loaded.ObjectStates()[0xFFFF] = 1;
  loaded.SlotCursors().push_back({kPond, 0x999, 3});
  loaded.SlotCursors().push_back({0xFFFF, 1, 3});
  EXPECT_EQ(fresh.SaveRestore(&loaded, 0), 1);
  // The lookups must still find nothing: restoring skips an unknown entry and does not create what
  // it names.
  EXPECT_EQ(fresh.FindNode(999), nullptr);
  EXPECT_EQ(fresh.FindObject(0xFFFF), nullptr);
  EXPECT_EQ(fresh.FindSlot(fresh.FindObject(kPond), 0x999), nullptr);
  EXPECT_EQ(fresh.FindObject(kPond)->value, 0x5A);
  EXPECT_EQ(fresh.FindObject(kPond)->slot2.cursor, 0x22);
  EXPECT_EQ(fresh.FindObject(kPond)->slot3.cursor, 0x33);
  EXPECT_EQ(fresh.FindSlot(fresh.FindObject(kPond), kKey)->cursor, 0x44);

  for (const auto& [id, node] : engine.Nodes()) EXPECT_EQ(fresh.IsNodeEnabled(id), node->enabled) << id;
  DialogResult a, b;
  engine.HandleRequest(101, DIALOG_REQUEST_SLOT2, 0, 0, &a);
  fresh.HandleRequest(101, DIALOG_REQUEST_SLOT2, 0, 0, &b);
  // Node 1 was opened before saving, so the conversation now begins with its first candidate and
  // not with "Hello, Brokel!".
  EXPECT_EQ(a.entries[0].text, "We meet again!");
  EXPECT_EQ(b.entries[0].text, a.entries[0].text);
  engine.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 2, &a);
  fresh.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 2, &b);
  EXPECT_EQ(a.entries[0].text, "The key opens the gate.");
  EXPECT_EQ(b.entries[0].text, a.entries[0].text);

  // Saving again starts from empty containers.
  EXPECT_EQ(fresh.SaveRestore(&game, 1), 1);
  EXPECT_EQ(game.NodeStates().count(999), 0u);
  // Still two and not four, so the records of the first save were replaced.
  EXPECT_EQ(game.SlotCursors().size(), 2u);

  CObject notAGame;
  // An object that is not a game is refused with 0 when saving, and a null pointer likewise when
  // restoring.
  EXPECT_EQ(engine.SaveRestore(&notAGame, 1), 0);
  EXPECT_EQ(engine.SaveRestore(nullptr, 0), 0);
}

TEST_F(DialogEngineTest, EnableAllNodesKeepsValuesAndCursors) {
  engine.FindObject(kPond)->value = 9;
  engine.HandleRequest(kKey, DIALOG_REQUEST_USE, kPond, 2, &result);
  engine.EnableAllNodes();
  for (const auto& [id, node] : engine.Nodes()) EXPECT_EQ(node->enabled, 1) << id;
  EXPECT_EQ(engine.FindObject(kPond)->value, 9);
  // The use above answered from candidate 1, since node 12 was closed. Opening that node does not
  // move the cursor; the next use would.
  EXPECT_EQ(engine.FindSlot(engine.FindObject(kPond), kKey)->cursor, 1);
  engine.SetNodeEnabled(12345, 1);  // ignored
  // An unknown node reads as disabled, and setting its flag has not created it.
  EXPECT_EQ(engine.IsNodeEnabled(12345), 0);
  EXPECT_EQ(engine.Unload(), 1);
  // Unloading empties both maps, so lookups have nothing left to find until content is parsed
  // again.
  EXPECT_TRUE(engine.Nodes().empty());
  EXPECT_TRUE(engine.Objects().empty());
}

}  // namespace
