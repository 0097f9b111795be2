#include <gtest/gtest.h>

#include <memory>

#include "engine/CFXMask.h"
#include "engine/CSprite.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

TEST(SpriteScaleMap, RedByteGivesTheScaleAndSamePositionDoesNotReread) {
  auto picture = fixtures::MakePicture24(20, 20, [](int x, int) { return fixtures::Rgb{static_cast<uint8_t>(x < 10 ? 105 : 0), 0, 0}; });
  std::unique_ptr<CFXMask> owned(CFXMask::Build(picture.get()));
  ASSERT_NE(owned, nullptr);
  CFXMask& map = *owned;
  auto sheet = fixtures::MakeFrameSheet(8, 8, fixtures::StripRows(1, 8, 8), fixtures::StripFrames(1, 8, 8));
  CSprite s;
  fixtures::AttachSheet(s, sheet);
  s.SetPosition(2, 2);
  s.SetScaleMap(&map);
  EXPECT_FLOAT_EQ(s.scale, (105 * 0.8828125f + 7.0f) * 0.01f);
  s.SetPosition(15, 2);
  EXPECT_FLOAT_EQ(s.scale, 0.07f);
  // The map changes under the sprite (the row tables point into the picture);
  // placing it at the same point re-reads nothing.
  picture->Row(2)[15 * 3 + 2] = 105;
  s.SetPosition(15, 2);
  EXPECT_FLOAT_EQ(s.scale, 0.07f);
  // Forced percentages ignore the map; positions off the map read its edge.
  s.SetScalePercent(150, 1);
  EXPECT_FLOAT_EQ(s.scale, 1.5f);
  s.SetPosition(-50, 2);
  EXPECT_FLOAT_EQ(s.scale, (105 * 0.8828125f + 7.0f) * 0.01f);
}

}  // namespace
