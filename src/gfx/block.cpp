// Pixels, rectangles and screens.
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/rows.h"

// No limits are checked here: the caller must pass a point on the screen.
uint8_t gfx_fget_pixel(int16_t x, int16_t y) {
  return gfx_rd_row(y)[x];
}

// A point outside the limits reads as 0, the same as a pixel of colour 0.
uint8_t gfx_get_pixel(int16_t x, int16_t y) {
  return gfx_in_clip(x, y) ? gfx_fget_pixel(x, y) : 0;
}

void gfx_fset_pixel(int16_t x, int16_t y, uint8_t color) {
  gfx_wr_row(y)[x] = color;
}

void gfx_set_pixel(int16_t x, int16_t y, uint8_t color) {
  if (gfx_in_clip(x, y)) gfx_fset_pixel(x, y, color);
}

void gfx_frmw_pixel(int16_t x, int16_t y, const uint8_t* table) {
  gfx_rmw_row(y, x, x, table);
}

void gfx_rmw_pixel(int16_t x, int16_t y, const uint8_t* table) {
  if (gfx_in_clip(x, y)) gfx_frmw_pixel(x, y, table);
}

// Needs x1 <= x2, since the width becomes an unsigned size; both ends count, so 10 to 19 is 10
// pixels.
void gfx_fset_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t color) {
  const size_t w = size_t(x2 - x1 + 1);
  for (int y = y1; y <= y2; y++) std::memset(gfx_wr_row(int16_t(y)) + x1, color, w);
}

void gfx_set_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t color) {
  // Clipping changes this function's own copies of the corners, not the caller's variables.
  if (gfx_clip_block(x1, x2, y1, y2)) gfx_fset_block(x1, x2, y1, y2, color);
}

void gfx_frmw_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* table) {
  // The int counter can pass the largest int16_t value, so the loop ends for any y2.
  for (int y = y1; y <= y2; y++) gfx_rmw_row(int16_t(y), x1, x2, table);
}

void gfx_rmw_block(int16_t x1, int16_t x2, int16_t y1, int16_t y2, const uint8_t* table) {
  if (gfx_clip_block(x1, x2, y1, y2)) gfx_frmw_block(x1, x2, y1, y2, table);
}

void gfx_set_screen(uint8_t color) {
  gfx_fset_block(gfx_mode.x_min, gfx_mode.x_max, gfx_mode.y_min, gfx_mode.y_max, color);
}

void gfx_rmw_screen(const uint8_t* table) {
  gfx_frmw_block(gfx_mode.x_min, gfx_mode.x_max, gfx_mode.y_min, gfx_mode.y_max, table);
}

// Trims the corners in place and returns 1, or returns 0 when nothing is left to draw; the corners
// may already be partly changed then. With x limits 0 to 319, -5 to 10 becomes 0 to 10.
int16_t gfx_clip_block(int16_t& x1, int16_t& x2, int16_t& y1, int16_t& y2) {
  if (x1 > x2 || y1 > y2) return 0;
  if (x1 < gfx_mode.x_min)
    x1 = gfx_mode.x_min;
  else if (x1 > gfx_mode.x_max)
    return 0;
  if (x2 > gfx_mode.x_max)
    x2 = gfx_mode.x_max;
  else if (x2 < gfx_mode.x_min)
    return 0;
  if (y1 < gfx_mode.y_min)
    y1 = gfx_mode.y_min;
  else if (y1 > gfx_mode.y_max)
    return 0;
  if (y2 > gfx_mode.y_max)
    y2 = gfx_mode.y_max;
  else if (y2 < gfx_mode.y_min)
    return 0;
  return 1;
}
