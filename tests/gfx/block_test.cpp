/*
 * Compares the clipped, fast and read-modify-write pixel and rectangle calls with a plain model of
 * the screen. Typically a test draws the expected rectangle into a Picture with model_rect, makes
 * the library call, and compares that picture with a copy of the real screen. The clip rectangle
 * is the set of limits in gfx_mode, which starts as the whole screen and which one test narrows.
 * Other tests watch the window numbers or read single pixels where a stray write would land.
 */
#include <numeric>

#include "fixture.h"
#include "model.h"

namespace {

using namespace gfxtest;

// Both columns come before both rows, as in gfx_set_block's arguments.
struct Rect {
  int16_t x1, x2, y1, y2;
};

class GfxBlock : public GfxTest {
 protected:
  // A picture with a value per pixel that differs from its neighbours.
  void pattern() {
    // Values wrap at 256, but a step right adds 3 and a step down adds 7, so a shifted pixel shows
    // up.
    for (int16_t y = 0; y <= gfx_mode.y_max; y++)
      for (int16_t x = 0; x <= gfx_mode.x_max; x++) gfx_fset_pixel(x, y, uint8_t(x * 3 + y * 7));
  }
};

TEST_F(GfxBlock, SetBlockDrawsExactlyTheClippedRectangle) {
  start(640, 480);
  const struct {
    const char* what;
    Rect r;
  } cases[] = {
      {"reversed columns", {10, 5, 0, 0}},
      {"reversed rows", {0, 5, 10, 5}},
      {"left of the screen", {-20, -1, 0, 10}},
      {"right of the screen", {640, 700, 0, 10}},
      {"above the screen", {0, 10, -9, -1}},
      {"below the screen", {0, 10, 480, 500}},
      {"over the left edge", {-5, 5, 10, 12}},
      {"over the right edge", {630, 700, 100, 101}},
      {"over the top edge", {7, 8, -30, 2}},
      {"over the bottom edge", {300, 310, 470, 32767}},
      {"one pixel", {3, 3, 4, 4}},
      {"corner pixel", {639, 639, 479, 479}},
      {"over every edge", {-32768, 32767, -32768, 32767}},
      {"across window positions", {100, 540, 90, 110}},
  };
  // With 640 bytes a row, byte 65536 is column 256 of row 102, so the last case has a 64 KB
  // boundary inside its rectangle.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gfx_set_screen(0);
    Picture want(640, 480);
    model_rect(want, Clip::of_mode(), c.r.x1, c.r.x2, c.r.y1, c.r.y2, paint(9));
    gfx_set_block(c.r.x1, c.r.x2, c.r.y1, c.r.y2, 9);
    EXPECT_TRUE(same_picture(want, Picture::of_screen()));
  }
}

TEST_F(GfxBlock, RejectedRectanglesMoveNoWindow) {
  start(640, 480);
  const Rect cases[] = {
      {10, 5, 200, 300}, {-20, -1, 0, 479}, {640, 700, 0, 10}, {0, 10, -9, -1}, {0, 10, 480, 500}};
  Increment inc;
  for (const Rect& r : cases) {
    gfx_set_wr_blk_num(33);
    gfx_set_rd_blk_num(34);
    // Counted after both windows are placed, so the difference covers just the two rejected calls.
    const uint32_t moves = pc::vbe_window_moves();
    gfx_set_block(r.x1, r.x2, r.y1, r.y2, 1);
    gfx_rmw_block(r.x1, r.x2, r.y1, r.y2, inc.t);
    EXPECT_EQ(pc::vbe_window_moves(), moves);
    EXPECT_EQ(gfx_wr_blk_num, 33);
    EXPECT_EQ(gfx_rd_blk_num, 34);
  }
}

TEST_F(GfxBlock, GetPixelAnswersZeroOutsideTheClipRectangle) {
  start(640, 480);
  gfx_set_screen(5);
  gfx_set_pixel(639, 0, 8);
  EXPECT_EQ(gfx_get_pixel(639, 0), 8);
  EXPECT_EQ(gfx_fget_pixel(0, 1), 5);
  // In memory (640, 0) is the first pixel of row 1, which is not 0.
  EXPECT_EQ(gfx_get_pixel(640, 0), 0);
  EXPECT_EQ(gfx_get_pixel(-1, 0), 0);
  EXPECT_EQ(gfx_get_pixel(0, 480), 0);
  EXPECT_EQ(gfx_get_pixel(3, -1), 0);
  // Without clipping, (640, 0) would land on (0, 1) and (-1, 1) on (639, 0), the two pixels
  // checked below.
  gfx_set_pixel(640, 0, 1);
  gfx_set_pixel(-1, 1, 1);
  EXPECT_EQ(vram(0, 1), 5);
  EXPECT_EQ(vram(639, 0), 8);
}

TEST_F(GfxBlock, RmwTables) {
  start(640, 480);
  pattern();
  const Picture before = Picture::of_screen();
  RMW_TABLE identity;
  std::iota(identity, identity + 256, 0);
  gfx_rmw_block(-10, 700, -10, 500, identity);
  gfx_rmw_screen(identity);
  EXPECT_TRUE(same_picture(before, Picture::of_screen()));

  RMW_TABLE constant;
  std::fill(constant, constant + 256, 42);
  gfx_rmw_block(20, 300, 95, 205, constant);
  gfx_set_block(400, 680, 95, 205, 42);
  Picture want = before;
  model_rect(want, Clip::of_mode(), 20, 300, 95, 205, paint(42));
  model_rect(want, Clip::of_mode(), 400, 639, 95, 205, paint(42));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));

  Increment inc;
  // (5, 6) lies outside both rectangles and holds 5 * 3 + 6 * 7 = 57, so one visit makes it 58;
  // the clipped call at column -1 must change nothing.
  gfx_rmw_pixel(5, 6, inc.t);
  gfx_rmw_pixel(-1, 6, inc.t);
  gfx_frmw_pixel(639, 479, inc.t);
  want.at(5, 6)++;
  want.at(639, 479)++;
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

TEST_F(GfxBlock, ScreenMeansTheClipRectangle) {
  boot();
  ASSERT_EQ(gfx_init_system(), 1);
  ASSERT_NE(gfx_use_mode(0), nullptr);
  gfx_set_screen(3);
  Picture want(320, 200, 3);
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
  gfx_mode.x_min = 10, gfx_mode.x_max = 20, gfx_mode.y_min = 30, gfx_mode.y_max = 31;
  Increment inc;
  gfx_set_screen(7);
  // The fill leaves 7 and one visit makes it 8, while pixels outside the narrowed limits keep the
  // 3 from the first fill.
  gfx_rmw_screen(inc.t);
  model_rect(want, {0, 319, 0, 199}, 10, 20, 30, 31, paint(8));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
  gfx_set_block(0, 319, 0, 199, 1);  // clipped by the narrowed limits too
  model_rect(want, {0, 319, 0, 199}, 10, 20, 30, 31, paint(1));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

}  // namespace
