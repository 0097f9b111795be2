/*
 * Checks GUI text at two levels: a font measured and drawn by itself on a 16-bit surface, and a
 * client's version string drawn through the frame's font into the back buffer. The second test
 * sets the backend, then initialises the draw object, sets a mode, creates the font and points the
 * client at the frame before it draws. Both tests compare exact extents and then scan pixels, so
 * wrong sizes and stray ink both show.
 */
#include <gtest/gtest.h>

#include "engine/CMDClient.h"
#include "engine/CMDFrame.h"
#include "engine/CQelDraw.h"
#include "platform/Backend.h"
#include "platform/Font.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

class BareFrame : public CMDFrame {
 public:
  explicit BareFrame(CQelDraw* draw) : CMDFrame(draw, nullptr, nullptr) {}
  int32_t Create(void*, int32_t, int32_t, const char*) override { return 1; }
  int32_t ShutdownDevices() override { return 1; }
  int32_t CreateClients() override { return 1; }
  int32_t CreateGameObjects() override { return 1; }
  int32_t DestroyGameObjects() override { return 1; }
  int32_t LocateData() override { return 1; }
};

class BareClient : public CMDClient {};

TEST(TextTest, GuiFontHasTheAskedCellAndFixedExtents) {
  auto font = plat::Font::Open(plat::Font::kGuiFontPath, 14);
  ASSERT_TRUE(font) << "fonts-comic-neue is not installed";
  EXPECT_EQ(font->CellHeight(), 14);
  // The same file and library give the same extents everywhere.
  EXPECT_EQ(font->Measure("V 1.00 Int"), (POINT{51, 14}));
  EXPECT_EQ(font->Measure(""), (POINT{0, 14}));
  EXPECT_EQ(plat::Font::Open("/nonexistent/font.otf", 14), nullptr);
  // Drawn text is non-antialiased: only the colour is written, inside the cell.
  plat::Surface16 s;
  ASSERT_TRUE(s.Create(60, 20, true));
  const POINT e = font->Draw(s, 3, 2, "V 1.00 Int", 0xFFFF);
  EXPECT_EQ(e, (POINT{51, 14}));
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      // Zero counts as background here, so the pixels that pass this line are the drawn ones and
      // must hold the exact colour asked for.
      if (!s.At(x, y)) continue;
      ++lit;
      EXPECT_EQ(s.At(x, y), 0xFFFF);
      // Rows stay in the cell; a glyph's ink may overhang its advance a little.
      EXPECT_TRUE(x >= 3 && x < 3 + 51 + 2 && y >= 2 && y < 2 + 14) << x << "," << y;
    }
  EXPECT_GT(lit, 40);
  // Text partly off the surface is clipped, not written outside.
  font->Draw(s, -20, 12, "V 1.00 Int", 0x1234);
}

TEST(TextTest, DrawVersionWritesWhiteTextAndMarksItDirty) {
  plat::HeadlessBackend backend;
  plat::SetBackend(&backend);
  {
    auto* draw = new CQelDraw;  // owned by the frame
    BareFrame frame(draw);
    ASSERT_EQ(draw->Init(0), 1);
    ASSERT_EQ(draw->SetMode(800, 600, 16, true), 1);
    ASSERT_EQ(frame.CreateGuiFont(), 1);
    BareClient client;
    client.frame = &frame;
    struct Case {
      int32_t edition;
      const char* text;
    } cases[] = {{1, "V 1.00 Int"}, {2, "V 1.00 UK"}, {3, "V 1.00 IntU"}, {7, ""}};
    for (const Case& c : cases) {
      draw->FillScreen(0, 0);
      client.DrawVersion(1, 0, c.edition, 545, 426);
      const POINT e = frame.guiFont->Measure(c.text);
      ASSERT_EQ(draw->DirtyList(1).size(), 1u) << c.edition;
      RECT want{545, 426, 545 + e.x, 426 + 14};
      // The dirty rectangle is widened to even columns. For "V 1.00 Int", 51 wide, left 545
      // becomes 544 and right 596 stays. The empty text of edition 7 still gives one rectangle,
      // from 544 to 546.
      if (want.left & 1) --want.left;
      if (want.right & 1) ++want.right;
      EXPECT_EQ(draw->DirtyList(1)[0], want) << c.edition;
      int lit = 0;
      for (int y = 420; y < 445; ++y)
        for (int x = 540; x < 620; ++x)
          if (draw->BackBuffer()->At(x, y)) {
            ++lit;
            EXPECT_EQ(draw->BackBuffer()->At(x, y), 0xFFFF);
          }
      EXPECT_EQ(lit > 0, c.text[0] != 0) << c.edition;
    }
    frame.DeleteGuiFont();
    client.DrawVersion(1, 0, 1, 0, 0);  // no font: nothing
    client.frame = nullptr;
  }
  // The frame, and the draw object it owns, ended with the inner block, while the backend was
  // still set.
  plat::SetBackend(nullptr);
}

}  // namespace
