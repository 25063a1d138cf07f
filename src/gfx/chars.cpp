// Characters of the current font.
#include "gfx/gfx.h"
#include "gfx/rows.h"

namespace {

// Draws the ink pixels of the glyph of code, one glyph row at a time, each row starting
// on a fresh glyph byte: the colour, or with a table, table[old value].
void draw(int16_t x, int16_t y, uint8_t code, uint8_t color, const uint8_t* table) {
  const uint8_t* g = gfx_bitmap_list[code];
  if (!g) return;
  const int top = y - gfx_font.cell_height;
  for (int r = 0; r < gfx_font.glyph_height; r++) {
    const int16_t row = int16_t(top + r);
    const uint8_t* src = table ? gfx_rd_row(row) + x : nullptr;
    uint8_t* dst = gfx_wr_row(row) + x;
    uint8_t bits = 0;
    for (int c = 0; c < gfx_font.glyph_width; c++) {
      if (c % 8 == 0) bits = *g++;
      if (bits & 0x80) dst[c] = table ? table[src[c]] : color;
      bits = uint8_t(bits << 1);
    }
  }
}

// The whole cell, with the column right of it and the reference row, inside the clip limits;
// so is the glyph, where a font's glyphs are wider than their cell or reach below the
// reference row.
bool cell_inside(int16_t x, int16_t y) {
  const int top = y - gfx_font.cell_height;
  return x >= gfx_mode.x_min && x + gfx_font.cell_width <= gfx_mode.x_max &&
         top >= gfx_mode.y_min && y <= gfx_mode.y_max &&
         x + gfx_font.glyph_width - 1 <= gfx_mode.x_max &&
         top + gfx_font.glyph_height - 1 <= gfx_mode.y_max;
}

}  // namespace

void gfx_fset_char(int16_t x, int16_t y, uint8_t code, uint8_t color) {
  draw(x, y, code, color, nullptr);
}

void gfx_set_char(int16_t x, int16_t y, uint8_t code, uint8_t color) {
  if (cell_inside(x, y)) gfx_fset_char(x, y, code, color);
}

void gfx_frmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table) {
  draw(x, y, code, 0, table);
}

void gfx_rmw_char(int16_t x, int16_t y, uint8_t code, const uint8_t* table) {
  if (cell_inside(x, y)) gfx_frmw_char(x, y, code, table);
}
