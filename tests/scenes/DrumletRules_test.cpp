/*
 * Pins the rules of Drumlet's wall: which points lie in it, which message codes open it or show
 * the active cursor, and which facing a dialog line asks for. The rules are called directly with
 * plain numbers, without a running scene. Each expectation prints its inputs, so a failing table
 * row or code can be told apart.
 */
#include "scenes/rules/DrumletRules.h"

#include <gtest/gtest.h>

using namespace drumlet_rules;

namespace {

TEST(DrumletRules, WallRectangleLeavesItsRightAndBottomEdgesOut) {
  struct Row {
    int32_t x, y;
    bool in;
  };
  // The edges are tried from both sides: 360 and 355 are in, 359 and 354 out; 639 and 457 are in,
  // 640 and 458 out.
  const Row rows[] = {{360, 355, true},  {359, 400, false}, {639, 457, true},  {640, 400, false},
                      {500, 458, false}, {500, 354, false}, {639, 458, false}, {500, 400, true}};
  for (const Row& r : rows) EXPECT_EQ(InWall(r.x, r.y), r.in) << r.x << "," << r.y;
}

TEST(DrumletRules, OnlyALeftClickOnTheUnbuiltWallOpensIt) {
  for (int32_t code = 0; code <= 40; ++code) {
    const bool click = code == 6 || code == 10 || code == 14;
    EXPECT_EQ(OpensWall(code, 500, 400, 0), click) << code;
    EXPECT_FALSE(OpensWall(code, 500, 400, 1)) << code;
    EXPECT_FALSE(OpensWall(code, 640, 400, 0)) << code;
    const bool inventory = code >= 35 && code <= 38;
    EXPECT_EQ(ShowsActiveCursor(code, 639, 457, 0), !inventory) << code;
    EXPECT_FALSE(ShowsActiveCursor(code, 639, 457, 1)) << code;
    EXPECT_FALSE(ShowsActiveCursor(code, 639, 458, 0)) << code;
  }
}

TEST(DrumletRules, TurnsByRecordNodeAndLineIndex) {
  struct Row {
    Record kind;
    int32_t node, index;
    std::optional<int32_t> facing;
  };
  // For node 449 the index decides: announced at 0 gives 45, ended at 1 gives 135, and the two
  // swapped cases give no turn. The rows for 453 and 454 turn at whatever index they list.
  const Row rows[] = {
      {Record::kAnnounced, 449, 0, 45},  {Record::kAnnounced, 449, 1, std::nullopt},
      {Record::kEnded, 449, 0, std::nullopt}, {Record::kEnded, 449, 1, 135},
      {Record::kAnnounced, 453, 0, 45},  {Record::kAnnounced, 453, 3, 45},
      {Record::kAnnounced, 454, 1, 45},  {Record::kEnded, 453, 0, 135},
      {Record::kEnded, 454, 2, 135},     {Record::kAnnounced, 457, 0, std::nullopt},
      {Record::kEnded, 457, 0, std::nullopt}, {Record::kAnnounced, 450, 0, std::nullopt},
      {Record::kEnded, 455, 0, std::nullopt}, {Record::kEnded, 443, 1, std::nullopt},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TurnFor(r.kind, r.node, r.index), r.facing)
        << (r.kind == Record::kAnnounced ? "announced " : "ended ") << r.node << " index " << r.index;
}

}  // namespace
