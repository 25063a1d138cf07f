/*
 * Paints the sixteen block pictures on the screen once, copies each back into memory, and from
 * then on draws blocks by copying those bytes into video memory. init_bitmaps has to succeed, with
 * map_size already set, before draw_block or draw_board runs. Drawing replaces a block's whole
 * square, so a highlight made with rmw_block is gone after a redraw and must be applied again.
 */
#include "game/pieces.h"

#include <cstring>

#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "pc/pc.h"

uint8_t* map_tbl[16];

namespace {
const pc::FreshAtBoot fresh([] { pc::make_fresh(map_tbl); });
}  // namespace

// T, A, V and O, five columns each.
const int16_t title_pattern[140] = {
    1, 5, 13, 5, 4, 9,  5, 5, 5, 12, 8,  0,  0, 0,  8,  9,  5, 5, 5, 12,  //
    0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 10, 0,  0, 0,  10, 10, 0, 0, 0, 10,  //
    0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 10, 0,  0, 0,  10, 10, 0, 0, 0, 10,  //
    0, 0, 10, 0, 0, 11, 5, 5, 5, 14, 3,  12, 0, 9,  6,  10, 0, 0, 0, 10,  //
    0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 0,  10, 0, 10, 0,  10, 0, 0, 0, 10,  //
    0, 0, 10, 0, 0, 10, 0, 0, 0, 10, 0,  10, 0, 10, 0,  10, 0, 0, 0, 10,  //
    0, 0, 2,  0, 0, 2,  0, 0, 0, 2,  0,  3,  5, 6,  0,  3,  5, 5, 5, 6,   //
};

namespace {

// One picture of kind k in the square (x1, y1)-(x2, y2): a path of core xa..xb, ya..yb
// with a rim w wide, light on the top and right, dark on the bottom and left.
void draw_picture(int16_t k, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // The corners are inclusive, hence the + 1. With s = 24, l is 10 and w is 3: a core 4 pixels
  // wide, a rim of 3 on each side, and 7 green pixels out to each edge.
  const int16_t s = x2 - x1 + 1;
  const int16_t l = s * 5 / 12;
  const int16_t w = s / 8;
  const int16_t xa = x1 + l, xb = x2 - l, ya = y1 + l, yb = y2 - l;
  // Block calls take both x values before both y values; line calls take one point after the
  // other.
  gfx_set_block(x1, x2, y1, y2, color_green);
  if (k == 0) return;
  gfx_set_block(xa, xb, ya, yb, color_path);
  // The dark lines come after the light ones, so dark stays where the two meet.
  for (int16_t i = 1; i <= w; ++i) {
    gfx_set_line(xa - i, ya - i, xb + i, ya - i, color_path_light);
    gfx_set_line(xb + i, ya - i, xb + i, yb + i, color_path_light);
    gfx_set_line(xa - i, ya - i, xa - i, yb + i, color_path_dark);
    gfx_set_line(xa - i, yb + i, xb + i, yb + i, color_path_dark);
  }
  // Each bit of k opens one side: 13 = 1 + 4 + 8 opens right, left and down, as at the top of the
  // title's T. The fill starts at the core's edge and so cuts through the rim drawn above, and it
  // runs to the square's edge to meet the neighbour's arm.
  if (k & arm_right) {
    gfx_set_block(xb, x2, ya, yb, color_path);
    for (int16_t i = 1; i <= w; ++i) {
      gfx_set_line(xb + i, ya - i, x2, ya - i, color_path_light);
      gfx_set_line(xb + i, yb + i, x2, yb + i, color_path_dark);
    }
  }
  if (k & arm_up) {
    gfx_set_block(xa, xb, y1, ya, color_path);
    for (int16_t i = 1; i <= w; ++i) {
      gfx_set_line(xb + i, y1, xb + i, ya - i, color_path_light);
      gfx_set_line(xa - i, y1, xa - i, ya - i, color_path_dark);
    }
  }
  if (k & arm_left) {
    gfx_set_block(x1, xa, ya, yb, color_path);
    for (int16_t i = 1; i <= w; ++i) {
      gfx_set_line(x1, ya - i, xa - i, ya - i, color_path_light);
      gfx_set_line(x1, yb + i, xa - i, yb + i, color_path_dark);
    }
  }
  if (k & arm_down) {
    gfx_set_block(xa, xb, yb, y2, color_path);
    for (int16_t i = 1; i <= w; ++i) {
      gfx_set_line(xb + i, yb + i, xb + i, y2, color_path_light);
      gfx_set_line(xa - i, yb + i, xa - i, y2, color_path_dark);
    }
  }
}

}  // namespace

// The canvas square must be map_size pixels on a side, because the pictures are drawn from its
// corners but copied by map_size.
int16_t init_bitmaps(const BLOCK* canvas) {
  const int16_t s = map_size;
  for (int16_t k = 0; k < 16; ++k) {
    draw_picture(k, canvas->x1, canvas->y1, canvas->x2, canvas->y2);
    map_tbl[k] = static_cast<uint8_t*>(pc::farmalloc(static_cast<unsigned long>(s) * s));
    if (!map_tbl[k]) {
      // Graphics go down before the message is written as text; freeall then releases the pictures
      // stored so far and skips the null entries.
      gfx_shutdown();
      pc::dos_write("\nERROR: Insufficient RAM for bitmaps\n\n");
      freeall();
      return 0;
    }
    for (int16_t y = canvas->y1; y <= canvas->y2; ++y) {
      // The read window is switched only when a row lies in another bank.
      if (gfx_block_list[y] != gfx_rd_blk_num) gfx_set_rd_blk_num(gfx_block_list[y]);
      std::memcpy(map_tbl[k] + (y - canvas->y1) * s,
                  gfx_rd_win_seg + gfx_offset_list[y] + canvas->x1, s);
    }
  }
  return 1;
}

void draw_board(const GAMEBOARD* board) {
  draw_box(board->box);
  for (int16_t n = 0; n < board->count; ++n) draw_block(board->block_list[n]);
}

void draw_block(const BLOCK* block) {
  if (block->kind < 0 || block->kind > 15) return;
  const uint8_t* picture = map_tbl[block->kind];
  // The picture is stored without gaps, so one step of map_size reaches its next row.
  for (int16_t y = block->y1; y <= block->y2; ++y, picture += map_size) {
    if (gfx_block_list[y] != gfx_wr_blk_num) gfx_set_wr_blk_num(gfx_block_list[y]);
    std::memcpy(gfx_wr_win_seg + gfx_offset_list[y] + block->x1, picture, map_size);
  }
}

void rmw_block(const BLOCK* block, const uint8_t* table) {
  gfx_rmw_block(block->x1, block->x2, block->y1, block->y2, table);
}

// Marks only this block; the board's count of burning blocks is left to the caller.
void ignite_block(BLOCK* block) {
  gfx_set_pixel((block->x1 + block->x2) / 2, (block->y1 + block->y2) / 2, color_fire);
  block->state = block_burning;
}
