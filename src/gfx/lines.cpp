// Lines: the Bresenham walk with its clipper, and vertical and horizontal segments.
#include <cstring>

#include "gfx/gfx.h"
#include "gfx/rows.h"

namespace {

// Walks from (x1, y1) to (x2, y2), both inclusive, calling plot(x, y) for every pixel. The
// minor coordinate steps only once err is strictly positive, so the direction of drawing
// decides a tie.
template <typename Plot>
void walk(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot plot) {
  int dx = x2 - x1, sx = 1;
  if (dx < 0) dx = -dx, sx = -1;
  int dy = y2 - y1, sy = 1;
  if (dy < 0) dy = -dy, sy = -1;
  int x = x1, y = y1;
  if (dx > dy) {
    int err = -dx;
    for (int i = 0; i <= dx; i++) {
      plot(int16_t(x), int16_t(y));
      x += sx;
      err += 2 * dy;
      if (err > 0) y += sy, err -= 2 * dx;
    }
  } else {
    int err = -dy;
    for (int i = 0; i <= dy; i++) {
      plot(int16_t(x), int16_t(y));
      y += sy;
      err += 2 * dx;
      if (err > 0) x += sx, err -= 2 * dy;
    }
  }
}

// Walks the clipped line. The clipper rounds toward zero, so a line passing close by a
// corner can keep an end point just outside; its walk then skips the pixels outside.
template <typename Plot>
void walk_clipped(int16_t x1, int16_t y1, int16_t x2, int16_t y2, Plot plot) {
  if (!gfx_clip_line(x1, y1, x2, y2)) return;
  if (gfx_in_clip(x1, y1) && gfx_in_clip(x2, y2))
    walk(x1, y1, x2, y2, plot);
  else
    walk(x1, y1, x2, y2, [&](int16_t x, int16_t y) {
      if (gfx_in_clip(x, y)) plot(x, y);
    });
}

// Moves coordinate c of an end point by d * n / m: truncating division, the quotient added
// to the 16-bit coordinate. The product is formed in 64 bits: against limits inside the
// screen, far end points give products beyond 32 bits, which would move the end point
// somewhere off the line.
int16_t moved(int16_t c, int32_t d, int32_t n, int32_t m) {
  return int16_t(c + int64_t(d) * n / m);
}

}  // namespace

void gfx_fset_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
  walk(x1, y1, x2, y2, [color](int16_t x, int16_t y) { gfx_wr_row(y)[x] = color; });
}

void gfx_set_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
  walk_clipped(x1, y1, x2, y2, [color](int16_t x, int16_t y) { gfx_wr_row(y)[x] = color; });
}

void gfx_frmw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* table) {
  walk(x1, y1, x2, y2, [table](int16_t x, int16_t y) { gfx_rmw_row(y, x, x, table); });
}

void gfx_rmw_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* table) {
  walk_clipped(x1, y1, x2, y2, [table](int16_t x, int16_t y) { gfx_rmw_row(y, x, x, table); });
}

int16_t gfx_clip_line(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  const int16_t left = gfx_mode.x_min, right = gfx_mode.x_max;
  const int16_t top = gfx_mode.y_min, bottom = gfx_mode.y_max;
  // From the unclipped end points, never recomputed.
  const int32_t dx = int32_t(x2) - x1, dy = int32_t(y2) - y1;
  if (x1 < left) {
    if (x2 < left) return 0;
    y1 = moved(y1, dy, left - x1, dx), x1 = left;
  }
  if (x1 > right) {
    if (x2 > right) return 0;
    y1 = moved(y1, dy, right - x1, dx), x1 = right;
  }
  if (x2 < left) {
    if (x1 < left) return 0;
    y2 = moved(y2, dy, left - x2, dx), x2 = left;
  }
  if (x2 > right) {
    if (x1 > right) return 0;
    y2 = moved(y2, dy, right - x2, dx), x2 = right;
  }
  if (y1 < top) {
    if (y2 < top) return 0;
    x1 = moved(x1, dx, top - y1, dy), y1 = top;
  }
  if (y1 > bottom) {
    if (y2 > bottom) return 0;
    x1 = moved(x1, dx, bottom - y1, dy), y1 = bottom;
  }
  if (y2 < top) {
    if (y1 < top) return 0;
    x2 = moved(x2, dx, top - y2, dy), y2 = top;
  }
  if (y2 > bottom) {
    if (y1 > bottom) return 0;
    x2 = moved(x2, dx, bottom - y2, dy), y2 = bottom;
  }
  return 1;
}

void gfx_fset_vline(int16_t x, int16_t y1, int16_t y2, uint8_t color) {
  for (int y = y1; y <= y2; y++) gfx_wr_row(int16_t(y))[x] = color;
}

void gfx_set_vline(int16_t x, int16_t y1, int16_t y2, uint8_t color) {
  if (gfx_clip_vline(x, y1, y2)) gfx_fset_vline(x, y1, y2, color);
}

void gfx_frmw_vline(int16_t x, int16_t y1, int16_t y2, const uint8_t* table) {
  for (int y = y1; y <= y2; y++) gfx_rmw_row(int16_t(y), x, x, table);
}

void gfx_rmw_vline(int16_t x, int16_t y1, int16_t y2, const uint8_t* table) {
  if (gfx_clip_vline(x, y1, y2)) gfx_frmw_vline(x, y1, y2, table);
}

void gfx_fset_hline(int16_t y, int16_t x1, int16_t x2, uint8_t color) {
  std::memset(gfx_wr_row(y) + x1, color, size_t(x2 - x1 + 1));
}

void gfx_set_hline(int16_t y, int16_t x1, int16_t x2, uint8_t color) {
  if (gfx_clip_hline(y, x1, x2)) gfx_fset_hline(y, x1, x2, color);
}

void gfx_frmw_hline(int16_t y, int16_t x1, int16_t x2, const uint8_t* table) {
  gfx_rmw_row(y, x1, x2, table);
}

void gfx_rmw_hline(int16_t y, int16_t x1, int16_t x2, const uint8_t* table) {
  if (gfx_clip_hline(y, x1, x2)) gfx_frmw_hline(y, x1, x2, table);
}

int16_t gfx_clip_vline(int16_t x, int16_t& y1, int16_t& y2) {
  if (x < gfx_mode.x_min || x > gfx_mode.x_max) return 0;
  if (y2 < gfx_mode.y_min || y1 > gfx_mode.y_max || y1 > y2) return 0;
  if (y1 < gfx_mode.y_min) y1 = gfx_mode.y_min;
  if (y2 > gfx_mode.y_max) y2 = gfx_mode.y_max;
  return 1;
}

int16_t gfx_clip_hline(int16_t y, int16_t& x1, int16_t& x2) {
  if (y < gfx_mode.y_min || y > gfx_mode.y_max) return 0;
  if (x2 < gfx_mode.x_min || x1 > gfx_mode.x_max || x1 > x2) return 0;
  if (x1 < gfx_mode.x_min) x1 = gfx_mode.x_min;
  if (x2 > gfx_mode.x_max) x2 = gfx_mode.x_max;
  return 1;
}
