/*
 * Drives a dialogue control frame by frame against a parsed sample conversation, a fake host and a
 * virtual clock, and checks the states, texts, positions and host switches that result. A test
 * sends a request, then calls Frame, which updates the control, answers it in place of the scene
 * if it waits, and moves the clock on. Time passes only when a test moves the clock, so line
 * durations can be checked to the millisecond. The engine, host and control are shared within one
 * test, so a test that sends several requests has to bring the control back to idle between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adventure/CDialogControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "engine/CFont.h"
#include "engine/CResourceManager.h"
#include "adventure/DialogControlBuilder.h"
#include "platform/Clock.h"
#include "tests/dialog/DialogControlSupport.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/fixtures/InterfaceSheets.h"

namespace {

// Integer division: about 16.67 ms, with the fraction of a nanosecond dropped.
constexpr int64_t kFrameNs = 1000 * plat::kNsPerMs / 60;

struct ControlTest : ::testing::Test {
  ControlTest() : engine(&state), glyphs(fixtures::MakeGlyphSheet(10, [](uint8_t) { return 8; })) {
    // The clock is global and points at a member of this fixture, so the destructor takes it out
    // again before the member goes away.
    plat::SetClock(&clock);
    ParseContent(engine, Content());
    templateFont.SetFrameSheet(glyphs.frames.get());
    templateFont.SetBitmap(glyphs.bitmap.get());
    control.SetDialogEngine(&engine);
    control.SetHost(&host);
    control.SetTemplateFont(&templateFont);
    control.SetupFonts();
    // One second for a line; tests that need longer lines set their own time.
    control.SetLineTime(1000);
  }
  ~ControlTest() override { plat::SetClock(nullptr); }

  virtual fixtures::K41Content Content() {
    fixtures::K41Content c = fixtures::SampleK41();
    // A cycle of silent nodes, and a one-line event node of the hero.
    c.nodes.push_back(Node(20, {21}, ""));
    // This closes the ring 20, 21, 20 that the cycle test walks.
    c.nodes.push_back(Node(21, {20}, ""));
    fixtures::DlgNode event = Node(22, {}, "Look at this!|And this.");
    event.speechKey = "BROKEL_L01_0022";
    event.commands = {{7, 0}, {2, 0}};  // stored 7 is kind 8: an event line of the hero
    c.nodes.push_back(event);
    return c;
  }

  // One game frame: the scene answers a waiting control as the scene base
  // does after its dialogue worker's turn.
  void Frame(int answerAs = -1) {
    // The answer follows the update, so the control acts on it in the next frame at the earliest.
    // Its code depends on the last record: a nonzero kind, posted before the line, resumes with
    // speaking, and kind 0, posted after it, just resumes. Passing 0 as answerAs withholds the
    // answer.
    control.Update(nullptr, nullptr);
    if (control.IsWaitingForScene() && !host.posted.empty() && answerAs != 0)
      control.Request(host.posted.back().kind ? DIALOG_REQ_RESUME_SPEAK : DIALOG_REQ_RESUME, 0, 0);
    clock.AdvanceBy(kFrameNs);
  }
  // Returns how many frames it took, 0 if the control was idle already, or -1 when the limit ran
  // out. The state is looked at before a frame, so going idle in the very last frame still gives
  // -1; callers test for 0 or more.
  int FramesUntilIdle(int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (control.state == DIALOG_STATE_IDLE) return i;
      Frame();
    }
    return -1;
  }

  // The order of these members matters. The engine is constructed with the address of state, and
  // control comes last so that it is destroyed before the engine, host and font it was given.
  plat::VirtualClock clock;
  CStateMachine state;
  CDialogEngine engine;
  fixtures::Sheet glyphs;
  CFont templateFont;
  FakeDialogHost host;
  CDialogControl control;
};

// Both the state and fillPending are compared, since neither tells the whole story. Code 17 leaves
// an idle control idle yet sets fillPending, while code 6 during a running line changes neither.
// The answers 15 and 16 do change the state but leave fillPending at 0.
TEST_F(ControlTest, RequestFilterFollowsBusyStateSecondaryAndWaiting) {
  struct Case {
    int secondary;
    int32_t before;
    bool lineRunning;
    int32_t code;
    int32_t expectState;
    int32_t expectFill;
  };
  const Case cases[] = {
      {0, DIALOG_STATE_IDLE, false, 8, DIALOG_STATE_START, 1},
      {0, DIALOG_STATE_IDLE, false, 3, DIALOG_STATE_HOVER, 1},
      {0, DIALOG_STATE_CAPTION, false, 6, DIALOG_STATE_START, 1},
      // A running line refuses conversations but takes line requests.
      {0, DIALOG_STATE_IDLE, true, 6, DIALOG_STATE_IDLE, 0},
      {0, DIALOG_STATE_SPEAKING, false, 6, DIALOG_STATE_SPEAKING, 0},
      {0, DIALOG_STATE_SPEAKING, true, 10, DIALOG_STATE_SINGLE_FIXED_START, 1},
      {0, DIALOG_STATE_SPEAKING, true, 14, DIALOG_STATE_ONE_LINE_START, 1},
      // Waiting for the scene: only line requests and the answers.
      {0, DIALOG_STATE_WAITING, false, 8, DIALOG_STATE_WAITING, 0},
      {0, DIALOG_STATE_WAITING, false, 0, DIALOG_STATE_WAITING, 0},
      {0, DIALOG_STATE_WAITING, false, 15, DIALOG_STATE_RESUME_SPEAK, 0},
      {0, DIALOG_STATE_WAITING, false, 16, DIALOG_STATE_RESUME, 0},
      {0, DIALOG_STATE_WAITING, false, 11, DIALOG_STATE_SINGLE_START, 1},
      {0, DIALOG_STATE_HOVER, false, 0, DIALOG_STATE_IDLE, 0},
      {0, DIALOG_STATE_IDLE, false, 17, DIALOG_STATE_IDLE, 1},
      // The secondary control speaks comment lines only.
      {1, DIALOG_STATE_IDLE, false, 6, DIALOG_STATE_IDLE, 0},
      {1, DIALOG_STATE_IDLE, false, 13, DIALOG_STATE_IDLE, 0},
      {1, DIALOG_STATE_IDLE, false, 2, DIALOG_STATE_IDLE, 0},
      {1, DIALOG_STATE_IDLE, false, 8, DIALOG_STATE_START, 1},
      {1, DIALOG_STATE_IDLE, false, 11, DIALOG_STATE_SINGLE_START, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "secondary " << c.secondary << " state " << c.before << " code " << c.code);
    // A new control for each row, so no state carries over from the row before.
    CDialogControl d;
    d.SetSecondary(c.secondary);
    d.SetHost(&host);
    d.state = c.before;
    // Makes a line count as running without having to speak one.
    if (c.lineRunning) d.StartLineTimer(0);
    d.Request(c.code, 103, 0);
    EXPECT_EQ(d.state, c.expectState);
    EXPECT_EQ(d.fillPending, c.expectFill);
  }
}

TEST_F(ControlTest, BusyDiffersBetweenTheControlsAndCaptionsNeverCount) {
  struct Case {
    int32_t state;
    int mainBusy;
    int secondaryBusy;
  };
  // States 1 and 11 are the ones that differ: they count as busy on the secondary control but not
  // on the main one. State 0 counts on neither, 3 and 17 on both.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{11, 0, 1}, Case{3, 1, 1}, Case{17, 1, 1}}) {
    CDialogControl d;
    d.state = c.state;
    EXPECT_EQ(d.IsBusy(), c.mainBusy) << c.state;
    // The same object changes its role while its state stays, so a different answer can come from
    // the role alone.
    d.SetSecondary(1);
    EXPECT_EQ(d.IsBusy(), c.secondaryBusy) << c.state;
  }
}

TEST_F(ControlTest, TargetOfARequestIsItsContainerWithTheContainersFlags) {
  CContainer group;
  group.id = 0x100101;
  group.SetExtraMode(0x10);
  CSprite member;
  member.id = 0x10101;
  member.SetExtraMode(0x4);
  group.AddChild(&member);
  CSprite loose;
  loose.id = 0x10102;
  loose.SetExtraMode(0x8);
  host.Add(&group);
  host.Add(&member);
  host.Add(&loose);

  // The member is registered in its own right too, but the container holding it wins: the target
  // becomes 0x100101 and the flags are the container's 0x10, not the member's 0x4.
  control.Request(9, 0xA2201, 0x10101);
  EXPECT_EQ(control.requestTarget, 0x100101u);
  EXPECT_EQ(control.extraMode, 0x10);
  // Set by hand so that the next request meets an idle control and is not judged by the request
  // filter.
  control.state = DIALOG_STATE_IDLE;
  control.Request(9, 0xA2201, 0x10102);
  EXPECT_EQ(control.requestTarget, 0x10102u);
  EXPECT_EQ(control.extraMode, 0x8);
  control.state = DIALOG_STATE_IDLE;
  // A request without a target has to wipe what the one before left, 0x10102 and 0x8.
  control.Request(9, 0xA2201, 0);
  EXPECT_EQ(control.requestTarget, 0u);
  EXPECT_EQ(control.extraMode, 0);
}

// Conversation 1 (object 101 = scene line 1): two lines, three options, the
// first option clicked, its line, then node 6, an event line of the scene
// character announced and reported around its speaking.
TEST_F(ControlTest, ConversationWithAChoiceAnsweredByAClick) {
  control.Request(8, 101, 0);
  std::vector<std::string> spoken;
  std::string last;
  bool sawChoices = false;
  int inputDuringLines = 1;
  for (int i = 0; i < 3000 && control.state != DIALOG_STATE_IDLE; ++i) {
    // This check has to stand before the block for the first menu. That block sets sawChoices, so
    // in the other order the first menu would be answered twice in one pass and the Goodbye click
    // would replace the click on the first option.
    if (control.state == DIALOG_STATE_CHOOSING && sawChoices) {
      // Back at the hub: leave with "Goodbye!".
      int32_t bye = -1;
      // Looked up by text because the index shifts as used options drop out of the menu; it was 2
      // in the first menu.
      for (int k = 0; k < control.result.count; ++k)
        if (control.choiceFonts[static_cast<size_t>(k)]->GetText() == "Goodbye!") bye = k;
      ASSERT_GE(bye, 0);
      const CFont& f = *control.choiceFonts[static_cast<size_t>(bye)];
      control.SetPointer(f.x + 1, f.y + 1, 0, 0, 0x2);
    }
    if (control.state == DIALOG_STATE_CHOOSING && !sawChoices) {
      sawChoices = true;
      ASSERT_EQ(control.result.count, 3);
      EXPECT_EQ(control.choiceFonts[0]->GetText(), "Where is the duck?");
      EXPECT_EQ(control.choiceFonts[2]->GetText(), "Goodbye!");
      EXPECT_EQ(host.cursorShown, 1);
      EXPECT_EQ(host.input, 0);
      // Options stack upwards from y = 450: the first is the topmost.
      EXPECT_EQ(control.choiceFonts[2]->y, 440);
      // Three options of height 10 above 450 give 440, 430 and 420, the last option lowest.
      EXPECT_EQ(control.choiceFonts[1]->y, 430);
      EXPECT_EQ(control.choiceFonts[0]->y, 420);
      // Hovering shows the option; the click bit chooses it.
      control.SetPointer(15, 425, 0, 0, 0x1);
      Frame();
      EXPECT_EQ(control.state, DIALOG_STATE_CHOOSING);
      // The point lies in the first option's row, between its top at 420 and the next option's at
      // 430. The frame at the end of the loop takes up the click.
      control.SetPointer(15, 425, 0, 0, 0x2);
    }
    const bool speaking = control.state == DIALOG_STATE_SPEAKING || control.state == DIALOG_STATE_EVENT_LINE;
    if (speaking && control.IsLineRunning(nullptr)) {
      // One frame with input switched on turns this to 0 for good, so the check after the loop
      // covers the spoken frames together.
      inputDuringLines &= host.input == 0 ? 1 : 0;
      // A line stays up for many frames, so its text is noted only when it changes; the same text
      // twice in a row would count once.
      if (control.speechFont->GetText() != last) {
        last = control.speechFont->GetText();
        spoken.push_back(last);
      }
    }
    Frame();
  }
  EXPECT_TRUE(sawChoices);
  ASSERT_GE(spoken.size(), 4u);
  // The chosen option is itself spoken, in third place, before its answer. Just the first four
  // texts are compared, because the second menu can add more.
  EXPECT_EQ(std::vector<std::string>(spoken.begin(), spoken.begin() + 4),
            (std::vector<std::string>{"Hello, Brokel!", "Nice weather today.", "Where is the duck?",
                                      "At the pond, of course."}));
  EXPECT_EQ(inputDuringLines, 1);
  // Node 6 is an event line: announced before it is spoken, reported after.
  ASSERT_GE(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].kind, 1);
  EXPECT_EQ(host.posted[0].node, 6u);
  EXPECT_EQ(host.posted[0].value, 0x20101);
  EXPECT_EQ(host.posted[0].control, 0);
  EXPECT_EQ(host.posted[1].kind, 0);
  EXPECT_EQ(host.posted[1].node, 6u);
  // The choice's effect was applied and the settings came back.
  EXPECT_EQ(control.state, DIALOG_STATE_IDLE);
  EXPECT_EQ(host.input, 1);
  EXPECT_EQ(host.cursorShown, 1);
}

TEST_F(ControlTest, LinesWithoutASoundDeviceLastTheLineTime) {
  struct Case {
    int textSpeed;
    int64_t ms;
  };
  for (const Case& c : {Case{0, 1000}, Case{5, 6000}, Case{10, 11000}}) {
    SCOPED_TRACE(c.textSpeed);
    control.SetLineTime((c.textSpeed + 1) * 1000);
    control.Request(14, 13, 0);  // "That does not fit.", spoken by the hero
    Frame();                     // the line starts
    ASSERT_EQ(control.state, DIALOG_STATE_ONE_LINE);
    // The first frame started the line and moved the clock by one frame, which is taken off here.
    // For text speed 5 the update therefore comes 5999 ms after the start, with the line still up,
    // and the next one at 6001 ms, when it has ended.
    clock.AdvanceBy((c.ms - 1) * plat::kNsPerMs - kFrameNs);
    control.Update(nullptr, nullptr);
    EXPECT_EQ(control.state, DIALOG_STATE_ONE_LINE);
    clock.AdvanceBy(2 * plat::kNsPerMs);
    control.Update(nullptr, nullptr);
    EXPECT_EQ(control.state, DIALOG_STATE_ENDING);
    // The next case uses the same control, so it must be idle again first.
    EXPECT_GE(FramesUntilIdle(), 0);
  }
}

TEST_F(ControlTest, OneLineRequestSpeaksOnlyTheFirstLineAndAppliesNoEffects) {
  control.Request(14, 7, 0);  // "Here you are.|Take good care of it."
  int lines = 0;
  for (int i = 0; i < 1000 && control.state != DIALOG_STATE_IDLE; ++i) {
    // Counts frames that show the second line, so a single one is enough to fail the test.
    if (control.state == DIALOG_STATE_ONE_LINE && control.speechFont->GetText() == "Take good care of it.") ++lines;
    Frame();
  }
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(control.state, DIALOG_STATE_IDLE);
  // Node 8 (the silent follower with its object effect) was never reached.
  EXPECT_EQ(engine.FindObject(101)->value, 0);
}

TEST_F(ControlTest, EscapeSkipsTheRunningLine) {
  // The test lasts a handful of frames, far less than eleven seconds, so a line that goes away was
  // skipped and did not run out.
  control.SetLineTime(11000);
  control.Request(11, 7, 0);
  Frame();
  ASSERT_EQ(control.state, DIALOG_STATE_SINGLE);
  EXPECT_EQ(control.speechFont->GetText(), "Here you are.");
  // A return of 1 means there was a line to skip; the text changes in the following update. Once
  // the control is idle the same call gives 0.
  EXPECT_EQ(control.RequestSkipLine(), 1);
  Frame();
  EXPECT_EQ(control.speechFont->GetText(), "Take good care of it.");
  EXPECT_EQ(control.RequestSkipLine(), 1);
  Frame();
  Frame();
  EXPECT_EQ(control.state, DIALOG_STATE_IDLE);
  EXPECT_EQ(control.RequestSkipLine(), 0);
}

// Each record of an event line is answered at once when the scene did not
// queue it: the control never waits for an answer that cannot come.
TEST_F(ControlTest, EventLineGoesOnWhenTheSceneDropsItsRecords) {
  // The host now reports its records as not queued but still stores them, which lets the test
  // count both.
  host.queues = 0;
  control.Request(13, 22, 0);
  std::vector<int32_t> states;
  for (int i = 0; i < 1000 && control.state != DIALOG_STATE_IDLE; ++i) {
    // Notes a state when it differs from the last one, giving the path the control took as seen
    // between frames.
    if (states.empty() || states.back() != control.state) states.push_back(control.state);
    // The 0 keeps the fixture from answering, so the control has to reach idle without help.
    Frame(0);
  }
  EXPECT_EQ(control.state, DIALOG_STATE_IDLE);
  ASSERT_EQ(host.posted.size(), 2u);
  EXPECT_EQ(host.posted[0].kind, 1);
  EXPECT_EQ(host.posted[1].kind, 0);
  EXPECT_EQ(host.posted[0].node, 22u);
  EXPECT_NE(std::find(states.begin(), states.end(), DIALOG_STATE_EVENT_LINE), states.end());
  EXPECT_EQ(std::find(states.begin(), states.end(), DIALOG_STATE_WAITING), states.end());
  EXPECT_EQ(host.input, 1);
}

TEST_F(ControlTest, SilentNodesInACycleEndTheConversation) {
  // Nodes 20 and 21 are silent and link to each other, and the engine answers every hop round such
  // a ring, so it is the control that has to stop. Ten frames is the limit for that.
  control.Request(13, 20, 0);
  EXPECT_GE(FramesUntilIdle(10), 0);
  EXPECT_EQ(control.result.state, DIALOG_RESULT_ENDED);
}

TEST_F(ControlTest, InputAndCursorMarkedByTheSceneSurviveTheConversation) {
  host.cursorShown = 0;
  control.Request(14, 13, 0);
  Frame();
  ASSERT_EQ(host.input, 0);
  // The mark is what makes the difference at the end: without it the control would switch input
  // back on, as the conversation test expects.
  host.SetUserInputEnabled(0, 1);  // the scene keeps input off on purpose
  EXPECT_GE(FramesUntilIdle(), 0);
  EXPECT_EQ(host.input, 0);
  // The mark is used up by the conversation, so it cannot affect the next one.
  EXPECT_EQ(host.inputMark, 0);
  EXPECT_EQ(host.cursorShown, 0);  // as it was before
}

TEST_F(ControlTest, BubblesKeepTenPixelsFromTheScreenEdges) {
  struct Case {
    POINT anchor;
    POINT expect;
  };
  // For a bubble of 100 by 20, the anchor {400, 300} gives x = 400 - 50 and y = 300 - 20. The
  // anchor {795, 595} would give {745, 575}, which is pulled back to 690 = 800 - 100 - 10 and 570
  // = 600 - 20 - 10. With {30, 700} the left edge would be -20, so x becomes 10.
  const Case cases[] = {
      {{0, 0}, {10, 10}},        // the fixed text position
      {{400, 300}, {350, 280}},  // centred above the anchor
      {{795, 595}, {690, 570}},
      {{30, 700}, {10, 570}},
  };
  for (const Case& c : cases) {
    POINT at = control.PlaceBubble(nullptr, c.anchor, 100, 20);
    EXPECT_EQ(at.x, c.expect.x) << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(at.y, c.expect.y) << c.anchor.x << "," << c.anchor.y;
  }
}

TEST_F(ControlTest, WithoutSubtitlesLinesShowNoCaptionButOptionsStillShow) {
  control.SetSubtitles(0);
  control.Request(8, 101, 0);
  int spokenFrames = 0;
  for (int i = 0; i < 1000 && control.state != DIALOG_STATE_CHOOSING; ++i) {
    Frame();
    if (control.state == DIALOG_STATE_SPEAKING) ++spokenFrames;
  }
  ASSERT_EQ(control.state, DIALOG_STATE_CHOOSING);
  // Two lines of one second at about 60 frames a second make roughly 120 frames, so lines without
  // a caption still take their time.
  EXPECT_GT(spokenFrames, 100);
  // The subtitle was never placed; the options are.
  EXPECT_EQ(control.speechFont->x, 0);
  EXPECT_EQ(control.speechFont->y, 0);
  Frame();
  EXPECT_EQ(control.choiceFonts[0]->x, 10);
  EXPECT_EQ(control.choiceFonts[0]->y, 420);
}

TEST_F(ControlTest, CaptionRequestStaysWithoutMakingTheControlBusy) {
  // With this switch off a spoken line leaves speechFont at 0, 0, so a position of 10, 10 below
  // shows that a caption ignores it.
  control.SetSubtitles(0);
  control.Request(12, 15, 0);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(control.state, DIALOG_STATE_CAPTION);
  EXPECT_EQ(control.IsBusy(), 0);
  // Drawn whatever the subtitle switch says.
  EXPECT_EQ(control.speechFont->x, 10);
  EXPECT_EQ(control.speechFont->y, 10);
}

TEST(DialogControlBuilder, BuildsTheControlWithoutArchiveData) {
  // Registered before the first fetch, because the manager is given no archive and the builder has
  // to supply the object.
  RegisterDialogControlBuilder();
  CResourceManager resources;
  CObject* main = resources.FetchObject(0, 0x7F001);
  ASSERT_NE(main, nullptr);
  EXPECT_NE(dynamic_cast<CDialogControl*>(main), nullptr);
  EXPECT_EQ(main->id, 0x7F001u);
  EXPECT_EQ(main->kind, static_cast<uint32_t>(KIND_DIALOG_CONTROL));
  // Another id has to give another object and not the one built first.
  EXPECT_NE(resources.FetchObject(0, 0x7F002), main);
}

}  // namespace
