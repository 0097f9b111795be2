// The scene kit's rules that need no running game: pacing, fade decisions,
// event tests, timers and the music forms, on a scene whose engine holds
// hand-made objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "adventure/CGameEngine.h"
#include "adventure/CScriptManager.h"
#include "adventure/GameEventCode.h"
#include "engine/CContainer.h"
#include "engine/CMusic.h"
#include "engine/CTimer.h"
#include "platform/Clock.h"
#include "scenes/CGameScene.h"

namespace {

// The period is 1000 / rate in whole milliseconds, less one: 72 gives 13 - 1 = 12 and 1 gives 999.
// A rate of 0 or below has no such quotient and gets the period for 60, which is 15.
TEST(SceneKitRules, StepPeriodFollowsTheRefreshRate) {
  struct Row {
    int32_t rate, period;
  };
  for (Row r : {Row{0, 15}, Row{1, 999}, Row{59, 15}, Row{60, 15}, Row{72, 12}, Row{85, 10}, Row{-5, 15}})
    EXPECT_EQ(StepPeriodForRate(r.rate), r.period) << "rate " << r.rate;
}

TEST(SceneKitRules, FadeDecisionsWaitForARunningFadeAndSkipWhatTheScreenAlreadyIs) {
  struct Row {
    int32_t state, mode;
    FadeStep out, in;
  };
  // Modes 1 to 4 are fades under way and give Wait in both directions, whatever the state. Only
  // with mode 0 does the state decide: from a normal screen a fade-out starts and a fade-in is
  // already done, and the reverse when faded out.
  const Row rows[] = {
      {0, 0, FadeStep::Start, FadeStep::Done},  // normal screen
      {1, 0, FadeStep::Done, FadeStep::Start},  // faded out
      {2, 5, FadeStep::Done, FadeStep::Done},   // held
      {1, 1, FadeStep::Wait, FadeStep::Wait},   // fading in
      {0, 2, FadeStep::Wait, FadeStep::Wait},   // fading out
      {1, 3, FadeStep::Wait, FadeStep::Wait},   // fading in at once
      {0, 4, FadeStep::Wait, FadeStep::Wait},   // fading out at once
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DecideFadeOut(r.state, r.mode), r.out) << "state " << r.state << " mode " << r.mode;
    EXPECT_EQ(DecideFadeIn(r.state, r.mode), r.in) << "state " << r.state << " mode " << r.mode;
  }
}

TEST(SceneKitRules, EventCodesAndRectangles) {
  // Goes through the whole range, not just the codes that match, so a test that accepts one code
  // too many fails as well.
  for (int32_t code = 0; code <= 47; ++code) {
    EXPECT_EQ(CGameScene::IsClick(code), code == 6 || code == 10 || code == 14) << code;
    EXPECT_EQ(CGameScene::IsPress(code), code == 4 || code == 8 || code == 12) << code;
    EXPECT_EQ(CGameScene::IsRelease(code), code == 5 || code == 9 || code == 13) << code;
    EXPECT_EQ(CGameScene::IsInventoryCode(code), code >= 35 && code <= 38) << code;
    EXPECT_EQ(CGameScene::IsActionChosen(code), code == 32) << code;
  }
  struct Pt {
    int32_t x, y;
    bool in;
  };
  // The last four arguments of InRect are left, top, right and bottom, not a size. Left and top
  // belong to the rectangle, right and bottom don't: (49, 69) is inside, x = 50 or y = 70 is
  // outside.
  for (Pt p : {Pt{10, 20, true}, Pt{49, 69, true}, Pt{50, 30, false}, Pt{20, 70, false}, Pt{9, 30, false},
               Pt{20, 19, false}})
    EXPECT_EQ(CGameScene::InRect(p.x, p.y, 10, 20, 50, 70), p.in) << p.x << "," << p.y;
}

