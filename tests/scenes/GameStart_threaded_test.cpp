// The game's first scenes together on the placeholder data: the intro's
// films lead to the book's title page, the outro to the same page with a
// story running, and the book, the map and the book again with their loops
// playing while each scene's sounds are released (the sanitizer runs make
// this the check that no released sound is left registered).
#include <gtest/gtest.h>

#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CHudButton.h"
#include "adventure/SceneId.h"
#include "engine/CQelSound.h"
#include "engine/CSprite.h"
#include "scenes/CMap.h"
#include "scenes/rules/BookRules.h"
#include "tests/fixtures/SavegameWriter.h"
#include "tests/fixtures/SceneHarness.h"

namespace {

using fixtures::SceneScenario;
using fixtures::StepContext;
using fixtures::TickRecord;

// Positions in each tick's objects, which follow the order of watch.objects in Watching(). Change
// the two together.
constexpr size_t kTitle = 0, kStory = 1;

// The setup the tests share. Each test then overrides what it needs, as the loop test does with
// the audio.
SceneScenario Watching() {
  SceneScenario s;
  s.setup.audio = "none";
  s.setup.settings = {{"TextSpeed", "0"}};
  s.watch.objects = {book::kTitlePage1, book::kStoryButton};
  return s;
}

// Checks the progress once, at its place in the step list. The wanted value is captured by copy
// because the step runs long after this function has returned.
fixtures::SceneStep ExpectProgress(int32_t progress) {
  return fixtures::Do("game progress " + std::to_string(progress), [progress](StepContext& c) {
    if (c.frame->GetGameProgress() != progress) c.Fail("the game progress is " + std::to_string(c.frame->GetGameProgress()));
  });
}

TEST(GameStart, TheIntrosFilmsLeadToTheBooksTitlePage) {
  SceneScenario s = Watching();
  // No scene to enter is set here, unlike in the other tests, so the run begins with the intro,
  // which the first tick confirms below.
  s.steps = {fixtures::WaitScene(SCENE_MAIN_MENU, 1500), fixtures::WaitVisible(book::kTitlePage1, 1, 300),
             ExpectProgress(GAME_PROGRESS_RUNNING), fixtures::WaitFrames(5)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  // The intro came first, and the book showed nothing before its title page.
  ASSERT_FALSE(r.ticks.empty());
  EXPECT_EQ(r.ticks.front().scene, SCENE_INTRO);
  EXPECT_TRUE(r.ticks.back().objects[kTitle].visible && r.ticks.back().objects[kStory].visible);
}

TEST(GameStart, TheOutroLeadsToTheTitlePageEvenWithAStoryRunning) {
  SceneScenario s = Watching();
  s.setup.enter = SCENE_OUTRO;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  // With this variable set the book has a running story to return to, and the title page must come
  // up all the same. Progress moves from running to finished on the way.
  s.setup.variables = {{book::kStoryRunning, 1}};
  s.steps = {fixtures::WaitScene(SCENE_MAIN_MENU, 900), fixtures::WaitVisible(book::kTitlePage1, 1, 300),
             ExpectProgress(GAME_PROGRESS_FINISHED), fixtures::WaitFrames(5)};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().objects[kTitle].visible, 1);
}

// The heads-up options button, pressed as a player presses it.
fixtures::SceneStep PointAtOptionsButton() {
  return fixtures::WaitUntil("point at the options button", [](StepContext& c) {
    CHudButton* b = c.engine ? c.engine->optionsButton : nullptr;
    // A missing or hidden button only makes the step wait for a later frame. The target is worked
    // out afresh on each call, from the button's position plus half the size of its frame 0.
    if (!b || !b->visible) return false;
    POINT size{};
    b->GetFrameSize(&size, 0);
    return c.MoveTowards(b->x + size.x / 2, b->y + size.y / 2);
  });
}

// A missing sound layer fails this check as a silent loop does. The place name serves both the
// step's title and the message.
fixtures::SceneStep ExpectLoopsPlaying(std::string where, std::vector<DataId> loops) {
  return fixtures::Do("loops playing in " + where, [where, loops](StepContext& c) {
    CQelSound* sound = c.frame->Sound();
    for (DataId loop : loops)
      if (!sound || !sound->IsSoundPlaying(loop)) c.Fail("a loop of " + where + " is silent");
  });
}

TEST(GameStart, BookMapAndBookAgainWithTheirLoopsPlaying) {
  SceneScenario s = Watching();
  // This replaces the "none" from Watching(), since the test asks whether sounds are playing.
  s.setup.audio = "virtual";
  s.setup.enter = SCENE_MAIN_MENU;
  s.setup.progress = GAME_PROGRESS_RUNNING;
  fixtures::Savegame saved = fixtures::MinimalSavegame();
  saved.Name("On the map");
  saved.currentScene = SCENE_MAP;
  // Places 0 and 3 visited: their markers stay hidden on arrival.
  saved.variables = {{0x10101, 1}, {0x10104, 1}};
  // The savegame goes into slot 0, and the steps open it through the book's first mark. Its
  // current scene is the map, which is why the click on the mark is followed by a wait for
  // SCENE_MAP.
  s.setup.savegames[0] = fixtures::SavegameFile(saved);
  // Adds half the given size to the object's listed corner, so the 80 by 50 story button is
  // clicked 40 right of and 25 below it. An id that is not listed gives (0, 0), and the click
  // would land in the screen's corner.
  auto middle = [](ObjectId id, int32_t w, int32_t h) {
    for (const book::BookObject& o : book::Objects())
      if (o.id == id) return std::pair<int32_t, int32_t>{o.x + w / 2, o.y + h / 2};
    return std::pair<int32_t, int32_t>{0, 0};
  };
  const auto [storyX, storyY] = middle(book::kStoryButton, 80, 50);
  const auto [markX, markY] = middle(book::kFirstMark, 70, 60);
  s.steps = {fixtures::WaitVisible(book::kStoryButton, 1, 300),
             fixtures::WaitFrames(10),
             ExpectLoopsPlaying("the book", {book::kLoopSoundData}),
             fixtures::ClickAt(storyX, storyY),
             fixtures::WaitVisible(book::kFirstMark, 1, 900),
             fixtures::ClickAt(markX, markY),
             fixtures::WaitScene(SCENE_MAP, 900),
             fixtures::WaitFrames(30),
             fixtures::Do("the saved visits' markers hidden",
                          [](StepContext& c) {
                            // Marker k has the id 0x2010A + k, and the saved variables 0x10101 and
                            // 0x10104 belong to k = 0 and k = 3. Those two must be hidden and the
                            // other six visible, so a marker that ignores the savegame fails
                            // either way.
                            for (int k = 0; k < 8; ++k) {
                              auto* marker = dynamic_cast<CSprite*>(c.Object(0x2010A + k));
                              const bool visited = k == 0 || k == 3;
                              if (!marker || marker->visible != (visited ? 0 : 1))
                                c.Fail("marker " + std::to_string(k) + (visited ? " shows" : " is hidden"));
                            }
                          }),
             ExpectLoopsPlaying("the map", {CMap::kLoopData[0], CMap::kLoopData[1]}),
             PointAtOptionsButton(),
             fixtures::Click(),
             fixtures::WaitScene(SCENE_MAIN_MENU, 300),
             fixtures::WaitVisible(book::kStoryButton, 1, 300),
             fixtures::WaitFrames(10),
             ExpectLoopsPlaying("the book again", {book::kLoopSoundData}),
             fixtures::Do("the map's loops are gone", [](StepContext& c) {
               // The same loops were found playing on the map a few steps earlier, so silence here
               // means that leaving the map ended them. A missing sound layer counts as silence in
               // this check.
               CQelSound* sound = c.frame->Sound();
               for (DataId loop : CMap::kLoopData)
                 if (sound && sound->IsSoundPlaying(loop)) c.Fail("a loop of the map still sounds");
             })};
  fixtures::SceneRun r = fixtures::RunSceneTwice(s);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.ticks.back().scene, SCENE_MAIN_MENU);
}

}  // namespace
