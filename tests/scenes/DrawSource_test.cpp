/*
 * Checks that scene code draws from the process generator by default, from a scripted list while a
 * ScopedSceneDraws lives, and from the generator again once that scope ends.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"
#include "scenes/DrawSource.h"
#include "tests/fixtures/ScriptedDraws.h"

TEST(DrawSource, SharedSourceIsTheProcessGeneratorAndScriptedOnesPinThePath) {
  plat::SeedRandom(7);
  plat::Random15 same(7);
  EXPECT_EQ(SceneDraws().Next(), same.Next());
  EXPECT_EQ(SceneDraws().Modulo(10), same.Next() % 10);

  fixtures::ScriptedDraws pinned{5, 32767, 12};
  {
    fixtures::ScopedSceneDraws scope(pinned);
    EXPECT_EQ(SceneDraws().Next(), 5);
    // Takes the second scripted value: 32767 % 100 = 67.
    EXPECT_EQ(SceneDraws().Modulo(100), 67);
    EXPECT_EQ(SceneDraws().Modulo(0), 0);  // no draw for an empty range
    EXPECT_EQ(pinned.Left(), 1u);
    EXPECT_EQ(SceneDraws().Next(), 12);
    EXPECT_EQ(pinned.Overdrawn(), 0);
    // The three values are used up, so this draw yields 0 and is counted as overdrawn.
    EXPECT_EQ(SceneDraws().Next(), 0);
    EXPECT_EQ(pinned.Overdrawn(), 1);
  }
  plat::SeedRandom(9);
  plat::Random15 back(9);
  EXPECT_EQ(SceneDraws().Next(), back.Next());
}
