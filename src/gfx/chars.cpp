// Characters of the current font.
#include "gfx/gfx.h"
#include "gfx/rows.h"

namespace {

// Calls ink(row, x) for every set bit of the glyph of code, one glyph row at a time; row
// is the screen row and x the pixel's column. Each glyph row starts on a fresh byte.
template <typename Ink>
void draw(int16_t x, int16_t y, uint8_t code, Ink ink) {
  const uint8_t* g = gfx_bitmap_list[code];
  if (!g) return;
  const int top = y - gfx_font.cell_height;
  for (int r = 0; r < gfx_font.glyph_height; r++) {
    const int16_t row = int16_t(top + r);
    auto pixels = ink.row(row);
    uint8_t bits = 0;
    for (int c = 0; c < gfx_font.glyph_width; c++) {
      if (c % 8 == 0) bits = *g++;
      if (bits & 0x80) pixels.put(x + c);
      bits = uint8_t(bits << 1);
    }
  }
}

struct SetInk {
  uint8_t color;
  struct Row {
    uint8_t* dst;
    uint8_t color;
    void put(int x) { dst[x] = color; }
  };
  Row row(int16_t y) const { return {gfx_wr_row(y), color}; }
};

struct RmwInk {
  const uint8_t* table;
  struct Row {
    const uint8_t* src;
    uint8_t* dst;
    const uint8_t* table;
    void put(int x) { dst[x] = table[src[x]]; }
  };
  Row row(int16_t y) const {
    const uint8_t* src = gfx_rd_row(y);
    return {src, gfx_wr_row(y), table};
  }
};

// The whole cell, with the column right of it and the reference row, inside the clip limits.
bool cell_inside(int16_t x, int16_t y) {
  return x >= gfx_mode.x_min && x + gfx_font.cell_width <= gfx_mode.x_max &&
         y - gfx_font.cell_height >= gfx_mode.y_min && y <= gfx_mode.y_max;
}

}  // namespace

void gfx_fset_char(int16_t x, int16_t y, uint8_t code, uint8_t color) {
  draw(x, y, code, SetInk{color});
}

void gfx_set_char(int16_t x, int16_t y, uint8_t code, uint8_t color) {
  if (cell_inside(x, y)) gfx_fset_char(x, y, code, color);
}

void gfx_frmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table) {
  draw(x, y, code, RmwInk{table});
}

void gfx_rmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table) {
  if (cell_inside(x, y)) gfx_frmw_char(x, y, code, table);
}
