// Spoken lines: the voice archives' own index, lines timed by their voice on
// the virtual output, the beep of a missing voice, and the lip-sync.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFont.h"
#include "platform/File.h"
#include "platform/sound/Beep.h"
#include "tests/dialog/DialogControlSupport.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/engine/SoundLayerFixture.h"
#include "tests/fixtures/KrfWriter.h"
#include "tests/fixtures/PlaceholderData.h"
#include "tests/fixtures/SoundFiles.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::KrfEntry;

// Multiplying before dividing keeps the rounding loss below one nanosecond: a frame is 16,666,666
// ns.
constexpr int64_t kFrameNs = 1000 * plat::kNsPerMs / 60;

// The first and third entries share an id on purpose: the index keeps both, in file order, each
// with its own offsets. Offsets are checked by entry number, because the id could not tell the two
// apart.
TEST(VoiceIndex, KeepsEveryPartsOffsetAcrossEntriesAndStopsWhereTheDataEnds) {
  const std::vector<KrfEntry> entries = {
      {0x01010001, {Bytes(7, 1), Bytes(11, 2)}}, {0x02010002, {Bytes(5, 3)}}, {0x01010001, {Bytes(3, 4)}}};
  const Bytes whole = fixtures::KrfArchive(entries);
  {
    plat::MemoryFile file(whole);
    std::vector<VoiceIndexEntry> index = CDialogControl::ReadVoiceIndex(file);
    ASSERT_EQ(index.size(), 3u);
    for (size_t e = 0; e < entries.size(); ++e) {
      ASSERT_EQ(index[e].sizes.size(), entries[e].parts.size());
      EXPECT_EQ(index[e].speechId, entries[e].dataId);
      for (size_t k = 0; k < entries[e].parts.size(); ++k) {
        EXPECT_EQ(index[e].sizes[k], entries[e].parts[k].size());
        EXPECT_EQ(index[e].offsets[k], fixtures::KrfPartOffset(entries, e, k));
      }
    }
  }
  struct Case {
    const char* what;
    Bytes bytes;
    size_t entries;
  };
  // The directory starts with its size in four bytes. The first entry, with two parts, takes 13
  // bytes there, so 4 + 13 + 6 stops six bytes into the second entry, and a stated size of 13 ends
  // the directory after the first. A size of 0xFFFFFFF0 is not believed: reading stops where the
  // file does, after its 3 entries.
  const Case cases[] = {
      {"empty file", {}, 0},
      {"directory size only", Bytes(whole.begin(), whole.begin() + 4), 0},
      {"cut inside the second entry's sizes", Bytes(whole.begin(), whole.begin() + 4 + 13 + 6), 1},
      {"directory claims more than the file holds",
       fixtures::KrfArchiveWithDirectoryLength({{1, {}}, {2, {}}, {3, {}}}, 0xFFFFFFF0u), 3},
      {"directory shorter than its entries", fixtures::KrfArchiveWithDirectoryLength(entries, 13), 1},
  };
  for (const Case& c : cases) {
    plat::MemoryFile file(c.bytes);
    EXPECT_EQ(CDialogControl::ReadVoiceIndex(file).size(), c.entries) << c.what;
  }
}