// A scene with an engine whose object map the test fills.
class KitScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this clock, time moves only when a test calls AdvanceBy, so timer checks don't depend
    // on real time.
    plat::SetClock(&clock);
    manager = std::make_unique<CScriptManager>(&engine);
    scene.SetOwner(manager.get());
    scene.id = 0x10099;
    engine.sceneObjects = new std::map<ObjectId, CObject*>;
  }
  void TearDown() override {
    // Deletes the map but not the objects in it: they are locals of the test body and are already
    // gone when TearDown runs.
    delete engine.sceneObjects;
    engine.sceneObjects = nullptr;
    delete engine.musicEntries;
    engine.musicEntries = nullptr;
    // The clock is a member of the fixture and is destroyed after TearDown, so the global pointer
    // to it must be cleared here.
    plat::SetClock(nullptr);
  }
  // Registers an object under its id without taking ownership. The caller must keep it alive for
  // as long as the scene may look it up.
  void Put(CObject* o, ObjectId id) {
    o->id = id;
    (*engine.sceneObjects)[id] = o;
  }
  plat::VirtualClock clock;
  // Declared before the manager, which is built with a pointer to it: members are destroyed in
  // reverse order, so the manager goes first.
  CGameEngine engine;
  std::unique_ptr<CScriptManager> manager;
  CGameScene scene;
};

TEST_F(KitScene, StartKeepsARunningTimerAndRestartBeginsAgain) {
  CTimer timer;
  Put(&timer, 0xF0001);
  struct Row {
    const char* what;
    bool restart;
    bool runningBefore;
    int64_t expiresAfterMs;  // from the call, 500 ms being asked for
  };
  const Row rows[] = {
      {"start, stopped", false, false, 500},
      {"start, running", false, true, 300},  // the first start's 800 ms still hold
      {"restart, stopped", true, false, 500},
      {"restart, running", true, true, 500},
  };
  for (const Row& r : rows) {
    // All rows share one timer, so each begins by stopping it.
    timer.Stop();
    if (r.runningBefore) {
      scene.StartTimer(0xF0001, 800);
      // AdvanceBy takes nanoseconds. After 500 of the 800 ms, 300 are left, which is what the
      // "start, running" row expects; a restart drops them and counts the full 500.
      clock.AdvanceBy(500'000'000);
    }
    if (r.restart)
      scene.RestartTimer(0xF0001, 500);
    else
      scene.StartTimer(0xF0001, 500);
    // Checks just before and just after the expiry: for 300 ms, not expired at 299 and expired at
    // 301.
    clock.AdvanceBy((r.expiresAfterMs - 1) * 1'000'000);
    EXPECT_EQ(scene.TimerExpired(0xF0001), 0) << r.what;
    clock.AdvanceBy(2'000'000);  // a 32-bit float duration ends a hair late
    EXPECT_EQ(scene.TimerExpired(0xF0001), 1) << r.what;
    EXPECT_EQ(scene.TimerExpired(0xF0001), 0) << r.what << ": an expiry stops the timer";
  }
  EXPECT_EQ(scene.TimerExpired(0xF0009), 0) << "a missing timer never expires";
  scene.StartTimer(0xF0009, 10);  // and nothing else happens
}

TEST_F(KitScene, ItemUseMatchesEitherOrderAndContainerMembers) {
  CContainer box;
  CSprite member;
  Put(&box, 0x20501);
  // The member gets an id but isn't put into the engine's map, so a message naming 0x10501 can
  // match the target 0x20501 only through the container's children.
  member.id = 0x10501;
  box.AddChild(&member);
  const ItemId item = 0xA2201;
  struct Row {
    int32_t code, id, id2;
    ObjectId target;
    bool use;
  };
  // A use needs code 38, the item in one id and the target or one of its members in the other. The
  // false rows each break one of these: another code, another object, no item, a non-member or an
  // empty id.
  const Row rows[] = {
      {38, (int32_t)item, 0x10201, 0x10201, true},   {38, 0x10201, (int32_t)item, 0x10201, true},
      {38, (int32_t)item, 0x10202, 0x10201, false},  {37, (int32_t)item, 0x10201, 0x10201, false},
      {38, 0x10201, 0x10202, 0x10201, false},        {38, (int32_t)item, 0x10501, 0x20501, true},
      {38, 0x10501, (int32_t)item, 0x20501, true},   {38, (int32_t)item, 0x10502, 0x20501, false},
      {38, (int32_t)item, 0, 0x20501, false},
  };
  for (const Row& r : rows) {
    SceneMessage m;
    m.code = r.code;
    m.objectId = r.id;
    m.objectId2 = r.id2;
    // After std::hex the code is printed in hexadecimal too: 38 appears as 26.
    EXPECT_EQ(scene.IsItemUse(m, item, r.target), r.use) << std::hex << r.code << " " << r.id << " " << r.id2;
  }
}

