/*
 * Drives the cutscene client by hand, with no game loop around it. Choose sets up a film and
 * starts it, each OnIdle call then moves it on by one frame, and OnActivate and OnCommand are
 * called directly in place of focus changes and keys. When a film ends, the finished flag turns 1
 * and the client lets go of the film.
 */
#include <gtest/gtest.h>

#include "adventure/CHarfellFrame.h"
#include "adventure/CWndCutscene.h"
#include "engine/CResourceManager.h"
#include "platform/video/Film.h"
#include "tests/fixtures/Films.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/KrfWriter.h"

namespace {

// The cutscene client on a frame that found the placeholder data, with a
// K44 of the test's own; no window, so frames are decoded but not shown.
class CutsceneClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    fixtures::FilmSpec one;
    one.frames = 1;
    one.sound = false;
    auto oneFrame = fixtures::TestFilm(one);
    auto tenFrames = fixtures::TestFilm({});
    ASSERT_TRUE(oneFrame && tenFrames);
    ASSERT_TRUE(fixtures::WriteFile(game.Resources() + "/K44.KRF",
                                    fixtures::KrfArchive({{0x400001, {*oneFrame}}, {0x400002, {*tenFrames}}})));
    ASSERT_EQ(frame.LocateData(), 1);
    client.frame = &frame;
    client.OnInit();
    client.shown = 1;
  }
  void Choose(DataId film, int32_t disc = 1) {
    // The client is reused for several films, so a 1 left by the previous one could pass for the
    // end of this one.
    client.SetFinished(0);
    client.SetMovie(film);
    client.SetDisc(disc);
    client.SetFade(0);
    client.PlayCutscene();
  }

  // Members are destroyed in reverse order, so the client goes before the frame it points to.
  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CHarfellFrame frame;
  CWndCutscene client;
};

TEST_F(CutsceneClient, AFilmThatCannotBePlayedEndsAtOnceAndLeavesNothingOpen) {
  struct Case {
    const char* name;
    DataId film;
    int32_t disc;
  };
  // Disc 1 leads to K44 and disc 2 to K45. The first case names an existing archive that lacks the
  // id, and even then no archive handle may stay open.
  const Case cases[] = {{"id not in the archive", 0x400003, 1}, {"no disc bit", 0x400001, 0}, {"no K45 file", 0x400001, 2}};
  game.Remove("K45.KRF");
  for (const Case& c : cases) {
    Choose(c.film, c.disc);
    EXPECT_EQ(client.IsFinished(), 1) << c.name;
    EXPECT_EQ(client.GetFilm(), nullptr) << c.name;
    EXPECT_EQ(client.archive->GetArchiveHandle(), nullptr) << c.name;
  }
}

TEST_F(CutsceneClient, AOneFrameFilmEndsAfterItsFirstIdlePass) {
  Choose(0x400001);
  ASSERT_NE(client.GetFilm(), nullptr);
  EXPECT_EQ(client.IsFinished(), 0);
  // The pass that ends the film still returns 1.
  EXPECT_EQ(client.OnIdle(), 1);
  EXPECT_EQ(client.IsFinished(), 1);
  EXPECT_EQ(client.GetFilm(), nullptr);
  EXPECT_EQ(client.archive->GetArchiveHandle(), nullptr);
}

TEST_F(CutsceneClient, ActivationPausesAndResumesOnlyPastTheFirstFrame) {
  Choose(0x400002);
  // Borrowed from the client: not to be used after the Escape below, which ends the film.
  plat::Film* film = client.GetFilm();
  ASSERT_NE(film, nullptr);
  client.OnActivate(false);
  EXPECT_FALSE(film->IsPaused()) << "frame 1 is current";
  client.OnIdle();
  ASSERT_EQ(film->CurrentFrame(), 2);
  // Cleared by hand so that the 1 checked below can only come from the reactivation.
  client.fullCopy = 0;
  client.OnActivate(false);
  EXPECT_TRUE(film->IsPaused());
  client.OnActivate(true);
  EXPECT_FALSE(film->IsPaused());
  EXPECT_EQ(client.fullCopy, 1);
  // Escape ends it, as the last frame would.
  EXPECT_EQ(client.OnCommand(CWndCutscene::kCmdEscape, 0), 1);
  EXPECT_EQ(client.IsFinished(), 1);
  EXPECT_EQ(client.GetFilm(), nullptr);
}

TEST_F(CutsceneClient, IdlePassesArePacedAtTheFilmsRate) {
  Choose(0x400002);
  const int64_t start = plat::NowNs();
  // The film starts on frame 1, so nine passes reach frame 10 and take 9 x 100 ms = 900 ms. The
  // tenth pass finds no further frame and ends it.
  for (int i = 0; i < 9; ++i) client.OnIdle();
  EXPECT_EQ(client.GetFilm()->CurrentFrame(), 10);
  EXPECT_EQ((plat::NowNs() - start) / plat::kNsPerMs, 900);
  client.OnIdle();
  EXPECT_EQ(client.IsFinished(), 1);
}

}  // namespace
