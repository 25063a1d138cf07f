/*
 * Sets up a machine with graphics and a game board for tests and reads its pixels back. A Session
 * starts the mode, one of its board calls lays out the global game_board, and block_at and place
 * then work on that, so they need the layout first.
 */
#include "rig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/colors.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"

namespace rig {

Session::Session(int16_t mode, int16_t map, pc::Config config) : machine_(config) {
  if (init_graphics(mode) != 1) {
    ADD_FAILURE() << "graphics mode " << mode << " did not start";
    return;
  }
  if (map > 0) {
    map_size = map;
    init_colors();
  }
  gfx_set_palette(show_pal);
}

Session::~Session() {
  // Frees the blocks while machine and graphics are still up, then clears the boards so that no
  // stale pointers reach the next session.
  freeall();
  game_board = GAMEBOARD{};
  title_board = GAMEBOARD{};
  gfx_shutdown();
}

static void lay_out(BOX* box) {
  ASSERT_EQ(init_board(&game_board, box), 1);
  ASSERT_EQ(init_bitmaps(game_board.block_list[0]), 1);
  draw_box(box);
}

void Session::board_on_box(int16_t x, int16_t y, int16_t cols, int16_t rows) {
  // The 8 extra pixels leave room around the blocks for the frame: 10 columns of 32 give 328.
  init_box(&box_, x, y, static_cast<int16_t>(cols * map_size + 8),
           static_cast<int16_t>(rows * map_size + 8), 2, 32, 33, 34);
  lay_out(&box_);
}

void Session::game_board_on_game_box() {
  lay_out(&game_box);
}

uint8_t pixel(int x, int y) {
  const pc::Screen s = pc::screen();
  return s.pixels[static_cast<size_t>(y) * s.pitch + x];
}

std::vector<uint8_t> square(const BLOCK* b) {
  std::vector<uint8_t> out;
  for (int y = b->y1; y <= b->y2; y++)
    for (int x = b->x1; x <= b->x2; x++) out.push_back(pixel(x, y));
  return out;
}

std::vector<uint8_t> screen_bytes() {
  const pc::Screen s = pc::screen();
  return std::vector<uint8_t>(s.pixels, s.pixels + static_cast<size_t>(s.pitch) * s.height);
}

BLOCK* block_at(int16_t row, int16_t col) {
  return game_board.block_list[row * game_board.cols + col];
}

void place(int16_t row, int16_t col, int16_t kind, int16_t state) {
  BLOCK* b = block_at(row, col);
  b->kind = kind;
  b->state = state;
  draw_block(b);
}

int16_t find_mode(uint16_t width, uint16_t height) {
  if (gfx_init_system() != 1) return -1;
  // Stops at the first number without a mode, so it relies on modes being numbered without gaps.
  for (int16_t n = 0;; n++) {
    const GFX_MODE* m = gfx_query_mode(n);
    if (!m) return -1;
    if (m->width == width && m->height == height) return n;
  }
}

}  // namespace rig