TEST_F(KitScene, MusicFormsSetTheirSoundFields) {
  engine.musicEntries = new std::map<MusicId, std::unique_ptr<MusicEntry>>;
  CMusic home, ball, other;
  auto add = [&](MusicId id, CMusic* m) {
    auto e = std::make_unique<MusicEntry>();
    e->id = id;
    e->music = m;
    (*engine.musicEntries)[id] = std::move(e);
  };
  add(0xC0003, &home);
  add(0xC0010, &ball);
  add(0xC0002, &other);
  struct Row {
    MusicId id;
    CMusic* music;
    int32_t from, to, startFlag, fade;
  };
  // The two rows differ in every argument, start flag and fade included, so a form that ignored
  // one of them and stored a constant would fail on one row.
  for (const Row& r : {Row{0xC0003, &home, 0, 15772, 1, 1}, Row{0xC0010, &ball, 30, 4366, 0, 0}}) {
    scene.PlayMusicLoopBlock(r.id, r.from, r.to, r.startFlag, r.fade);
    EXPECT_EQ(r.music->loopCount, 0);
    EXPECT_EQ(r.music->loopStart, r.from);
    EXPECT_EQ(r.music->loopEnd, r.to);
    EXPECT_EQ(r.music->startFlag, r.startFlag);
    EXPECT_EQ(r.music->playMode, SOUND_MODE_LOOP_BLOCK);
    EXPECT_EQ(r.music->request, SOUND_REQUEST_PLAY);
    EXPECT_EQ(other.request, SOUND_REQUEST_STOP) << "the tune playing before is stopped";
  }
  scene.PlayMusic(0xC0002, 1);
  EXPECT_EQ(other.loopCount, 0);
  // PlayMusic shares the loop count 0 with the loop-block form; the play mode is what tells the
  // two apart.
  EXPECT_EQ(other.playMode, SOUND_MODE_WHOLE);
  EXPECT_EQ(other.request, SOUND_REQUEST_PLAY);
  EXPECT_EQ(other.fade, 1) << "a fade while another tune played";
  EXPECT_EQ(home.request, SOUND_REQUEST_STOP);
}

TEST_F(KitScene, HelpersDoNothingOnMissingObjectsAndSceneStatesResetTogether) {
  // The engine's map is empty, so all these calls look for objects that aren't there. They have no
  // result to check: getting past them without a crash is the test.
  scene.Place(0x10201, 1, 2);
  scene.Show(0x10201, 1, 1);
  scene.SetDrawOrder(0x10201, 5);
  scene.PlaceRegion(0xE0201, 0, 0, 5, 5);
  scene.PlaySound(0xD0201);
  scene.FaceHero(90);
  scene.ShowHud(1, 1, 1);
  scene.SetActiveCursor(2);
  EXPECT_EQ(scene.IsShown(0x10201), 0);
  EXPECT_EQ(scene.Find<CSprite>(0x10201), nullptr);
  EXPECT_EQ(scene.Difficulty(), 2) << "no frame: the default difficulty";

  // Static, so the lambdas below can change it without a capture.
  static int resets = 0;
  resets = 0;
  AddSceneStateReset([] { ++resets; });
  AddSceneStateReset([] { resets += 10; });
  ResetSceneStates();
  // The amounts 1 and 10 tell the callbacks apart: a missed one would leave 1 or 10, a repeated
  // one 12 or 21. The sum is the same in either order, so the order isn't tested.
  EXPECT_EQ(resets, 11);
}

}  // namespace
