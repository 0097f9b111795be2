// The three record formats of the dialogue entries, the speech keys, and
// damaged entries.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/dialog/DialogTestSupport.h"

namespace {

using fixtures::DlgNode;
using fixtures::DlgResponse;

// Takes ints so that numbers and character literals can share one list; each value keeps its low
// byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int v : list) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// The length field counts the bytes after itself: 0x40 is 64, and the whole record is 68 bytes
// long. In order follow the id, a one-byte link count with the links, the enabled byte, the text,
// three colour bytes, the speech key, then counted lists of commands, variable operations and node
// operations, and last the object's id and value. Numbers are little-endian and strings end in
// NUL.
TEST(DialogRecords, NodeRecordBytesMatchTheWorkedExample) {
  // The writer and the reader are checked against a record laid out by hand.
  std::vector<uint8_t> expected = Bytes({
      0x40, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 1,
      'H', 'e', 'l', 'l', 'o', '|', 'W', 'o', 'r', 'l', 'd', 0, 0xFF, 0xFF, 0xA0,
      'B', 'R', 'O', 'K', 'E', 'L', '_', 'L', '0', '1', '_', '0', '0', '0', '7', 0,
      2, 2, 0, 0, 0, 0, 0, 1, 9, 2, 0, 1, 1, 0x0A, 1, 0, 1, 0, 0, 0, 0, 0, 0,
  });
  DlgNode n;
  n.id = 1;
  n.links = {2};
  n.text = "Hello|World";
  n.red = 0xFF, n.green = 0xFF, n.blue = 0xA0;
  n.speechKey = "BROKEL_L01_0007";
  // Stored command codes differ from the kinds in memory: 0 comes back as
  // DIALOG_COMMAND_CHARACTER. Each command takes five bytes, the code and a four-byte value, so
  // 0x20901 is stored as 1, 9, 2, 0.
  n.commands = {{2, 0}, {0, 0x20901}};
  n.variableOps = {{0x10A01, 1}};
  EXPECT_EQ(fixtures::DlgNodeRecord(n), expected);

  CDialogEngine engine(nullptr);
  engine.ParseNodes(expected.data(), expected.size());
  const DialogNode* node = engine.FindNode(1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->enabled, 1);
  EXPECT_EQ(node->links, std::vector<uint32_t>{2});
  EXPECT_EQ(node->text, "Hello|World");
  EXPECT_EQ(node->speechKey, "BROKEL_L01_0007");
  EXPECT_EQ(node->red, 0xFF);
  EXPECT_EQ(node->green, 0xFF);
  EXPECT_EQ(node->blue, 0xA0);  // stored red, green, blue
  ASSERT_EQ(node->commands.size(), 2u);
  EXPECT_EQ(node->commands[0].kind, DIALOG_COMMAND_HERO_MOOD0);
  EXPECT_EQ(node->commands[1].kind, DIALOG_COMMAND_CHARACTER);
  EXPECT_EQ(node->commands[1].value, 0x20901);
  ASSERT_EQ(node->variableEffects.size(), 1u);
  EXPECT_EQ(node->variableEffects[0].id, 0x10A01u);
  EXPECT_EQ(node->variableEffects[0].op, DIALOG_VARIABLE_SET1);
  EXPECT_TRUE(node->nodeEffects.empty());
  EXPECT_EQ(node->objectId, 0u);
}

TEST(DialogRecords, StoredCodesAndEnabledBytesAreTranslated) {
  DlgNode n;
  n.id = 9;
  n.enabled = 2;  // only 1 enables
  n.text = "x";
  // Every command carries its code times 100, so a command that was dropped or moved shows up in
  // the value check as well.
  for (uint8_t code = 0; code <= 10; ++code) n.commands.push_back({code, code * 100u});
  n.variableOps = {{1, 0}, {2, 1}};
  n.nodeOps = {{3, 0}, {4, 1}, {5, 2}};
  n.objectId = 0x10105;
  n.objectValue = 7;
  std::vector<uint8_t> bytes = fixtures::DlgNodeRecord(n);
  CDialogEngine engine(nullptr);
  engine.ParseNodes(bytes.data(), bytes.size());
  const DialogNode* node = engine.FindNode(9);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->enabled, 0);
  // Indexed by stored code: 0 becomes 1, 1 becomes 6, 2 to 5 stay as they are, and 6 to 9 go up by
  // one. Code 10 has no kind and gives 0, yet its command stays in the list with its value 1000.
  const int32_t kinds[] = {1, 6, 2, 3, 4, 5, 7, 8, 9, 10, 0};
  ASSERT_EQ(node->commands.size(), 11u);
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(node->commands[i].kind, kinds[i]) << "stored code " << i;
    EXPECT_EQ(node->commands[i].value, i * 100);
  }
  EXPECT_EQ(node->variableEffects[0].op, DIALOG_VARIABLE_SET0);
  EXPECT_EQ(node->variableEffects[1].op, DIALOG_VARIABLE_SET1);
  EXPECT_EQ(node->nodeEffects[0].op, DIALOG_NODE_DISABLE);
  EXPECT_EQ(node->nodeEffects[1].op, DIALOG_NODE_ENABLE);
  EXPECT_EQ(node->nodeEffects[2].op, DIALOG_NODE_EXCHANGE);
  EXPECT_EQ(node->objectId, 0x10105u);
  EXPECT_EQ(node->objectValue, 7);
}

