// Row access through the windows and the clip test, shared by the drawing primitives.
#pragma once

#include "gfx/gfx.h"

// Row y of the write window, moved there first if it stands elsewhere.
inline uint8_t* gfx_wr_row(int16_t y) {
  const uint16_t b = gfx_block_list[y];
  if (b != gfx_wr_blk_num) gfx_set_wr_blk_num(b);
  return gfx_wr_win_seg + gfx_offset_list[y];
}

// Row y of the read window, moved there first if it stands elsewhere.
inline const uint8_t* gfx_rd_row(int16_t y) {
  const uint16_t b = gfx_block_list[y];
  if (b != gfx_rd_blk_num) gfx_set_rd_blk_num(b);
  return gfx_rd_win_seg + gfx_offset_list[y];
}

// Read-modify-write of the pixels x1..x2 of one row: read window first, then write window.
inline void gfx_rmw_row(int16_t y, int16_t x1, int16_t x2, const uint8_t* table) {
  const uint8_t* src = gfx_rd_row(y);
  uint8_t* dst = gfx_wr_row(y);
  for (int x = x1; x <= x2; x++) dst[x] = table[src[x]];
}

// The point lies inside the clip rectangle of the current mode.
inline bool gfx_in_clip(int16_t x, int16_t y) {
  return x >= gfx_mode.x_min && x <= gfx_mode.x_max && y >= gfx_mode.y_min && y <= gfx_mode.y_max;
}