// Joins the sound layer and clock of the base fixture to a control with a filled engine, a host
// and a folder for voice archives. Tests write archives into the folder, choose a disc, and then
// drive updates and time by hand.
struct SpokenLineTest : SoundLayerTest {
  void SetUp() override {
    SoundLayerTest::SetUp();
    folder = fs::temp_directory_path() /
             ("brokel-voices-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    host.paths.folder = folder.string();
    fixtures::K41Content content = fixtures::SampleK41();
    // A node with text but no speech key, for the case of a line that has no voice to miss.
    content.nodes.push_back(Node(30, {}, "Nobody says this."));
    ParseContent(engine, content);
    control.SetDialogEngine(&engine);
    control.SetHost(&host);
    // Far longer than the voices used here, so a line that is over within a second was not ended
    // by this time.
    control.SetLineTime(11000);
  }
  void TearDown() override {
    // Stops the current line first, while the layer is still there to be stopped.
    control.AbortNow(layer.get());
    // The error_code form reports a failure instead of throwing, so the base fixture's TearDown is
    // still reached.
    std::error_code ec;
    fs::remove_all(folder, ec);
    SoundLayerTest::TearDown();
  }
  SpeechId Speech(const char* key) const { return engine.ParseSpeechId(key); }
  void WriteArchive(const char* name, const std::vector<KrfEntry>& entries) {
    ASSERT_TRUE(fixtures::WriteFile((folder / name).string(), fixtures::KrfArchive(entries)));
  }
  // A game frame: the control's update, then the presentation moves time.
  void Frame() {
    control.Update(nullptr, layer.get());
    clock.AdvanceBy(kFrameNs);
  }
  int64_t NowMs() const { return clock.NowNs() / plat::kNsPerMs; }

  fs::path folder;
  // Declared before engine, which is built with its address.
  CStateMachine state;
  CDialogEngine engine{&state};
  FakeDialogHost host;
  // Declared last, so it is destroyed before the engine and the host it was given pointers to.
  CDialogControl control;
};

// A disc whose archive has been read is not read again until another disc is chosen. The recorded
// masks {1, 2} show that the repeated call did not even ask for a path.
TEST_F(SpokenLineTest, SetDiscReadsTheIndexOnceAndPicksTheArchiveOfTheDisc) {
  WriteArchive("K46.KRF", {{0x01010001, {Bytes(4, 1)}}});
  WriteArchive("K47.KRF", {{0x01010002, {Bytes(4, 2)}}, {0x01010003, {Bytes(4, 3)}}});
  control.SetDisc(1);
  control.SetDisc(1);
  EXPECT_EQ(control.VoiceIndexReads(), 1);
  ASSERT_EQ(control.VoiceIndex().size(), 1u);
  EXPECT_EQ(control.VoiceIndex()[0].speechId, 0x01010001u);
  control.SetDisc(2);
  EXPECT_EQ(control.VoiceIndexReads(), 2);
  EXPECT_EQ(control.VoiceIndex().size(), 2u);
  EXPECT_EQ(host.paths.masks, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(control.VoiceArchivePath(2), (folder / "K47.KRF").string());
  // Both bits read the first disc's archive, for the index and the lines.
  control.SetDisc(3);
  EXPECT_EQ(control.VoiceIndex().size(), 1u);
  EXPECT_EQ(control.VoiceArchivePath(3), (folder / "K46.KRF").string());
  EXPECT_EQ(control.VoiceArchivePath(4), "");
  // An archive that cannot be read is tried again at the next entry.
  fs::remove(folder / "K47.KRF");
  // The failed read leaves an empty index and is not remembered as done, so the next call for the
  // same disc reads the new file.
  control.SetDisc(2);
  EXPECT_TRUE(control.VoiceIndex().empty());
  WriteArchive("K47.KRF", {{0x01010002, {Bytes(4, 2)}}});
  control.SetDisc(2);
  EXPECT_EQ(control.VoiceIndex().size(), 1u);
}

// Runs the control frame by frame and notes when each line appears, when its voice is first seen
// finished and when the line goes. The line has to outlast its voice by exactly one update.
TEST_F(SpokenLineTest, SubtitleStaysExactlyAsLongAsTheVoicePlusTheGrace) {
  std::optional<Bytes> voice = fixtures::ToneMp3(440, 500);
  if (!voice) GTEST_SKIP() << "no MP3 encoder";
  // Node 7 has two lines: parts 0 and 1 of its entry.
  std::optional<Bytes> second = fixtures::ToneMp3(660, 300);
  ASSERT_TRUE(second);
  WriteArchive("K46.KRF", {{Speech("DRUMLETE_L01_0007"), {*voice, *second}}});
  Open();
  control.SetDisc(1);
  const uint64_t beeps = plat::BeepCount();
  control.Request(11, 7, 0);

  // Each line from the update that put up its text to the update that took
  // it down; in between, the first update that found its voice finished.
  struct Line {
    std::string text;
    // A time of -1 means "not seen yet"; an end of -1 marks the line that is still up.
    int64_t start = -1, voiceDone = -1, end = -1;
  };
  std::vector<Line> lines;
  // The first pass runs whatever the state is, so that the request gets its first update. 400
  // frames are about 6.7 seconds, less than the 11-second line time, so a line waiting for that
  // time could not finish here.
  for (int i = 0; i < 400 && (i == 0 || control.state != DIALOG_STATE_IDLE); ++i) {
    const int64_t t = clock.NowNs();
    // Read before the update, because the update itself may take the line down and start the next
    // voice.
    const bool voiceWasDone = layer->IsVoiceFinished();
    const bool hadLine = !lines.empty() && lines.back().end < 0;
    control.Update(nullptr, layer.get());
    const std::string text = control.speechFont->GetText();
    const bool lineUp = control.voiceStarted != 0;
    if (hadLine) {
      Line& l = lines.back();
      if (voiceWasDone && l.voiceDone < 0) l.voiceDone = t;
      // The next line can replace this one with no gap between them, so a changed text ends a line
      // as well.
      if (!lineUp || text != l.text) l.end = t;
    }
    // Comes after the closing step, so one update can end the first line and open the second at
    // the same time.
    if (lineUp && (lines.empty() || lines.back().end >= 0)) lines.push_back(Line{text, t});
    clock.AdvanceBy(kFrameNs);
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Here you are.");
  EXPECT_EQ(lines[1].text, "Take good care of it.");
  const int64_t expectMs[] = {500, 300};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(lines[i].text);
    // The line lasts while its voice plays (to the frame; MP3 framing adds a
    // little) ...
    const int64_t voiceMs = (lines[i].voiceDone - lines[i].start) / plat::kNsPerMs;
    EXPECT_GE(voiceMs, expectMs[i] - 17);
    EXPECT_LE(voiceMs, expectMs[i] + 120);
    // ... and exactly one frame of grace after it.
    EXPECT_EQ(lines[i].end - lines[i].voiceDone, kFrameNs);
  }
  EXPECT_EQ(plat::BeepCount(), beeps);
}

TEST_F(SpokenLineTest, MissingVoiceBeepsAndEndsAtOnce) {
  // Node 13 gets four bytes that are not MP3 data, node 4 an entry without parts, and node 14 no
  // entry at all.
  WriteArchive("K46.KRF", {{Speech("BROKEL_L01_0013"), {Bytes{1, 2, 3, 4}}}, {Speech("BROKEL_L01_0004"), {}}});
  Open();
  control.SetDisc(1);
  struct Case {
    uint32_t node;
    const char* what;
    uint64_t beeps;
  };
  const Case cases[] = {
      {13, "a part that is no MP3", 1},
      {4, "an entry without that part", 1},
      {14, "a speech id the index does not hold", 1},
      {30, "a node without a speech id", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The count runs on from case to case, so each one compares with its own starting value.
    const uint64_t before = plat::BeepCount();
    control.Request(14, static_cast<int32_t>(c.node), 0);
    int frames = 0;
    while (frames < 10 && (frames == 0 || control.state == DIALOG_STATE_ONE_LINE)) {
      Frame();
      ++frames;
    }
    // Without a voice the line must not wait for the line time, which would take about 660 frames.
    EXPECT_LE(frames, 3);
    EXPECT_EQ(plat::BeepCount() - before, c.beeps);
    while (control.state != DIALOG_STATE_IDLE && frames++ < 20) Frame();
    EXPECT_EQ(control.state, DIALOG_STATE_IDLE);
  }
}

// With no device the line time alone decides how long a line stays, and a missing voice is not
// announced by a beep.
TEST_F(SpokenLineTest, WithoutASoundDeviceThereIsNeitherVoiceNorBeep) {
  WriteArchive("K46.KRF", {});
  // Has to be set before the new layer's Init, which is where the missing device is met.
  noDevice = true;
  layer = std::make_unique<CQelSound>();
  layer->Init(nullptr, kRate, 16, 2);
  ASSERT_FALSE(layer->IsAvailable());
  control.SetDisc(1);
  control.SetLineTime(6000);
  const uint64_t beeps = plat::BeepCount();
  control.Request(14, 13, 0);
  const int64_t start = clock.NowNs();
  int64_t end = start;
  while (control.state != DIALOG_STATE_ENDING && end - start < 10000 * plat::kNsPerMs) {
    // Taken before the update, so after the loop it holds the time of the very update that ended
    // the line.
    end = clock.NowNs();
    Frame();
  }
  // The first frame at or after 6000 ms ends it.
  EXPECT_GE(end - start, 6000 * plat::kNsPerMs);
  EXPECT_LT(end - start, 6000 * plat::kNsPerMs + kFrameNs);
  EXPECT_EQ(plat::BeepCount(), beeps);
}

// Node 2 is spoken by the scene character 0x20101 (a talking animation in its
// character's container): it shows while the voice sounds, and its silent
// partner (or, without one, the container's main animation) in the pause.
TEST_F(SpokenLineTest, LipSyncFramesFollowTheVoiceLevel) {
  // A tone of 900 ms that is silent from 300 to 600 ms.
  std::optional<Bytes> voice = fixtures::ToneMp3WithGap(440, 900, 300, 600);
  if (!voice) GTEST_SKIP() << "no MP3 encoder";
  WriteArchive("K46.KRF", {{Speech("DRUMLETE_L01_0002"), {*voice}}});
  Open();
  control.SetDisc(1);
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked partner" : "no partner");
    CContainer character;
    character.id = 0x100101;
    CAnimation idle, talk, quiet;
    idle.id = 0x20100;
    talk.id = 0x20101;
    quiet.id = 0x20102;
    for (CAnimation* a : {&idle, &talk, &quiet}) {
      a->SetRange(1, 2);
      a->SetMode(ANIM_MODE_RANGE);
      character.AddChild(a);
    }
    if (linked) talk.SetLinkedId(quiet.id);
    character.SetMainMemberId(idle.id);
    // Only idle starts out visible, which is the state that the checks after the conversation
    // expect to find again.
    talk.SetVisible(0, 0);
    quiet.SetVisible(0, 0);
    // The animations of the previous round no longer exist, so the host must let go of them before
    // the new ones are added.
    host.objects.clear();
    for (CObject* o : std::initializer_list<CObject*>{&character, &idle, &talk, &quiet}) host.Add(o);
    CAnimation& pause = linked ? quiet : idle;

    control.Request(13, 2, 0);
    Frame();
    const int64_t start = NowMs();
    int sounding = 0, silent = 0, wrong = 0;
    while (control.voiceStarted && NowMs() - start < 1200) {
      Frame();
      const int64_t t = NowMs() - start;
      // The windows keep clear of the tone's edges at 0, 300, 600 and 900 ms, where the change may
      // show a few frames late. At 60 frames a second they hold about 15 frames of sound and 10 of
      // silence, enough for the minimum counts below.
      const bool inTone = (t >= 120 && t <= 260) || (t >= 700 && t <= 820);
      const bool inGap = t >= 380 && t <= 560;
      if (inTone) {
        ++sounding;
        // Exactly one of the two animations may show: talk during the tone, the pause animation in
        // the gap.
        if (!talk.visible || pause.visible) ++wrong;
      }
      if (inGap) {
        ++silent;
        if (talk.visible || !pause.visible) ++wrong;
      }
    }
    EXPECT_GT(sounding, 10);
    EXPECT_GT(silent, 8);
    EXPECT_EQ(wrong, 0);
    // The end of the conversation gives every member its visibility back.
    control.AbortNow(layer.get());
    EXPECT_EQ(idle.visible, 1);
    EXPECT_EQ(talk.visible, 0);
    EXPECT_EQ(quiet.visible, 0);
    EXPECT_EQ(character.visibilityLock, 0);
  }
}

// Every line of the placeholder conversations has its voice, and it plays:
// the story dialogue with the voices the placeholder data carry, and the
// sample conversation with voices made the same way.
TEST_F(SpokenLineTest, PlaceholderVoicesCoverEveryLineOfThePlaceholderConversations) {
  fixtures::K41Content story;
  ASSERT_TRUE(fixtures::PlaceholderK41(&story));
  struct Case {
    const char* what;
    fixtures::K41Content dialogue;
    bool placeholder;
    int atLeast;
  };
  const Case cases[] = {{"story", story, true, 6}, {"sample", fixtures::SampleK41(), false, 11}};
  Open();
  for (const Case& c : cases) {
    std::vector<KrfEntry> voices;
    if (!(c.placeholder ? fixtures::PlaceholderVoices(&voices) : fixtures::VoicesOf(c.dialogue, &voices)))
      GTEST_SKIP() << "no MP3 encoder";
    WriteArchive(c.placeholder ? "K47.KRF" : "K46.KRF", voices);
    // A separate engine for each case keeps its nodes apart from the sample that SetUp loaded.
    CDialogEngine dialogue{&state};
    ParseContent(dialogue, c.dialogue);
    // The two cases use different discs, so the second does not keep the index read for the first.
    control.SetDisc(c.placeholder ? 2 : 1);
    const uint64_t beeps = plat::BeepCount();
    int lines = 0;
    for (const auto& [id, node] : dialogue.Nodes()) {
      // Nodes without text or without a resolvable speech key have no voice to look for.
      if (node->text.empty() || dialogue.ParseSpeechId(node->speechKey) == 0) continue;
      DialogResult r;
      // Splits the node's text into its lines; each carries the speech id and the line index that
      // picks its part in the voice entry.
      dialogue.FillTextRecord(id, &r);
      for (int k = 0; k < r.count; ++k) {
        ASSERT_EQ(control.PlayLineVoice(layer.get(), r.entries[k].speechId, r.entries[k].lineIndex), 1)
            << c.what << " " << id;
        // A voice still running right after its start shows that there was sound to play, beyond
        // the return value of 1.
        EXPECT_FALSE(layer->IsVoiceFinished()) << c.what << " " << id << " line " << k;
        control.AbortNow(layer.get());
        ++lines;
      }
    }
    // Without a minimum, a dialogue whose nodes were all skipped would pass without playing
    // anything.
    EXPECT_GE(lines, c.atLeast) << c.what;
    EXPECT_EQ(plat::BeepCount(), beeps) << c.what;
  }
}

}  // namespace
