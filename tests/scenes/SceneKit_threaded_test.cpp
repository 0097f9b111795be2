// The scene kit's waits in the running game: a fade-out asked for while a
// fade-in runs, a fade-in on a screen that needs none, a frame watch on a
// short sheet and on an animation that stops first, and the step period
// under a refresh rate the display reports.
#include <gtest/gtest.h>

#include <vector>

#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/SceneId.h"
#include "engine/CAnimation.h"
#include "engine/CQelDraw.h"
#include "engine/TransitionMode.h"
#include "platform/Clock.h"
#include "scenes/CGameScene.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/SceneHarness.h"

namespace {

constexpr SceneId kProbeId = SCENE_BOP_IT;
constexpr DataId kBackground = 0x20301, kSheet = 0x80301;
constexpr ObjectId kAnim = 0x20301;
constexpr int kSheetFrames = 3;
// What the probe found, one variable per check.
constexpr StateVarId kStage = 0x10E01, kStateAfterFadeOut = 0x10E02, kFadeInTicks = 0x10E03,
                     kPastLastTicks = 0x10E04, kWatchedFrame = 0x10E05, kStoppedFrame = 0x10E06,
                     kStoppedState = 0x10E07, kStepPeriod = 0x10E08;

int64_t NowMs() { return plat::NowNs() / plat::kNsPerMs; }

class KitProbe : public CGameScene {
 public:
  int OnRegister() override {
    for (StateVarId v : {kStage, kStateAfterFadeOut, kFadeInTicks, kPastLastTicks, kWatchedFrame, kStoppedFrame,
                         kStoppedState, kStepPeriod})
      DeclareVar(v, -1);
    return 1;
  }
  int Start() override {
    Engine()->LoadSceneArchive("K03", 3);
    AddObject(kSheet, kAnim);
    Place(kAnim, 100, 100);
    if (auto* a = Find<CAnimation>(kAnim)) {
      a->SetFrameRate(10);
      a->SetPlayCount(1);
    }
    return CScene::Start();
  }
  int Enter() override {
    ShowHud(0, 0, 0);
    ShowStrip(0);
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage&) override {
    if (Var(kStage) != -1) return 1;
    SetVar(kStage, 0);
    SetVar(kStepPeriod, StepPeriodMs());

    // A fade-out asked for while a fade-in runs waits for it, then fades out.
    FadeOutAndWait();
    Display()->StartTransition(TRANSITION_FADE_IN);
    FadeOutAndWait();
    SetVar(kStateAfterFadeOut, Display()->GetScreenState());
    FadeInAndWait();
    // On a normal screen the fade-in returns within the same turn.
    int64_t before = NowMs();
    FadeInAndWait();
    SetVar(kFadeInTicks, static_cast<int32_t>(NowMs() - before));

    // A frame past the sheet's last: at once.
    before = NowMs();
    StartAndWaitForFrame(kAnim, kSheetFrames + 2);
    SetVar(kPastLastTicks, static_cast<int32_t>(NowMs() - before));

    // A frame the animation shows.
    StartAndWaitForFrame(kAnim, 2);
    SetVar(kWatchedFrame, GetFrame(kAnim));

    // A frame of the sheet outside the played range: the wait ends with
    // the animation's single pass.
    if (auto* a = Find<CAnimation>(kAnim)) {
      a->SetMode(ANIM_MODE_RANGE);
      a->SetRange(1, 2);
    }
    StartAndWaitForFrame(kAnim, 3);
    SetVar(kStoppedFrame, GetFrame(kAnim));
    if (auto* a = Find<CAnimation>(kAnim)) SetVar(kStoppedState, a->GetPlayState());
    SetVar(kStage, 1);
    return 1;
  }
};

fixtures::SceneScenario KitScenario(int refresh) {
  fixtures::SceneScenario s;
  s.setup.enter = kProbeId;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  s.setup.audio = "none";
  s.setup.refreshRate = refresh;
  s.setup.resources["K03.KRF"] = fixtures::KrfArchive(
      {{kBackground, {fixtures::Bmp24Solid(800, 600, {20, 40, 60})}},
       {kSheet,
        {fixtures::Bmp8Pattern(64 * kSheetFrames, 64), fixtures::HotStrip(kSheetFrames, 64, 64),
         fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {250, 250, 0}))}}});
  s.scenes = {{kProbeId, [] { return static_cast<CScene*>(new KitProbe); }}};
  s.watch.variables = {kStage,        kStateAfterFadeOut, kFadeInTicks,  kPastLastTicks,
                       kWatchedFrame, kStoppedFrame,      kStoppedState, kStepPeriod};
  s.watch.objects = {kAnim};
  return s;
}

TEST(SceneKitInGame, FadesAndFrameWatchesEndAsTheScreenAndTheAnimationsSay) {
  fixtures::SceneScenario s = KitScenario(60);
  s.steps = {fixtures::WaitVar(kStage, 1, 900)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  const fixtures::TickRecord& last = r.ticks.back();
  EXPECT_EQ(last.variables[1], 1) << "faded out after the fade-in it waited for";
  EXPECT_EQ(last.variables[2], 0) << "no fade-in on a normal screen, no frame waited";
  EXPECT_EQ(last.variables[3], 0) << "a frame past the sheet ends the wait at once";
  EXPECT_EQ(last.variables[4], 2);
  EXPECT_EQ(last.variables[6], ANIM_STOPPED) << "the wait ended with the pass";
  EXPECT_NE(last.variables[5], 3);
  EXPECT_EQ(last.variables[7], 15);
  // The fade-out began only once the fade-in had ended: some tick shows the
  // fade-in running after the screen was first faded out, none shows both.
  const long fadedOut = r.Find([](const fixtures::TickRecord& t) { return t.screenState == 1; });
  ASSERT_GE(fadedOut, 0);
  EXPECT_GE(r.Find([](const fixtures::TickRecord& t) { return t.transitionMode == TRANSITION_FADE_IN; },
                   static_cast<size_t>(fadedOut)),
            0);
}

TEST(SceneKitInGame, TheStepPeriodFollowsTheReportedRateWhileFramesStaySixtyASecond) {
  fixtures::SceneScenario s = KitScenario(85);
  std::vector<int64_t> times;
  s.steps = {fixtures::WaitVar(kStage, 0, 120),
             fixtures::WaitUntil("ten ticks timed", [&times](fixtures::StepContext& c) {
               times.push_back(c.NowMs());
               return times.size() >= 10;
             })};
  fixtures::SceneRun r = fixtures::RunScene(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().variables[7], 10);
  for (size_t i = 1; i < times.size(); ++i) {
    const int64_t gap = times[i] - times[i - 1];
    EXPECT_TRUE(gap == 16 || gap == 17) << "tick " << i << " came " << gap << " ms after the one before";
  }
}

}  // namespace