// Two records with the same id end up in one node. Links, commands and effects of the second are
// added behind those of the first, while text, key, colour, enabled flag and object are
// overwritten.
TEST(DialogRecords, RepeatedNodeIdAppendsListsAndReplacesValues) {
  DlgNode first;
  first.id = 4;
  first.links = {1, 2};
  first.text = "old";
  first.speechKey = "BROKEL_L01_0001";
  first.commands = {{2, 0}};
  first.variableOps = {{0x10101, 1}};
  first.objectId = 101;
  first.objectValue = 1;
  DlgNode second;
  second.id = 4;
  second.links = {3};
  second.enabled = 0;
  second.text = "new";
  second.red = 1, second.green = 2, second.blue = 3;
  second.speechKey = "BROKEL_L01_0002";
  second.commands = {{0, 0x20101}};
  second.nodeOps = {{7, 1}};
  std::vector<uint8_t> bytes = fixtures::DlgNodesPayload({first, second});
  CDialogEngine engine(nullptr);
  engine.ParseNodes(bytes.data(), bytes.size());
  ASSERT_EQ(engine.Nodes().size(), 1u);
  const DialogNode* node = engine.FindNode(4);
  EXPECT_EQ(node->links, (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_EQ(node->commands.size(), 2u);
  EXPECT_EQ(node->commands[1].kind, DIALOG_COMMAND_CHARACTER);
  EXPECT_EQ(node->variableEffects.size(), 1u);
  EXPECT_EQ(node->nodeEffects.size(), 1u);
  EXPECT_EQ(node->text, "new");
  EXPECT_EQ(node->speechKey, "BROKEL_L01_0002");
  EXPECT_EQ(node->enabled, 0);
  EXPECT_EQ(node->red, 1);
  EXPECT_EQ(node->blue, 3);
  // The second record names no object, and its zero replaces the earlier 101; a zero is not taken
  // to mean "keep the old one".
  EXPECT_EQ(node->objectId, 0u);
}

// Two records for 101 make one object: the strings are joined in order, the empty one included,
// and the later value 6 wins. A record without strings, like the one for 0x20901, still creates
// its object and sets its value.
TEST(DialogRecords, ObjectStringsCreateObjectsAndSetTheirValue) {
  std::vector<uint8_t> bytes =
      fixtures::DlgObjectStringsPayload({{101, {"a", "", "c"}, 5}, {101, {"d"}, 6}, {0x20901, {}, 9}});
  CDialogEngine engine(nullptr);
  engine.ParseObjectStrings(bytes.data(), bytes.size());
  ASSERT_EQ(engine.Objects().size(), 2u);
  EXPECT_EQ(engine.FindObject(101)->strings, (std::vector<std::string>{"a", "", "c", "d"}));
  EXPECT_EQ(engine.FindObject(101)->value, 6);
  EXPECT_EQ(engine.FindObject(0x20901)->value, 9);
}

// A response names two ids, and their sizes decide the place. With a small B, as in {0x000A2201,
// 3}, A is the object and B the key of its slot. Otherwise B is the object: A from 1 to 3 picks a
// fixed slot, and another A, like 7, becomes a key. The last row marks the border, since B = 5 is
// still a slot key in its row while B = 6 is already an object. Read as signed, 0x80000001 would
// be negative and fall below the fixed slot numbers.
TEST(DialogRecords, ResponseRecordsGoToTheirSlots) {
  // Where each record lands: {A, B} -> object and slot (0 fixed slot number
  // is in `fixed`, else keyed slot `key`).
  struct Case {
    uint32_t a, b;
    uint32_t object;
    uint32_t fixed;  // 1 to 3, or 0 for a keyed slot
    uint32_t key;
  } cases[] = {
      {7, 0x000A2201, 0x000A2201, 0, 7},          // another object used on B
      {0x000A2201, 3, 0x000A2201, 0, 3},          // verb slot of A
      {0x000A2201, 1, 0x000A2201, 0, 1},
      {0x000A2201, 5, 0x000A2201, 0, 5},
      {1, 0x10105, 0x10105, 1, 0},                // fixed slots of B
      {2, 0x10105, 0x10105, 2, 0},
      {3, 0x10105, 0x10105, 3, 0},
      {0x80000001, 0x10105, 0x10105, 0, 0x80000001},  // compared unsigned
      {1, 6, 6, 1, 0},
  };
  for (const Case& c : cases) {
    CDialogEngine engine(nullptr);
    // Twice: texts replaced, candidates appended, cursor back to 0.
    std::vector<uint8_t> bytes = fixtures::DlgResponsesPayload({{c.a, c.b, {11, 12}, "t1", "t2"},
                                                                {c.a, c.b, {13}, "u1", "u2"}});
    engine.ParseResponses(bytes.data(), bytes.size());
    SCOPED_TRACE(testing::Message() << std::hex << "A=" << c.a << " B=" << c.b);
    ASSERT_EQ(engine.Objects().size(), 1u);
    DialogObject* object = engine.FindObject(c.object);
    ASSERT_NE(object, nullptr);
    // A fixed number of 0 in the table means that the slot has to be found by its key.
    ResponseSlot* slot = c.fixed ? object->FixedSlot(c.fixed) : CDialogEngine::FindSlot(object, c.key);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->candidates, (std::vector<uint32_t>{11, 12, 13}));
    EXPECT_EQ(slot->firstText, "u1");
    EXPECT_EQ(slot->secondText, "u2");
    // A fixed slot must leave no keyed slot behind, and a key that comes twice must reuse the slot
    // made the first time.
    EXPECT_EQ(object->keyedSlots.size(), c.fixed ? 0u : 1u);
  }
  // B = 0 drops the whole record, so not even an object for A = 7 appears.
  CDialogEngine skipped(nullptr);
  std::vector<uint8_t> bytes = fixtures::DlgResponsesPayload({{7, 0, {11}, "", ""}});
  skipped.ParseResponses(bytes.data(), bytes.size());
  EXPECT_TRUE(skipped.Objects().empty());
}

TEST(DialogRecords, SpeechKeysResolveThroughTheKeyTables) {
  CDialogEngine engine(nullptr);
  engine.BuildKeyTables();
  const struct {
    const char* key;
    SpeechId id;
  } cases[] = {
      {"BROKEL_L01_0007", 0x01010007},
      {"NIBBLOT_L00_0123", 0x0926007B},  // L00 is 0x26, not 0
      {"TOPPLEBY2_LOp_9999", 0x0825270F},
      {"TOPPLEBY_L34_0001", 0x07220001},
      {"BROKELPAPPA_LIn_0002", 0x0A240002},
      {"DRUMLETE_LCo_0010", 0x0223000A},  // decimal
      {"BROKEL_L01_0007_ab", 0x01010007},  // variant suffix
      {"BROKEL_L01_12ab", 0x0101000C},     // leading digits only
      {"BROKEL_L01_ab12", 0x01010000},
      {"BROKEL_L35_0001", 0},
      {"brokel_L01_0001", 0},  // case-sensitive
      {"BROKEL_l01_0001", 0},
      {"BROKEL_LOP_0001", 0},
      {"", 0},
      {"L01_0001", 0},  // shorter than nine characters
      {"_L01_0001", 0},
      {"BROKELL01_0001", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(engine.ParseSpeechId(c.key), c.id) << c.key;
  // Goes through both tables entry by entry, with the other two parts of the key held fixed, so a
  // new entry is tested as soon as it is added.
  for (const CharacterKey& k : SpeechKey::kCharacters)
    EXPECT_EQ(engine.ParseSpeechId(std::string(k.key) + "_L01_0001"), SpeechKey::Make(k.code, 1, 1)) << k.key;
  for (const LocationKey& k : SpeechKey::kLocations)
    EXPECT_EQ(engine.ParseSpeechId("FJARN_" + std::string(k.key) + "_0042"), SpeechKey::Make(4, k.code, 42)) << k.key;
  engine.Unload();
  // Unload also drops the key tables, so a key that resolved before now gives 0.
  EXPECT_EQ(engine.ParseSpeechId("BROKEL_L01_0007"), 0u);
}

// Truncating a valid entry at every length keeps the records that fit whole and
// drops the rest; nothing is read past the block (the sanitizer builds check).
TEST(DialogRecords, EveryTruncationKeepsOnlyWholeRecords) {
  const fixtures::K41Content content = fixtures::SampleK41();
  struct Entry {
    std::vector<uint8_t> payload;
    std::vector<size_t> ends;  // end offset of each record
    // Pointers to the parse method and to a counting function let one loop serve both formats.
    int (CDialogEngine::*parse)(const void*, uint64_t);
    size_t (*count)(CDialogEngine&);
  };
  // Gives the running total after each record: sizes of 68 and 40 would give 68 and 108.
  auto ends = [](const auto& items, auto record) {
    std::vector<size_t> out;
    size_t at = 0;
    for (const auto& item : items) out.push_back(at += record(item).size());
    return out;
  };
  // Counting nodes or objects stands for counting records only while no id repeats within the
  // sample; a repeated id would merge two records, and the count would fall short.
  Entry entries[] = {
      {fixtures::DlgNodesPayload(content.nodes), ends(content.nodes, fixtures::DlgNodeRecord),
       &CDialogEngine::ParseNodes, [](CDialogEngine& e) { return e.Nodes().size(); }},
      {fixtures::DlgObjectStringsPayload(content.objects), ends(content.objects, fixtures::DlgObjectStringsRecord),
       &CDialogEngine::ParseObjectStrings, [](CDialogEngine& e) { return e.Objects().size(); }},
  };
  for (const Entry& entry : entries) {
    for (size_t len = 0; len <= entry.payload.size(); ++len) {
      // An exact-size heap copy, so a read past the end is caught.
      std::unique_ptr<uint8_t[]> copy(new uint8_t[len ? len : 1]);
      std::memcpy(copy.get(), entry.payload.data(), len);
      CDialogEngine engine(nullptr);
      // A cut entry is not an error: the return value is 1 at every length, even 0.
      EXPECT_EQ((engine.*entry.parse)(copy.get(), len), 1);
      size_t whole = 0;
      while (whole < entry.ends.size() && entry.ends[whole] <= len) ++whole;
      EXPECT_EQ(entry.count(engine), whole) << "length " << len;
    }
  }
  // Responses: the skipped record with B = 0 makes no object; count candidates
  // instead. A last string cut short ends at the record's end and is taken, so
  // the second texts are left empty here to make every cut visible.
  std::vector<DlgResponse> responses = content.responses;
  for (DlgResponse& r : responses) r.secondText.clear();
  std::vector<uint8_t> payload = fixtures::DlgResponsesPayload(responses);
  for (size_t len = 0; len <= payload.size(); ++len) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[len ? len : 1]);
    std::memcpy(copy.get(), payload.data(), len);
    CDialogEngine engine(nullptr);
    engine.ParseResponses(copy.get(), len);
    size_t candidates = 0;
    // A record may land in one of the three fixed slots or in a keyed one, so all of them are
    // added up. Repeated records append their candidates, which keeps the sum right when two share
    // a slot.
    for (const auto& [id, o] : engine.Objects()) {
      candidates += o->slot1.candidates.size() + o->slot2.candidates.size() + o->slot3.candidates.size();
      for (const auto& [key, s] : o->keyedSlots) candidates += s->candidates.size();
    }
    size_t whole = 0, at = 0;
    for (const DlgResponse& r : responses) {
      // A record with B = 0 still takes up its bytes, so the offset moves on even though its
      // candidates are not counted.
      at += fixtures::DlgResponseRecord(r).size();
      if (at <= len && r.b != 0) whole += r.candidates.size();
    }
    EXPECT_EQ(candidates, whole) << "length " << len;
  }
}

// Puts a sound record in front of a damaged one. Damage may cost the second node but must leave
// node 1 in place, and a length that is too large does no harm as long as the fields themselves
// fit in the block.
TEST(DialogRecords, DamagedLengthsAndCountsEndTheEntry) {
  DlgNode good;
  good.id = 1;
  good.text = "fine";
  const std::vector<uint8_t> record = fixtures::DlgNodeRecord(good);
  // Writes the second record's length in little-endian order, free to disagree with the body that
  // follows it.
  auto twoRecords = [&](uint32_t secondLength, std::vector<uint8_t> secondBody) {
    std::vector<uint8_t> out = record;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(secondLength >> (8 * i)));
    out.insert(out.end(), secondBody.begin(), secondBody.end());
    return out;
  };
  DlgNode other = good;
  other.id = 2;
  std::vector<uint8_t> otherBody = fixtures::DlgNodeRecord(other);
  // Removes the record's own four-byte length, since twoRecords puts the case's length in its
  // place.
  otherBody.erase(otherBody.begin(), otherBody.begin() + 4);
  // Length 10 covers the id (4), the link count (1), the enabled byte (1) and the four letters of
  // "fine", but not the closing NUL, so node 2 is dropped. In the link case the count says 255
  // links while one byte is left. Zero length leaves no room for an id, and three stray bytes
  // cannot hold even a length.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t nodes;
  } cases[] = {
      {"length overruns the block, fields fit", twoRecords(0xFFFFFFF0u, otherBody), 2},
      {"length shorter than the fields", twoRecords(10, otherBody), 1},
      {"link count beyond the record", twoRecords(6, Bytes({2, 0, 0, 0, 255, 1})), 1},
      {"text without NUL", twoRecords(9, Bytes({2, 0, 0, 0, 0, 1, 'a', 'b', 'c'})), 1},
      {"zero length", twoRecords(0, {}), 1},
      {"three stray bytes", [&] { auto b = record; b.insert(b.end(), {1, 2, 3}); return b; }(), 1},
  };
  for (const auto& c : cases) {
    CDialogEngine engine(nullptr);
    std::unique_ptr<uint8_t[]> copy(new uint8_t[c.bytes.size()]);
    std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    engine.ParseNodes(copy.get(), c.bytes.size());
    EXPECT_EQ(engine.Nodes().size(), c.nodes) << c.what;
    EXPECT_NE(engine.FindNode(1), nullptr) << c.what;
  }
  CDialogEngine engine(nullptr);
  // A null block is accepted whatever size is given with it, and leaves the engine empty.
  EXPECT_EQ(engine.ParseNodes(nullptr, 100), 1);
  EXPECT_EQ(engine.ParseResponses(nullptr, 0), 1);
  EXPECT_TRUE(engine.Nodes().empty());
}

}  // namespace
