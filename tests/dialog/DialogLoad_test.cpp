// Loading the three dialogue entries of K41 through the resource manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "adventure/IDialogFrame.h"
#include "engine/IResourcePathBuilder.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/KrfWriter.h"

namespace {

namespace fs = std::filesystem;

// Plays both roles the engine asks for: as the frame it hands itself out as the path builder, so
// lookups made through it end up in the test's own directory.
class FakeFrame : public IDialogFrame, public IResourcePathBuilder {
 public:
  explicit FakeFrame(fs::path dir) : dir_(std::move(dir)) {}
  const IResourcePathBuilder* GetResourcePaths() const override { return this; }
  std::string GetLanguage() const override { return "Svenska"; }
  std::string BuildResourcePath(int32_t discMask, const std::string& baseName,
                                const std::string& extension) const override {
    masks.push_back(discMask);
    return (dir_ / (baseName + extension)).string();
  }
  // Mutable because BuildResourcePath is const but has to record its calls.
  mutable std::vector<int32_t> masks;

 private:
  fs::path dir_;
};

class DialogLoad : public testing::Test {
 protected:
  // The process id and the test name keep the directories apart when several tests run at the same
  // time.
  DialogLoad()
      : dir(fs::temp_directory_path() /
            ("brokel-k41-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name())),
        frame(dir) {
    fs::create_directories(dir);
  }
  ~DialogLoad() override { fs::remove_all(dir); }
  // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed but
  // runs on.
  void Write(const fixtures::Bytes& archive) { ASSERT_TRUE(fixtures::WriteFile((dir / "K41.KRF").string(), archive)); }

  // Must stay declared before frame: members are initialised in declaration order, and frame is
  // built from dir.
  fs::path dir;
  FakeFrame frame;
};

TEST_F(DialogLoad, ReadsTheThreeEntriesAndBuildsTheKeyTables) {
  Write(fixtures::K41Archive(fixtures::SampleK41()));
  CDialogEngine engine(nullptr);
  engine.SetFrame(&frame);
  engine.Load();
  EXPECT_EQ(engine.Nodes().size(), 13u);
  EXPECT_EQ(engine.Objects().size(), 3u);
  EXPECT_EQ(engine.FindObject(0x10105)->strings, (std::vector<std::string>{"pond", "water"}));
  EXPECT_EQ(engine.FindObject(0x10105)->slot3.candidates, std::vector<uint32_t>{16});
  EXPECT_EQ(engine.GetLanguage(), "Svenska");
  // One load makes three path lookups, all with mask 3.
  EXPECT_EQ(frame.masks, (std::vector<int32_t>{3, 3, 3}));
  DialogResult result;
  ASSERT_EQ(engine.HandleRequest(101, DIALOG_REQUEST_SLOT2, 0, 0, &result), 1);
  EXPECT_EQ(result.entries[0].text, "Hello, Brokel!");
  EXPECT_EQ(result.entries[0].speechId, 0x02010002u);
}

TEST_F(DialogLoad, MissingOrForeignEntriesLeaveTheirShareEmpty) {
  const fixtures::K41Content c = fixtures::SampleK41();
  const fixtures::Bytes nodes = fixtures::DlgContainer(0x0301, fixtures::DlgNodesPayload(c.nodes));
  const fixtures::Bytes objects = fixtures::DlgContainer(0x0401, fixtures::DlgObjectStringsPayload(c.objects));
  const fixtures::Bytes responses = fixtures::DlgContainer(0x0501, fixtures::DlgResponsesPayload(c.responses));
  fixtures::Bytes cut = fixtures::DlgNodesPayload(c.nodes);
  const size_t firstTwo = fixtures::DlgNodeRecord(c.nodes[0]).size() + fixtures::DlgNodeRecord(c.nodes[1]).size();
  // Keeps two whole node records, then the third one's four-byte length and a single byte of its
  // body, so the last case expects 2 nodes.
  cut.resize(firstTwo + 5);
  // Each row gives the archive's entries and the node and object counts expected after a load.
  // Entries are told apart by their id, not by the container's tag: with the three tags exchanged,
  // all 13 nodes and 3 objects still arrive. Without the strings entry the responses alone create
  // 2 objects.
  const struct {
    const char* what;
    std::vector<fixtures::KrfEntry> entries;
    size_t nodes;
    size_t objects;  // objects come from strings and from responses
  } cases[] = {
      {"no archive", {}, 0, 0},
      {"nodes only", {{0x4000001, {nodes}}}, 13, 0},
      {"strings missing", {{0x4000001, {nodes}}, {0x4000003, {responses}}}, 13, 2},
      {"tags in another order",
       {{0x4000001, {fixtures::DlgContainer(0x0501, fixtures::DlgNodesPayload(c.nodes))}},
        {0x4000002, {fixtures::DlgContainer(0x0301, fixtures::DlgObjectStringsPayload(c.objects))}},
        {0x4000003, {fixtures::DlgContainer(0x0401, fixtures::DlgResponsesPayload(c.responses))}}},
       13, 3},
      {"a part that is not dialogue data",
       {{0x4000001, {fixtures::Mp3SilentFrames(2)}}, {0x4000002, {objects}}, {0x4000003, {responses}}}, 0, 3},
      {"an entry without parts", {{0x4000001, {}}, {0x4000002, {objects}}}, 0, 3},
      {"a cut node entry keeps its whole records", {{0x4000001, {fixtures::DlgContainer(0x0301, cut)}}}, 2, 0},
  };
  for (const auto& tc : cases) {
    // Clears the previous row's archive; otherwise a row without entries would load stale data.
    fs::remove(dir / "K41.KRF");
    if (!tc.entries.empty()) Write(fixtures::KrfArchive(tc.entries));
    CDialogEngine engine(nullptr);
    engine.SetFrame(&frame);
    engine.Load();
    EXPECT_EQ(engine.Nodes().size(), tc.nodes) << tc.what;
    EXPECT_EQ(engine.Objects().size(), tc.objects) << tc.what;
    // The key tables are there whatever the data held.
    EXPECT_EQ(engine.ParseSpeechId("BROKEL_L01_0007"), 0x01010007u) << tc.what;
    EXPECT_EQ(engine.GetLanguage(), "Svenska");
  }
}

// With no frame there is no path builder and no language to ask for, so nodes and language stay
// empty, while the key tables still resolve: NIBBLOT is 0x09, L00 is 0x26 and 123 is 0x7B.
TEST(DialogLoadWithoutFrame, FindsNothingAndStillBuildsTheTables) {
  CDialogEngine engine(nullptr);
  engine.Load();
  EXPECT_TRUE(engine.Nodes().empty());
  EXPECT_EQ(engine.ParseSpeechId("NIBBLOT_L00_0123"), 0x0926007Bu);
  EXPECT_EQ(engine.GetLanguage(), "");
}

}  // namespace
