// Drawing across window positions gives the picture that plain linear memory would hold.
#include <random>
#include <set>

#include "fixture.h"
#include "model.h"

namespace {

using namespace gfxtest;

class GfxWindows : public GfxTest {
 protected:
  // Rows are 1024 bytes here, so the window position changes at each 64th row and random shapes
  // cross such boundaries often.
  void SetUp() override {
    start(1024, 768);
    ASSERT_NE(gfx_use_font(1), nullptr);
  }
};

TEST_F(GfxWindows, RandomDrawingMatchesALinearPicture) {
  Picture want(1024, 768);
  const Clip clip = Clip::of_mode();
  RMW_TABLE scramble;
  // 37 is odd, so the 256 results are all different and a pixel changed twice or read from the
  // wrong place shows up. For example 10 becomes 381 - 256 = 125.
  for (int v = 0; v < 256; v++) scramble[v] = uint8_t(v * 37 + 11);
  // The fixed seed repeats the same drawing on each run. Table operations depend on what is
  // already there, so the model must replay the steps in the same order.
  std::mt19937 rng(2024);
  auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Coordinates reach 60 pixels past each edge to exercise clipping.
  auto x = [&] { return int16_t(in(-60, 1083)); };
  auto y = [&] { return int16_t(in(-60, 827)); };
  for (int i = 0; i < 600; i++) {
    const uint8_t color = uint8_t(in(0, 255));
    switch (i % 8) {
      case 0: {
        // The ends are not sorted: the model draws nothing when the first exceeds the second, and
        // the library must agree.
        const int16_t x1 = x(), x2 = x(), y1 = y(), y2 = y();
        gfx_set_block(x1, x2, y1, y2, color);
        model_rect(want, clip, x1, x2, y1, y2, paint(color));
        break;
      }
      case 1: {
        const int16_t x1 = x(), x2 = int16_t(x1 + in(0, 300)), y1 = y(),
                      y2 = int16_t(y1 + in(0, 300));
        gfx_rmw_block(x1, x2, y1, y2, scramble);
        model_rect(want, clip, x1, x2, y1, y2, through(scramble));
        break;
      }
      case 2:
      case 3: {
        // Both ends stay on the screen because the model plots line points without clipping.
        const int16_t x1 = int16_t(in(0, 1023)), y1 = int16_t(in(0, 767));
        const int16_t x2 = int16_t(in(0, 1023)), y2 = int16_t(in(0, 767));
        if (i % 8 == 2)
          gfx_set_line(x1, y1, x2, y2, color);
        else
          gfx_rmw_line(x1, y1, x2, y2, scramble);
        for (auto [px, py] : line_points(x1, y1, x2, y2))
          want.at(px, py) = i % 8 == 2 ? color : scramble[want.at(px, py)];
        break;
      }
      case 4: {
        const int16_t px = x(), y1 = y(), y2 = y();
        gfx_rmw_vline(px, y1, y2, scramble);
        model_rect(want, clip, px, px, y1, y2, through(scramble));
        break;
      }
      case 5: {
        const int16_t py = y(), x1 = x(), x2 = x();
        gfx_set_hline(py, x1, x2, color);
        model_rect(want, clip, x1, x2, py, py, paint(color));
        break;
      }
      case 6: {
        // The glyph occupies the 14 rows above cy, so cy starts at 14 to keep the top row on the
        // screen.
        const int16_t cx = int16_t(in(0, 1015)), cy = int16_t(in(14, 767));
        const uint8_t code = uint8_t(in(0, 255));
        if (color & 1)
          gfx_rmw_char(cx, cy, code, scramble);
        else
          gfx_set_char(cx, cy, code, color);
        if (cx + 8 <= 1023)
          model_rom_char(want, pc::bios_font(0x02) + 14 * code, 14, cx, cy,
                         [&](uint8_t v) { return color & 1 ? scramble[v] : color; });
        break;
      }
      case 7: {
        const int16_t px = x(), py = y();
        // Read before the pixel is changed; off the screen the library must answer 0.
        EXPECT_EQ(gfx_get_pixel(px, py), want.on(px, py) ? want.at(px, py) : 0);
        gfx_rmw_pixel(px, py, scramble);
        if (want.on(px, py)) want.at(px, py) = scramble[want.at(px, py)];
        break;
      }
    }
  }
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

// A row whose start lies past the window of the row above gets the next position, and the
// pixels on both sides of that boundary land where linear memory has them.
TEST_F(GfxWindows, BoundaryRowsOf800x600) {
  start(800, 600);  // 832 bytes per row: row 78 ends past 64 KB
  EXPECT_EQ(gfx_mode.bytes_per_line, 832);
  EXPECT_EQ(gfx_block_list[77], 0);
  EXPECT_EQ(gfx_block_list[78], 15);
  // Row 78 starts at 64896 and would end at 65728, past 65536. Position 15 covers memory from
  // 61440, which leaves offset 3456.
  EXPECT_EQ(gfx_offset_list[78], 78 * 832 - 15 * 4096);
  gfx_set_block(0, 799, 76, 80, 3);
  gfx_set_line(0, 70, 799, 90, 4);
  RMW_TABLE plus;
  for (int v = 0; v < 256; v++) plus[v] = uint8_t(v + 10);
  // Rows 77 and 78 stand at different positions, so reading and writing both move in the middle of
  // this small block; 3 becomes 13.
  gfx_rmw_block(790, 799, 77, 78, plus);
  Picture want(800, 600);
  model_rect(want, Clip::of_mode(), 0, 799, 76, 80, paint(3));
  for (auto [px, py] : line_points(0, 70, 799, 90)) want.at(px, py) = 4;
  model_rect(want, Clip::of_mode(), 790, 799, 77, 78, through(plus));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

// A window moves only when a row needs another position than the one it stands at.
TEST_F(GfxWindows, WindowsMoveOnlyForANewPosition) {
  // Counts the distinct positions that a range of rows needs.
  auto positions = [](int y1, int y2) {
    std::set<uint16_t> p;
    for (int y = y1; y <= y2; y++) p.insert(gfx_block_list[y]);
    return p.size();
  };
  // Parking both windows at 0 makes the first position free of charge.
  gfx_set_rd_blk_num(0);
  gfx_set_wr_blk_num(0);
  uint32_t moves = pc::vbe_window_moves();
  gfx_set_block(0, 1023, 0, 300, 1);
  // Rows 0 to 300 use positions 0, 16, 32, 48 and 64: five positions, four moves.
  EXPECT_EQ(pc::vbe_window_moves() - moves, positions(0, 300) - 1);
  moves = pc::vbe_window_moves();
  gfx_set_line(0, 260, 1023, 270, 2);  // rows of the position the window stands at
  gfx_set_hline(265, 0, 1023, 2);
  EXPECT_EQ(pc::vbe_window_moves(), moves);
  RMW_TABLE t{};
  moves = pc::vbe_window_moves();
  gfx_rmw_block(0, 1023, 0, 300, t);  // the read window walks all, the write window back up
  // The read window was left at 0 and moves four times. The write window ended at 64, so it first
  // returns to 0 and then moves four times: nine in all.
  EXPECT_EQ(pc::vbe_window_moves() - moves, 2 * (positions(0, 300) - 1) + 1);
}

}  // namespace
